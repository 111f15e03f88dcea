#pragma once

#include "Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

// Runs a Qt Test class under the program's own application object, so errors
// thrown by handlers reach TApplication::notify as they do in the program.
#define TOLMECA_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        tolmeca::TApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        /* A message box would wait for a person; outside a recorder's scope */                   \
        /* messages go to the log. */                                                              \
        tolmeca::SetMessageSink([](tolmeca::TMessageKind, const QString& text) { qWarning("message: %s", qPrintable(text)); }); \
        TestClass test;                                                                            \
        const int result = QTest::qExec(&test, argc, argv);                                        \
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);                       \
        return result;                                                                             \
    }
