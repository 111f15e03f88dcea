#include "PasswordVault.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace tolmeca {

namespace {

// Runs a keychain job to its end; the keyring may ask the user to unlock it.
void RunJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

QString ProblemOf(const QKeychain::Job& job)
{
    return QStringLiteral("No keyring service answered (%1), so Tolmeca cannot keep the password and asks for it once per session.")
        .arg(job.errorString());
}

} // namespace

TPasswordVault::TPasswordVault(QString service) : m_service(std::move(service)) {}

std::optional<QString> TPasswordVault::Read(const QString& account)
{
    if (const auto known = m_session.constFind(account); known != m_session.constEnd())
        return *known;
    if (!m_problem.isEmpty())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(account);
    RunJob(job);
    if (job.error() == QKeychain::NoError) {
        m_session.insert(account, job.textData());
        return job.textData();
    }
    if (job.error() != QKeychain::EntryNotFound)
        m_problem = ProblemOf(job);
    return std::nullopt;
}

bool TPasswordVault::Write(const QString& account, const QString& password)
{
    m_session.insert(account, password);
    if (!m_problem.isEmpty())
        return false;
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(account);
    job.setTextData(password);
    RunJob(job);
    if (job.error() == QKeychain::NoError)
        return true;
    m_problem = ProblemOf(job);
    return false;
}

} // namespace tolmeca
