#include "PasswordVault.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace tolmeca {

namespace {

QString ProblemOf(const QKeychain::Job& job)
{
    return QStringLiteral("No keyring service answered (%1), so Tolmeca cannot keep the password and asks for it once per session.")
        .arg(job.errorString());
}

// Calls `done` from the event loop, unless `context` is gone by then.
void Later(QObject* context, std::function<void()> done)
{
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

} // namespace

TPasswordVault::TPasswordVault(QString service) : m_service(std::move(service)) {}

void TPasswordVault::Read(const QString& account, QObject* context, std::function<void(std::optional<QString>)> done)
{
    if (const auto known = m_session.constFind(account); known != m_session.constEnd()) {
        Later(context, [done, password = *known] { done(password); });
        return;
    }
    if (!m_problem.isEmpty()) {
        Later(context, [done] { done(std::nullopt); });
        return;
    }
    // The job frees itself once finished; it may outlive the vault.
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(account);
    connect(job, &QKeychain::Job::finished, this, [this, job, account, context = QPointer<QObject>(context), done] {
        std::optional<QString> password;
        if (job->error() == QKeychain::NoError) {
            password = job->textData();
            m_session.insert(account, *password);
        } else if (job->error() != QKeychain::EntryNotFound) {
            m_problem = ProblemOf(*job);
        }
        if (context)
            done(password);
    });
    job->start();
}

void TPasswordVault::Write(const QString& account, const QString& password, QObject* context, std::function<void(bool kept)> done)
{
    m_session.insert(account, password);
    if (!m_problem.isEmpty()) {
        if (context && done)
            Later(context, [done] { done(false); });
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, job, context = QPointer<QObject>(context), done] {
        const bool kept = job->error() == QKeychain::NoError;
        if (!kept)
            m_problem = ProblemOf(*job);
        if (context && done)
            done(kept);
    });
    job->start();
}

} // namespace tolmeca
