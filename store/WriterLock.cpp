/*
 * Takes the calendar's lock file in the constructor or throws, so a WriterLock that exists holds
 * the lock until its QLockFile member is destroyed with it.
 */
#include "WriterLock.h"

#include "StoreError.h"

namespace tolmeca {

WriterLock::WriterLock(const QString& calendarPath) : m_lock(calendarPath + QStringLiteral(".lock"))
{
    // Only a dead owner makes a lock stale; a long session must keep its calendar.
    m_lock.setStaleLockTime(0);
    // With no timeout, a lock held elsewhere fails at once instead of waiting for its owner to
    // finish.
    if (m_lock.tryLock(0))
        return;
    if (m_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        m_lock.getLockInfo(&pid, &host, &application);
        throw StoreError(QStringLiteral("The calendar %1 is already in use by another Tolmeca (pid %2 on %3).")
                             .arg(calendarPath)
                             .arg(pid)
                             .arg(host.isEmpty() ? QStringLiteral("this computer") : host));
    }
    throw StoreError(QStringLiteral("The calendar %1 cannot be locked for writing: the lock file %1.lock cannot be created.")
                         .arg(calendarPath));
}

} // namespace tolmeca
