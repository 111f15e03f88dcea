#include "AccountFrm.h"

#include "SyncEngine.h"
#include "SyncError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolmeca {

TAccountForm::TAccountForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calendar account"));
    ServerEdit = new QLineEdit(this);
    ServerEdit->setPlaceholderText(QStringLiteral("https://calendar.example.org/"));
    ServerEdit->setMinimumWidth(360);
    UserEdit = new QLineEdit(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    CalendarEdit = new QLineEdit(this);
    CalendarEdit->setPlaceholderText(QStringLiteral("the first calendar of events"));
    TestBtn = new QPushButton(QStringLiteral("&Test connection"), this);
    ResultLabel = new QLabel(this);
    ResultLabel->setWordWrap(true);
    ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Server address:"), ServerEdit);
    form->addRow(QStringLiteral("&User name:"), UserEdit);
    form->addRow(QStringLiteral("&Password:"), PasswordEdit);
    form->addRow(QStringLiteral("&Calendar:"), CalendarEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(TestBtn, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ResultLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TestBtn, &QPushButton::clicked, this, &TAccountForm::TestConnection);
}

void TAccountForm::LoadAccount(const SyncAccount& account)
{
    ServerEdit->setText(account.server.toString());
    UserEdit->setText(account.user);
    PasswordEdit->setText(account.password);
    PasswordEdit->setModified(false);
    CalendarEdit->setText(account.calendar);
    m_trusted = account.trustedCertificates;
}

SyncAccount TAccountForm::Account() const
{
    SyncAccount account;
    account.server = QUrl::fromUserInput(ServerEdit->text().trimmed());
    account.user = UserEdit->text().trimmed();
    account.password = PasswordEdit->text();
    account.calendar = CalendarEdit->text().trimmed();
    account.trustedCertificates = m_trusted;
    return account;
}

void TAccountForm::OfferPassword(const QString& password)
{
    if (!PasswordEdit->isModified())
        PasswordEdit->setText(password);
}

void TAccountForm::TestConnection()
{
    TestBtn->setEnabled(false);
    ResultLabel->setText(QStringLiteral("Asking the server..."));
    for (;;) {
        try {
            const CalendarCollection found = SyncEngine::testConnection(Account());
            ResultLabel->setText(QStringLiteral("Connected: the calendar \"%1\" at %2.").arg(found.name, found.url.toDisplayString()));
        } catch (const SyncError& error) {
            ResultLabel->setText(error.message());
            if (error.kind() == SyncError::Kind::Untrusted
                && QMessageBox::question(this, QStringLiteral("Untrusted certificate"),
                                         error.message()
                                             + QStringLiteral("\n\nTrust this certificate from now on? Only say yes if the fingerprint is "
                                                              "your server's."),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                       == QMessageBox::Yes) {
                m_trusted << error.fingerprint();
                continue;
            }
        }
        break;
    }
    TestBtn->setEnabled(true);
}

} // namespace tolmeca
