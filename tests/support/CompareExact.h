#pragma once

#include <QString>
#include <QTest>

// Compares two dates and times bit for bit and, unlike QCOMPARE's fuzzy
// comparison of doubles, shows all seventeen digits of both when they differ.
#define COMPARE_EXACT(actual, expected)                                                            \
    do {                                                                                           \
        const double a_ = (actual), e_ = (expected);                                               \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("%1 != %2").arg(a_, 0, 'g', 17).arg(e_, 0, 'g', 17))); \
    } while (false)
