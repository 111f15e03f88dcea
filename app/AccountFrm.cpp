/*
 * Takes a calendar account from the user and tries it against the server. LoadAccount fills the
 * fields and Account reads them back. A test copies that account on the dialog's thread, runs Test
 * on a pool thread, and sends the outcome through a promise to the watcher m_test, whose finished
 * signal calls TestFinished. An untrusted certificate leads on to AskTrust; a yes adds its
 * fingerprint to m_trusted and starts the test again, so Account hands out the agreed fingerprints
 * too.
 */
#include "AccountFrm.h"

#include "SyncEngine.h"
#include "SyncError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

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
    m_test = new QFutureWatcher<TTestOutcome>(this);
    connect(m_test, &QFutureWatcherBase::finished, this, &TAccountForm::TestFinished);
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
    // An address typed without a scheme is completed to a full URL here.
    account.server = QUrl::fromUserInput(ServerEdit->text().trimmed());
    account.user = UserEdit->text().trimmed();
    // Not trimmed like the other fields, since spaces may belong to a password.
    account.password = PasswordEdit->text();
    account.calendar = CalendarEdit->text().trimmed();
    account.trustedCertificates = m_trusted;
    return account;
}

void TAccountForm::OfferPassword(const QString& password)
{
    // Typing sets the modified flag and setText clears it, so a password that was loaded or
    // offered before gives way, but a typed one does not.
    if (!PasswordEdit->isModified())
        PasswordEdit->setText(password);
}

void TAccountForm::TestConnection()
{
    TestBtn->setEnabled(false);
    ResultLabel->setText(QStringLiteral("Asking the server..."));
    // The application waits for the pool's work before it ends, so the
    // test may outlive the dialog but not the program.
    auto promise = std::make_shared<QPromise<TTestOutcome>>();
    m_test->setFuture(promise->future());
    // Account() is evaluated here, before the work is queued, so the pool thread gets a copy and
    // touches no widget. The shared pointer keeps the promise alive after this method returns.
    QThreadPool::globalInstance()->start([promise, account = Account()] {
        promise->start();
        promise->addResult(Test(account));
        promise->finish();
    });
}

// Runs on the pool thread and turns exceptions into values, because they could not reach the
// dialog by themselves. A SyncError is kept whole: TestFinished needs its kind and AskTrust its
// fingerprint.
TAccountForm::TTestOutcome TAccountForm::Test(const SyncAccount& account)
{
    TTestOutcome outcome;
    try {
        outcome.Found = SyncEngine::testConnection(account);
    } catch (const SyncError& error) {
        outcome.Error = error;
    } catch (const std::exception& error) {
        outcome.Failure = QString::fromUtf8(error.what());
    }
    return outcome;
}

void TAccountForm::TestFinished()
{
    const TTestOutcome outcome = m_test->result();
    if (outcome.Found) {
        ResultLabel->setText(QStringLiteral("Connected: the calendar \"%1\" at %2.").arg(outcome.Found->name, outcome.Found->url.toDisplayString()));
    } else if (outcome.Error) {
        ResultLabel->setText(outcome.Error->message());
        if (outcome.Error->kind() == SyncError::Kind::Untrusted) {
            AskTrust(*outcome.Error);
            // The test button stays disabled while the question is open; AskTrust enables it on a
            // no, or the repeated test does at its end.
            return;
        }
    } else {
        ResultLabel->setText(outcome.Failure);
    }
    TestBtn->setEnabled(true);
}

void TAccountForm::AskTrust(const SyncError& error)
{
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Untrusted certificate"),
        error.message() + QStringLiteral("\n\nTrust this certificate from now on? Only say yes if the fingerprint is your server's."),
        QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() below returns at once, so this runs after the caller's error object is gone; that is
    // why the fingerprint is copied. Closing the box in another way than by Yes counts as a no.
    connect(box, &QDialog::finished, this, [this, box, fingerprint = error.fingerprint()] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes) {
            m_trusted << fingerprint;
            TestConnection();
        } else {
            TestBtn->setEnabled(true);
        }
    });
    box->open();
}

} // namespace tolmeca
