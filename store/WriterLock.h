#pragma once

#include <QLockFile>
#include <QString>

namespace tolmeca {

// Holds "<calendar>.lock" while a store has the calendar open, so a second
// Tolmeca cannot write to it too. The lock of a process that died is taken over.
class WriterLock
{
public:
    // Throws StoreError when another process holds the lock.
    explicit WriterLock(const QString& calendarPath);

private:
    QLockFile m_lock;
};

} // namespace tolmeca
