#pragma once

#include "CalDavDiscovery.h"
#include "SyncAccount.h"
#include "SyncError.h"

#include <QDialog>
#include <QFutureWatcher>
#include <optional>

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

    // Asks the server for the calendar, in the background, and says what
    // came of it; a certificate nobody vouches for is trusted only on the
    // user's yes. The dialog may close meanwhile: the answer is then dropped.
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
    struct TTestOutcome
    {
        std::optional<CalendarCollection> Found;
        std::optional<SyncError> Error;
        QString Failure;
    };

    static TTestOutcome Test(const SyncAccount& account);
    void TestFinished();
    void AskTrust(const SyncError& error);

    QList<QByteArray> m_trusted;
    QFutureWatcher<TTestOutcome>* m_test = nullptr;
};

} // namespace tolmeca
