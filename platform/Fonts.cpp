#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tolmeca {

void RegisterFontSubstitutes()
{
    const QStringList sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("Arial"), QStringLiteral("Helvetica")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               QStringList{QStringLiteral("DejaVu Sans Condensed")} + sans);
}

std::jthread StartReadingFonts()
{
    // Qt's font database is safe to use from any thread and fills itself on
    // first use, holding its lock until it is full.
    return std::jthread([] { QFontDatabase::families(); });
}

} // namespace tolmeca
