#pragma once

namespace tolmeca {

// Maps the classic dialog and small-print font names onto families that a
// Linux desktop has, so forms keep their intended look.
void RegisterFontSubstitutes();

} // namespace tolmeca
