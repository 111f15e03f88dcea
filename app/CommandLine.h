#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolmeca {

// What the program was asked to do by its arguments.
struct TCommandLine
{
    enum class TCommand { Window, Help, Version, Import, Export, List, Find, Sync, Print, Calendars };

    TCommand Command = TCommand::Window;
    // The calendar file; empty means the user's own.
    QString Calendar;
    // The .ics file of import and export.
    QString File;
    // The calendar, by name, that import adds to or export writes; empty:
    // the first, or for export every calendar.
    QString CalendarName;
    // What find looks for.
    QString Words;
    // The days list covers, both included; an invalid date leaves that end open.
    QDate From;
    QDate To;
    // The account of sync; the password comes from the environment or the terminal.
    QString Server;
    QString User;
    // Certificate fingerprints (SHA-256, hex) to trust although no authority signed them.
    QList<QByteArray> Trusted;
    // What print puts in which PDF file: the week that holds the day, all
    // 24 hours or the working hours, in grey or in colour.
    QDate Week;
    QString Pdf;
    bool AllHours = false;
    bool Grey = false;
};

// Whether the arguments ask for the window rather than for a command that
// runs without one. Decided before any application object exists, since
// the window's needs a display and a command must not.
bool WantsWindow(const QStringList& arguments);
// Whether the arguments ask for a command that paints pages, which needs a
// GUI application though no display.
bool WantsPages(const QStringList& arguments);

// Reads the arguments, the program's name first. Throws Exception with a
// one-line message when they make no sense.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The usage text of --help.
QString CommandLineHelp();

// The calendar file to open: the one given, or the user's own, whose folder
// is made when missing.
QString CalendarFile(const TCommandLine& line);

} // namespace tolmeca
