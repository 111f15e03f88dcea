#pragma once

#include "DateTime.h"

#include <atomic>
#include <cstdint>

namespace tolmeca {

// A task's start or finish: a date and time that an application reads and
// writes like one, and that counts every write to any task's times. The
// planner keeps its groups while the count stays, and looks at the times
// again only once something wrote one.
class TTaskTime
{
public:
    TTaskTime(TDateTime value = 0) : m_value(value) {}
    TTaskTime(const TTaskTime& other) = default;

    TTaskTime& operator=(TDateTime value)
    {
        m_value = value;
        s_writes.fetch_add(1, std::memory_order_relaxed);
        return *this;
    }
    TTaskTime& operator=(const TTaskTime& other) { return *this = other.m_value; }
    TTaskTime& operator+=(TDateTime days) { return *this = m_value + days; }
    TTaskTime& operator-=(TDateTime days) { return *this = m_value - days; }

    operator TDateTime() const { return m_value; }
    TDateTime Value() const { return m_value; }

    // How many times any task's time has been written.
    static std::uint64_t Writes() { return s_writes.load(std::memory_order_relaxed); }

private:
    TDateTime m_value;
    static inline std::atomic<std::uint64_t> s_writes{0};
};

} // namespace tolmeca
