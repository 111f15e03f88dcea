#include "Fonts.h"

#include <QFont>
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

} // namespace tolmeca
