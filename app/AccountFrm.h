#pragma once

#include "SyncAccount.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolmeca {

// Tools > Calendar account...: the server, the user name, the password and
// optionally which calendar, with a button that tries them at once.
class TAccountForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAccountForm(QWidget* parent = nullptr);

    void LoadAccount(const SyncAccount& account);
    // The account as entered, password included; certificates the user
    // agreed to trust while testing are added.
    SyncAccount Account() const;

    // Asks the server for the calendar and says what came of it; a
    // certificate nobody vouches for is trusted only on the user's yes.
    void TestConnection();
    // The password kept for the account, once the keyring gives it; what
    // the user typed meanwhile stays.
    void OfferPassword(const QString& password);

    QLineEdit* ServerEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* CalendarEdit = nullptr;
    QPushButton* TestBtn = nullptr;
    QLabel* ResultLabel = nullptr;

private:
    QList<QByteArray> m_trusted;
};

} // namespace tolmeca
