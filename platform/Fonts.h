#pragma once

#include <thread>

namespace tolmeca {

// Maps the classic dialog and small-print font names onto families that a
// Linux desktop has, so forms keep their intended look.
void RegisterFontSubstitutes();

// Reads the system's fonts on a thread of its own, while the caller does work
// that needs none; the first use of a font waits until they are read. Needs
// the application object.
std::jthread StartReadingFonts();

} // namespace tolmeca
