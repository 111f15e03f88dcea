/*
 * Answers password requests from the session's own table first and asks the keyring only for what
 * is not there. Read and Write each hand a QtKeychain job to RunJob, which sets the job's end
 * against a timer and lets only the first of the two through. A timeout, or an error other than a
 * missing entry, fills m_problem; from then on neither method starts a job, and m_session alone
 * holds the passwords.
 */
#include "PasswordVault.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>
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

TPasswordVault::TPasswordVault(QString service, int answerWithinMs) : m_service(std::move(service)), m_answerWithinMs(answerWithinMs) {}

void TPasswordVault::RunJob(QKeychain::Job* job, std::function<void(bool timedOut)> finished)
{
    // Both lambdas outlive this call, so they share the flag through the pointer. Whichever runs
    // first turns it to true, and the other then finds true and does nothing.
    auto answered = std::make_shared<bool>(false);
    connect(job, &QKeychain::Job::finished, this, [answered, finished] {
        if (!std::exchange(*answered, true))
            finished(false);
    });
    QTimer::singleShot(m_answerWithinMs, this, [this, answered, finished] {
        if (std::exchange(*answered, true))
            return;
        // An earlier problem keeps its message. The time is shown in whole seconds: 30000 gives
        // 30.
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("The keyring did not answer within %1 seconds, so Tolmeca asks for the password once per session.")
                            .arg(m_answerWithinMs / 1000);
        finished(true);
    });
    job->start();
}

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
    // The job is looked at only when timedOut is false, which is while it reports its end and
    // still exists. An answer after the timeout is dropped.
    RunJob(job, [this, job, account, context = QPointer<QObject>(context), done](bool timedOut) {
        std::optional<QString> password;
        if (!timedOut && job->error() == QKeychain::NoError) {
            password = job->textData();
            m_session.insert(account, *password);
        } else if (!timedOut && job->error() != QKeychain::EntryNotFound) {
            // A missing entry is an ordinary answer: the caller gets nothing, and the keyring
            // stays in use.
            m_problem = ProblemOf(*job);
        }
        if (context)
            done(password);
    });
}

void TPasswordVault::Write(const QString& account, const QString& password, QObject* context, std::function<void(bool kept)> done)
{
    // Comes before any keyring work, so a Read right after this call finds the new password even
    // if the keyring fails.
    m_session.insert(account, password);
    if (!m_problem.isEmpty()) {
        if (context && done)
            Later(context, [done] { done(false); });
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setTextData(password);
    RunJob(job, [this, job, context = QPointer<QObject>(context), done](bool timedOut) {
        const bool kept = !timedOut && job->error() == QKeychain::NoError;
        // After a timeout RunJob has already set m_problem.
        if (!kept && !timedOut)
            m_problem = ProblemOf(*job);
        if (context && done)
            done(kept);
    });
}

} // namespace tolmeca
