#include "Bitmaps.h"

#include "LoadBitmap.h"

#include <array>
#include <utility>

// The pictures live in a static library, whose resources are registered only
// when asked for; the macro must stand outside any namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tolmeca {

const QPixmap* BmpHome = nullptr;
const QPixmap* BmpRemind = nullptr;
const QPixmap* BmpPrivate = nullptr;
const QPixmap* BmpLow = nullptr;
const QPixmap* BmpNormal = nullptr;
const QPixmap* BmpHigh = nullptr;
const QPixmap* BmpTask = nullptr;
const QPixmap* BmpEvent = nullptr;
const QPixmap* BmpHandshake = nullptr;

namespace {

const std::array<std::pair<const QPixmap**, const char*>, 9> IconSet = {{
    {&BmpHome, "BMP_HOME"},
    {&BmpRemind, "BMP_REMIND"},
    {&BmpPrivate, "BMP_PRIVATE"},
    {&BmpLow, "BMP_LOW"},
    {&BmpNormal, "BMP_NORMAL"},
    {&BmpHigh, "BMP_HIGH"},
    {&BmpTask, "BMP_TASK"},
    {&BmpEvent, "BMP_EVENT"},
    {&BmpHandshake, "BMP_HANDSHAK"},
}};

} // namespace

void LoadBitmaps()
{
    InitResources();
    for (const auto& [bitmap, name] : IconSet)
        if (!*bitmap)
            *bitmap = new QPixmap(LoadBitmap(QLatin1String(name)));
}

void FreeBitmaps()
{
    for (const auto& [bitmap, name] : IconSet) {
        delete *bitmap;
        *bitmap = nullptr;
    }
}

} // namespace tolmeca
