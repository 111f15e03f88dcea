#pragma once

#include "DateTime.h"

#include <atomic>
#include <cstdint>

namespace tolmeca {

// A task's start or finish: a date and time that an application reads and
// writes like one, and that counts every write to any task's times. The
// planner keeps its groups while the count stays; once something wrote a time
// it looks up the times written, as long as the log still holds them, and
// compares every task's times otherwise.
class TTaskTime
{
public:
    // How many of the latest writes the log keeps.
    static constexpr std::uint64_t LogSize = 4096;

    TTaskTime(TDateTime value = 0) : m_value(value) {}
    TTaskTime(const TTaskTime& other) = default;

    TTaskTime& operator=(TDateTime value)
    {
        m_value = value;
        const std::uint64_t write = s_writes.fetch_add(1, std::memory_order_relaxed);
        s_log[write % LogSize].store(this, std::memory_order_relaxed);
        return *this;
    }
    TTaskTime& operator=(const TTaskTime& other) { return *this = other.m_value; }
    TTaskTime& operator+=(TDateTime days) { return *this = m_value + days; }
    TTaskTime& operator-=(TDateTime days) { return *this = m_value - days; }

    operator TDateTime() const { return m_value; }
    TDateTime Value() const { return m_value; }

    // How many times any task's time has been written.
    static std::uint64_t Writes() { return s_writes.load(std::memory_order_relaxed); }
    // The time that the write numbered `write` (counted from 0) went to, while
    // fewer than LogSize writes have followed it. The time may be gone since:
    // the address is only to be compared.
    static const TTaskTime* Written(std::uint64_t write)
    {
        return s_log[write % LogSize].load(std::memory_order_relaxed);
    }

private:
    TDateTime m_value;
    static inline std::atomic<std::uint64_t> s_writes{0};
    static inline std::atomic<const TTaskTime*> s_log[LogSize] = {};
};

} // namespace tolmeca
