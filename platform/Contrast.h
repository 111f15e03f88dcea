#pragma once

#include <QColor>

namespace tolmeca {

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same
// luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever contrasts more with the background; black when
// both contrast alike.
QColor TextColorOn(const QColor& background);

} // namespace tolmeca
