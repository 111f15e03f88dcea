/*
 * Reads the program's arguments at two depths. A light scan, DecidingIndex, finds the first
 * argument that settles what runs, and WantsWindow and WantsPages answer from it. The full
 * reading, ParseCommandLine, runs QCommandLineParser, fills a TCommandLine and throws an Exception
 * for what does not fit together. The scan also serves the full reading: it finds the word export,
 * so that the --calendar behind it can be taken out first. The options that take a value are
 * therefore known in two places, the scan's list and TParser, and the two must agree.
 */
#include "CommandLine.h"

#include "Exceptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace tolmeca {

namespace {

// Keeps the parser and its options together, so that ParseCommandLine asks for an option by the
// same object that was registered, and CommandLineHelp prints the options that the parsing
// accepts. An option built with a third text (FILE, DATE, NAME and the like) takes a value; a new
// one of that kind must also be added to DecidingIndex, or its value would be read there as the
// command.
struct TParser
{
    QCommandLineParser Parser;
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption Version{QStringList{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version and exit.")};
    QCommandLineOption Calendar{QStringLiteral("calendar"), QStringLiteral("Use the calendar database FILE instead of your own."),
                                QStringLiteral("FILE")};
    QCommandLineOption From{QStringLiteral("from"), QStringLiteral("list: only tasks on or after DATE (YYYY-MM-DD)."), QStringLiteral("DATE")};
    QCommandLineOption To{QStringLiteral("to"), QStringLiteral("list: only tasks on or before DATE (YYYY-MM-DD)."), QStringLiteral("DATE")};
    QCommandLineOption Server{QStringLiteral("server"), QStringLiteral("sync: the CalDAV calendar, or the server to find it on."),
                              QStringLiteral("URL")};
    QCommandLineOption User{QStringLiteral("user"), QStringLiteral("sync: the user name on the server."), QStringLiteral("NAME")};
    QCommandLineOption Trust{QStringLiteral("trust"),
                             QStringLiteral("sync: trust the server's certificate with this SHA-256 fingerprint, signed by no authority."),
                             QStringLiteral("FINGERPRINT")};
    QCommandLineOption Week{QStringLiteral("week"), QStringLiteral("print: the week that holds DATE (YYYY-MM-DD)."), QStringLiteral("DATE")};
    QCommandLineOption Pdf{QStringLiteral("pdf"), QStringLiteral("print: the PDF file to write."), QStringLiteral("FILE")};
    QCommandLineOption AllHours{QStringLiteral("all-hours"), QStringLiteral("print: all 24 hours rather than the working hours.")};
    QCommandLineOption Grey{QStringLiteral("grey"), QStringLiteral("print: in shades of grey rather than in colour.")};
    QCommandLineOption Into{QStringLiteral("into"), QStringLiteral("import: add the events to the calendar NAME."), QStringLiteral("NAME")};

    TParser()
    {
        Parser.setApplicationDescription(QStringLiteral(
            "Tolmeca, a day and week planner. Without a command it opens the planner window.\n"
            "Commands, which run without a window:\n"
            "  import FILE.ics   add the events of an iCalendar file to the calendar file's first\n"
            "                    calendar, or with --into NAME to the calendar NAME\n"
            "  export FILE.ics   write every task to an iCalendar file; export FILE.ics\n"
            "                    --calendar NAME writes the tasks of the calendar NAME only\n"
            "  list              print start, end, description and calendar of each task,\n"
            "                    tab-separated\n"
            "  calendars         print the calendars: name, colour, shown, read-only, account\n"
            "  find WORDS        print, as list does, the tasks whose description, place or notes\n"
            "                    hold words starting so (the 100 nearest to today, in time order)\n"
            "  sync              sync the calendar with a CalDAV server both ways; the password\n"
            "                    comes from TOLMECA_PASSWORD or is asked for\n"
            "  print             write a week of the weekly planner to a PDF file:\n"
            "                    print --week YYYY-MM-DD --pdf FILE [--all-hours] [--grey]"));
        // Help and version are registered as plain options, so giving them does nothing by itself;
        // ParseCommandLine looks for them and returns the matching command.
        Parser.addOptions({Help, Version, Calendar, From, To, Server, User, Trust, Week, Pdf, AllHours, Grey, Into});
        Parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("import, export, list, calendars, find, sync or print; none opens the window."),
                                     QStringLiteral("[command]"));
        Parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The .ics file of import and export."),
                                     QStringLiteral("[FILE.ics]"));
    }
};

// Takes the option's name without its dashes, for the message. A day that does not exist fails
// like a misspelt one: 2024-02-30 gives an invalid QDate and throws. Both texts go into the
// message in one arg call, so a percent sign typed by the user is not taken for a place marker.
QDate ParseDate(const QString& text, const QString& option)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw Exception(QStringLiteral("--%1 takes a date written YYYY-MM-DD, not '%2'.").arg(option, text));
    return date;
}

// Where the argument stands that decides what runs without a window: the
// command, or an option that answers at once; -1 when the window is wanted.
qsizetype DecidingIndex(const QStringList& arguments)
{
    // The options of Qt's own that take a value; the application object
    // takes them out of the arguments before they are read.
    static const QStringList qtOptionsWithValue = {
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),   QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowtitle"),
        QStringLiteral("-qwindowicon"), QStringLiteral("-style"),           QStringLiteral("-stylesheet"),
        QStringLiteral("-session"),  QStringLiteral("-display"),            QStringLiteral("-geometry"),
        QStringLiteral("-name"),     QStringLiteral("-title")};
    // Index 0 holds the program's name. Example: tolmeca --calendar work.sqlite list. At 1 stands
    // --calendar, its value at 2 is skipped, and 3 is returned for list; without the skip
    // work.sqlite would pass for the command. Written --calendar=work.sqlite it is one argument
    // that begins with a dash, so no branch takes it and the loop moves on by one.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--calendar" || argument == u"--from" || argument == u"--to" || argument == u"--server" || argument == u"--user"
            || argument == u"--trust" || argument == u"--week" || argument == u"--pdf" || argument == u"--into"
            || qtOptionsWithValue.contains(argument))
            ++i;
        else if (argument == u"-h" || argument == u"--help" || argument == u"-v" || argument == u"--version")
            return i;
        // A command, or a word that is none: either is answered without a window.
        else if (!argument.startsWith(u'-'))
            return i;
    }
    return -1;
}

// An empty text stands for no deciding argument. An argument that is itself empty reads the same,
// which agrees with ParseCommandLine, where an empty command also means the window.
QString DecidingArgument(const QStringList& arguments)
{
    const qsizetype at = DecidingIndex(arguments);
    return at < 0 ? QString() : arguments[at];
}

// After the word export, --calendar names the calendar to write, where
// before it, as for every command, it names the calendar file. Takes the
// name out of the arguments.
QString TakeExportedCalendar(QStringList& arguments)
{
    // Example: tolmeca --calendar a.sqlite export out.ics --calendar Work. The word export is at
    // 3, so the search starts at 4, finds the pair at 5 and returns Work. What remains still holds
    // the first --calendar, and the parser reads a.sqlite as the calendar file.
    const qsizetype command = DecidingIndex(arguments);
    if (command < 0 || arguments[command] != u"export")
        return {};
    QString name;
    // The index moves on only past arguments that stay: after a removal the next argument has slid
    // into the same place and must be looked at too. When the option is repeated, the last name
    // wins.
    for (qsizetype i = command + 1; i < arguments.size();) {
        if (arguments[i] == u"--calendar") {
            // Without this check an option that ends the list would make the next line read past
            // its end.
            if (i + 1 == arguments.size())
                throw Exception(QStringLiteral("export --calendar needs the name of a calendar."));
            name = arguments[i + 1];
            arguments.remove(i, 2);
        } else if (arguments[i].startsWith(QStringLiteral("--calendar="))) {
            // 11 is the length of --calendar= with its equals sign.
            name = arguments[i].mid(11);
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return name;
}

} // namespace

// True does not mean that the arguments make sense: an unknown option alone is passed over by the
// scan, and the error comes when ParseCommandLine reads it.
bool WantsWindow(const QStringList& arguments)
{
    return DecidingArgument(arguments).isEmpty();
}

// The first deciding argument counts: --help print gives false, while print --help gives true
// although ParseCommandLine then answers with the help.
bool WantsPages(const QStringList& arguments)
{
    return DecidingArgument(arguments) == u"print";
}

TCommandLine ParseCommandLine(const QStringList& given)
{
    QStringList arguments = given;
    TCommandLine line;
    // Has to come before the parsing. Left in place, the --calendar after export would be the last
    // value given for that option, and the parser would return the calendar's name as the calendar
    // file.
    line.CalendarName = TakeExportedCalendar(arguments);
    TParser parser;
    // An unknown option or a missing value makes parse return false; unlike process, it does not
    // end the program itself.
    if (!parser.Parser.parse(arguments))
        throw Exception(parser.Parser.errorText());
    line.Calendar = parser.Parser.value(parser.Calendar);
    // Help goes before version, and both return ahead of the checks below, so --help works beside
    // a bad date or an unknown command.
    if (parser.Parser.isSet(parser.Help)) {
        line.Command = TCommandLine::TCommand::Help;
        return line;
    }
    if (parser.Parser.isSet(parser.Version)) {
        line.Command = TCommandLine::TCommand::Version;
        return line;
    }
    const QStringList positional = parser.Parser.positionalArguments();
    // value gives an empty text when there is no positional argument, where indexing would be out
    // of range.
    const QString command = positional.value(0);
    if (command.isEmpty())
        line.Command = TCommandLine::TCommand::Window;
    else if (command == u"import")
        line.Command = TCommandLine::TCommand::Import;
    else if (command == u"export")
        line.Command = TCommandLine::TCommand::Export;
    else if (command == u"list")
        line.Command = TCommandLine::TCommand::List;
    else if (command == u"find")
        line.Command = TCommandLine::TCommand::Find;
    else if (command == u"sync")
        line.Command = TCommandLine::TCommand::Sync;
    else if (command == u"print")
        line.Command = TCommandLine::TCommand::Print;
    else if (command == u"calendars")
        line.Command = TCommandLine::TCommand::Calendars;
    else
        throw Exception(
            QStringLiteral("Unknown command '%1'; the commands are import, export, list, calendars, find, sync and print.").arg(command));
    // Import and export share CalendarName. They cannot clash, since --into is refused for export.
    // A name of blanks is refused too, because an empty CalendarName means that no calendar was
    // named.
    if (parser.Parser.isSet(parser.Into)) {
        if (line.Command != TCommandLine::TCommand::Import)
            throw Exception(QStringLiteral("--into goes with the import command only."));
        line.CalendarName = parser.Parser.value(parser.Into).trimmed();
        if (line.CalendarName.isEmpty())
            throw Exception(QStringLiteral("--into needs the name of a calendar."));
    }

    const bool takesFile = line.Command == TCommandLine::TCommand::Import || line.Command == TCommandLine::TCommand::Export;
    if (takesFile) {
        if (positional.size() < 2 || positional[1].isEmpty())
            throw Exception(QStringLiteral("%1 needs the .ics file to read or write.").arg(command));
        line.File = positional[1];
    }
    // The words need no quotes: find dentist monday gives "dentist monday". For the other commands
    // the number of positional arguments is fixed, two with a file and one without, and that
    // number is also the index of the first one too many: import a.ics b.ics names b.ics.
    if (line.Command == TCommandLine::TCommand::Find) {
        line.Words = positional.mid(1).join(u' ').trimmed();
        if (line.Words.isEmpty())
            throw Exception(QStringLiteral("find needs the words to look for."));
    } else if (positional.size() > (takesFile ? 2 : 1))
        throw Exception(QStringLiteral("Unexpected argument '%1'.").arg(positional[takesFile ? 2 : 1]));
    const bool ranged = parser.Parser.isSet(parser.From) || parser.Parser.isSet(parser.To);
    if (ranged && line.Command != TCommandLine::TCommand::List)
        throw Exception(QStringLiteral("--from and --to go with the list command only."));
    if (parser.Parser.isSet(parser.From))
        line.From = ParseDate(parser.Parser.value(parser.From), QStringLiteral("from"));
    if (parser.Parser.isSet(parser.To))
        line.To = ParseDate(parser.Parser.value(parser.To), QStringLiteral("to"));
    // Compared only when both ends were given. Equal dates pass and mean a single day.
    if (line.From.isValid() && line.To.isValid() && line.To < line.From)
        throw Exception(QStringLiteral("--to %1 is before --from %2.").arg(line.To.toString(Qt::ISODate), line.From.toString(Qt::ISODate)));
    const bool isSync = line.Command == TCommandLine::TCommand::Sync;
    const bool accountGiven = parser.Parser.isSet(parser.Server) || parser.Parser.isSet(parser.User) || parser.Parser.isSet(parser.Trust);
    if (accountGiven && !isSync)
        throw Exception(QStringLiteral("--server, --user and --trust go with the sync command only."));
    if (isSync) {
        line.Server = parser.Parser.value(parser.Server);
        line.User = parser.Parser.value(parser.User);
        if (line.Server.isEmpty() || line.User.isEmpty())
            throw Exception(QStringLiteral("sync needs the server and the user name: --server URL --user NAME."));
        // Strict mode makes a malformed address invalid instead of mending it. The scheme and host
        // are checked as well, because a bare host name can be a valid QUrl, a relative one
        // without a scheme.
        const QUrl server(line.Server, QUrl::StrictMode);
        if (!server.isValid() || (server.scheme() != u"https" && server.scheme() != u"http") || server.host().isEmpty())
            throw Exception(QStringLiteral("--server takes an http:// or https:// address, not '%1'.").arg(line.Server));
        // The option may be repeated. Fingerprints are kept in lower case without colons, 64
        // digits for the 32 bytes of SHA-256. fromHex skips characters that are not hex digits, so
        // the way there and back shows them up: 62 digits and "zz" have the right length but come
        // back as 62 digits.
        for (const QString& fingerprint : parser.Parser.values(parser.Trust)) {
            QByteArray hex = fingerprint.toLatin1().toLower();
            hex.replace(':', "");
            if (hex.size() != 64 || QByteArray::fromHex(hex).toHex() != hex)
                throw Exception(QStringLiteral("--trust takes a SHA-256 fingerprint (64 hex digits, colons allowed), not '%1'.").arg(fingerprint));
            line.Trusted << hex;
        }
    }
    const bool isPrint = line.Command == TCommandLine::TCommand::Print;
    const bool pageGiven = parser.Parser.isSet(parser.Week) || parser.Parser.isSet(parser.Pdf) || parser.Parser.isSet(parser.AllHours)
                           || parser.Parser.isSet(parser.Grey);
    if (pageGiven && !isPrint)
        throw Exception(QStringLiteral("--week, --pdf, --all-hours and --grey go with the print command only."));
    if (isPrint) {
        // An empty week passes this test and is refused by ParseDate, with the message about the
        // date's form.
        if (!parser.Parser.isSet(parser.Week) || !parser.Parser.isSet(parser.Pdf) || parser.Parser.value(parser.Pdf).isEmpty())
            throw Exception(QStringLiteral("print needs the week and the file: --week YYYY-MM-DD --pdf FILE."));
        line.Week = ParseDate(parser.Parser.value(parser.Week), QStringLiteral("week"));
        line.Pdf = parser.Parser.value(parser.Pdf);
        line.AllHours = parser.Parser.isSet(parser.AllHours);
        line.Grey = parser.Parser.isSet(parser.Grey);
    }
    // An empty name must not get through, since CalendarFile would take it for no name and open
    // the user's own calendar instead.
    if (parser.Parser.isSet(parser.Calendar) && line.Calendar.isEmpty())
        throw Exception(QStringLiteral("--calendar needs the calendar file."));
    return line;
}

QString CommandLineHelp()
{
    return TParser().Parser.helpText();
}

// A path that was given is returned as it stands, and no folder is made for it. The user's own
// folder is derived from the application's name, so that name must be set before the call.
QString CalendarFile(const TCommandLine& line)
{
    if (!line.Calendar.isEmpty())
        return line.Calendar;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/calendar.sqlite");
}

} // namespace tolmeca
