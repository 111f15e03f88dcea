#pragma once

#include <cstdint>

namespace tolmeca {

// A range of cells; all four bounds are inclusive.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

enum TGridDrawStateFlag : std::uint8_t {
    gdSelected = 1 << 0,
    gdFocused = 1 << 1,
    gdFixed = 1 << 2,
};
using TGridDrawState = std::uint8_t;

// In this order so that a set can be written as a number: 63 is the first six.
enum TGridOption : std::uint8_t {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking,
};

class TGridOptions
{
public:
    constexpr TGridOptions() = default;
    constexpr explicit TGridOptions(std::uint32_t bits) : m_bits(bits) {}

    constexpr bool Has(TGridOption option) const { return (m_bits >> option) & 1U; }
    constexpr TGridOptions With(TGridOption option) const { return TGridOptions(m_bits | (1U << option)); }
    constexpr TGridOptions Without(TGridOption option) const
    {
        return TGridOptions(m_bits & ~(1U << option));
    }
    constexpr std::uint32_t Bits() const { return m_bits; }

    friend constexpr bool operator==(TGridOptions, TGridOptions) = default;

private:
    std::uint32_t m_bits = 0;
};

} // namespace tolmeca
