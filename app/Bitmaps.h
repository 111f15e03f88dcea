#pragma once

#include <QPixmap>

namespace tolmeca {

// The icon set that task boxes and the task dialog draw, shared read-only.
// Null until LoadBitmaps; a picture whose resource is missing is empty and
// draws nothing.
extern const QPixmap* BmpHome;
extern const QPixmap* BmpRemind;
extern const QPixmap* BmpPrivate;
extern const QPixmap* BmpLow;
extern const QPixmap* BmpNormal;
extern const QPixmap* BmpHigh;
extern const QPixmap* BmpTask;
extern const QPixmap* BmpEvent;
extern const QPixmap* BmpHandshake;

// Loads the set; needs the application object and comes before any window.
void LoadBitmaps();
void FreeBitmaps();

// Loads the set for its lifetime.
class TBitmapsScope
{
public:
    TBitmapsScope() { LoadBitmaps(); }
    ~TBitmapsScope() { FreeBitmaps(); }
    TBitmapsScope(const TBitmapsScope&) = delete;
    TBitmapsScope& operator=(const TBitmapsScope&) = delete;
};

} // namespace tolmeca
