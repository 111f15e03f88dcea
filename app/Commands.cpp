/*
 * Carries out the command that a TCommandLine holds. RunCommand picks the branch; those that work
 * on tasks or calendars open a CalendarStore on the file that CalendarFile names and let it go
 * when they end. Results go to one stream and complaints to the other, so the output can be piped
 * on. A std::exception thrown on the way ends in RunCommand as one line and status 1, while Sync
 * handles SyncError itself to add advice. List and Find share PrintTask, so their lines have the
 * same fields.
 */
#include "Commands.h"

#include "CalendarStore.h"
#include "ImportReportText.h"
#include "PlannerSettings.h"
#include "SheetPdf.h"
#include "StoreError.h"
#include "SyncEngine.h"
#include "SyncError.h"
#include "SyncReportText.h"
#include "TerminalPassword.h"
#include "WeekSheet.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>

namespace tolmeca {

namespace {

// Writes UTF-8 whatever the locale. The text is not used as a format, so percent signs in a task
// come out as they are.
void Print(std::FILE* file, const QString& text)
{
    std::fputs(text.toUtf8().constData(), file);
}

// A line of the list must stay one line with its fields.
QString OneLine(QString text)
{
    // Built once and kept. Each character found becomes a space of its own, so a carriage return
    // with a line feed leaves two.
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]"));
    return text.replace(breaks, QStringLiteral(" "));
}

// Stored times may be in another zone; they are printed in the local one, to the minute.
QString TimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The names of the calendars by their ids.
class TCalendarNames
{
public:
    // Reads the names once, so that printing many tasks does not ask the store for each. An id
    // that is not there gives an empty name, and the line keeps its four fields.
    explicit TCalendarNames(const tolmeca::CalendarStore& store)
    {
        for (const tolmeca::CalendarEntry& calendar : store.calendars())
            m_names.insert(calendar.id, calendar.name);
    }
    QString operator()(qint64 id) const { return m_names.value(id); }

private:
    QHash<qint64, QString> m_names;
};

void PrintTask(std::FILE* output, const tolmeca::TaskRecord& task, const TCalendarNames& names)
{
    Print(output, TimeText(task.start) + u'\t' + TimeText(task.finish) + u'\t' + OneLine(task.description) + u'\t'
                      + OneLine(names(task.calendar)) + u'\n');
}

// The calendar a command names; one that is not there refuses the command.
tolmeca::CalendarEntry NamedCalendar(const tolmeca::CalendarStore& store, const QString& name)
{
    if (std::optional<tolmeca::CalendarEntry> calendar = store.calendarNamed(name))
        return *calendar;
    // Collected only for the refusal, so that the message can show which names would do.
    QStringList names;
    for (const tolmeca::CalendarEntry& calendar : store.calendars())
        names << calendar.name;
    throw tolmeca::StoreError(QStringLiteral("There is no calendar named '%1' in %2; its calendars are: %3.")
                                  .arg(name, store.path(), names.join(QStringLiteral(", "))));
}

// Empty values are printed as words, so each line has five filled columns for colour and account
// too: a new local calendar could read Work, default, shown, writable, local.
void ListCalendars(const tolmeca::CalendarStore& store, std::FILE* output)
{
    for (const tolmeca::CalendarEntry& calendar : store.calendars()) {
        const QString color = calendar.color.isEmpty() ? QStringLiteral("default") : calendar.color;
        const QString account = calendar.account.isEmpty() ? QStringLiteral("local") : OneLine(calendar.account);
        const QString shown = calendar.shown ? QStringLiteral("shown") : QStringLiteral("hidden");
        const QString writable = calendar.readOnly ? QStringLiteral("read-only") : QStringLiteral("writable");
        Print(output, QStringList{OneLine(calendar.name), color, shown, writable, account}.join(u'\t') + u'\n');
    }
}

void List(const tolmeca::CalendarStore& store, const TCommandLine& line, std::FILE* output)
{
    // An open end is replaced by a far one, 1000 years before 1970 or 8000 years after it.
    const QDateTime from = line.From.isValid() ? line.From.startOfDay() : QDateTime::fromSecsSinceEpoch(0).addYears(-1000);
    // The last day is included by going to the start of the next: --to 2024-05-10 gives 11 May
    // 00:00, so a task at 23:30 on the 10th lies before the bound.
    const QDateTime to = line.To.isValid() ? line.To.addDays(1).startOfDay() : QDateTime::fromSecsSinceEpoch(0).addYears(8000);
    // A series without end stops a year on, when the range does not stop it.
    const QDateTime endless = (line.From.isValid() ? line.From : QDate::currentDate()).addYears(1).startOfDay();
    const TCalendarNames names(store);
    // With --to the range itself stops a series, and an invalid time is passed as the extra stop.
    // Without it a daily series would run to about the year 9970, nearly three million lines; with
    // --from 2024-03-01 it stops at 2025-03-01 instead.
    for (const tolmeca::TaskRecord& task : store.occurrences(from, to, line.To.isValid() ? QDateTime() : endless))
        PrintTask(output, task, names);
}

void Find(const tolmeca::CalendarStore& store, const TCommandLine& line, std::FILE* output, std::FILE* errors)
{
    tolmeca::CalendarStore::Findings findings = store.search(line.Words, QDateTime::currentDateTime(), tolmeca::FindingsShown);
    // The search picks tasks by nearness to now, the list is read by time. Tasks with the same
    // start keep the order the search gave them.
    std::stable_sort(findings.tasks.begin(), findings.tasks.end(),
                     [](const tolmeca::TaskRecord& a, const tolmeca::TaskRecord& b) { return a.start < b.start; });
    // A finding is read from its text alone; its calendar is the stored task's.
    const TCalendarNames names(store);
    for (tolmeca::TaskRecord& task : findings.tasks) {
        if (const std::optional<tolmeca::TaskRecord> stored = store.find(task.uid))
            task.calendar = stored->calendar;
        PrintTask(output, task, names);
    }
    // Goes to the error stream, so that the output holds nothing but task lines.
    if (findings.more)
        Print(errors, QStringLiteral("tolmeca: more tasks match; these are the %1 nearest to today.\n").arg(tolmeca::FindingsShown));
}

// Exit statuses: 1 for what refused, 2 for what makes no sense.
constexpr int Refused = 1;

int Sync(const TCommandLine& line, std::FILE* output, std::FILE* errors)
{
    tolmeca::SyncAccount account;
    account.server = QUrl(line.Server);
    account.user = line.User;
    account.trustedCertificates = line.Trusted;
    // A variable that is set but empty counts as given: the sync then uses an empty password and
    // does not ask.
    if (qEnvironmentVariableIsSet("TOLMECA_PASSWORD")) {
        account.password = qEnvironmentVariable("TOLMECA_PASSWORD");
    } else {
        const std::optional<QString> typed =
            tolmeca::AskPasswordOnTerminal(QStringLiteral("Password of %1 on %2: ").arg(line.User, account.server.host()));
        if (!typed) {
            Print(errors, QStringLiteral("tolmeca: sync needs the password: set TOLMECA_PASSWORD or run it in a terminal.\n"));
            return Refused;
        }
        account.password = *typed;
    }
    // Opened outside the try below, so what is thrown here is reported by RunCommand, without the
    // sentence about changes kept for the next sync.
    tolmeca::CalendarStore store(CalendarFile(line));
    try {
        const tolmeca::SyncReport report = tolmeca::SyncEngine(store.path(), account).run();
        Print(output, tolmeca::SyncReportText(report) + u'\n');
        // The sync ran and its report is printed, yet the status is 1, so a script can tell that
        // something was left to do.
        if (tolmeca::SyncLeftWork(report))
            return Refused;
    } catch (const tolmeca::SyncError& error) {
        QString message = error.message();
        if (error.kind() == tolmeca::SyncError::Kind::Untrusted)
            message += QStringLiteral(" If it is your server's, run the sync again with --trust %1.").arg(QString::fromLatin1(error.fingerprint()));
        Print(errors, QStringLiteral("tolmeca: %1 Your calendar keeps its changes for the next sync.\n").arg(OneLine(message)));
        return Refused;
    }
    return 0;
}

// The week as the weekly planner would show it, with the window's options.
void PrintWeek(const TCommandLine& line)
{
    // The application's name serves as organisation and application alike, so it must be set
    // before this runs.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::applicationName(),
                       QCoreApplication::applicationName());
    const TPlannerOptions options = ReadPlannerOptions(settings);
    const TSheetDays week = WeekOf(line.Week, options);
    const tolmeca::CalendarStore store(CalendarFile(line));
    // The range ends at the start of the day after the last: seven days from 6 May 2024 end at 13
    // May 00:00. The tasks are then moved into the sheet and must not be used here afterwards.
    std::vector<tolmeca::TaskRecord> tasks = store.occurrences(week.First.startOfDay(), week.First.addDays(week.Count).startOfDay());
    const TWeekSheet sheet(week.First, week.Count, options, std::move(tasks), TSheetChoice{line.AllHours, line.Grey});
    WriteSheetPdf(sheet, line.Pdf);
}

} // namespace

int RunCommand(const TCommandLine& line, std::FILE* output, std::FILE* errors)
{
    using TCommand = TCommandLine::TCommand;
    try {
        switch (line.Command) {
        case TCommand::Help:
            Print(output, CommandLineHelp());
            return 0;
        case TCommand::Version:
            Print(output, QStringLiteral("Tolmeca %1\n").arg(QCoreApplication::applicationVersion()));
            return 0;
        case TCommand::Window:
            break;
        case TCommand::Import: {
            tolmeca::CalendarStore store(CalendarFile(line));
            // Looked up before the import begins, so an unknown name throws with nothing added.
            // Without a name the id is 0.
            const qint64 into = line.CalendarName.isEmpty() ? 0 : NamedCalendar(store, line.CalendarName).id;
            Print(output, ImportReportText(line.File, store.importFile(line.File, into)) + u'\n');
            return 0;
        }
        case TCommand::Export: {
            tolmeca::CalendarStore store(CalendarFile(line));
            // Here too the name is resolved before exportFile is called, so an unknown one stops
            // the command first.
            if (line.CalendarName.isEmpty())
                store.exportFile(line.File);
            else
                store.exportFile(line.File, NamedCalendar(store, line.CalendarName).id);
            return 0;
        }
        case TCommand::Calendars: {
            tolmeca::CalendarStore store(CalendarFile(line));
            ListCalendars(store, output);
            return 0;
        }
        case TCommand::List: {
            tolmeca::CalendarStore store(CalendarFile(line));
            List(store, line, output);
            return 0;
        }
        case TCommand::Find: {
            tolmeca::CalendarStore store(CalendarFile(line));
            Find(store, line, output, errors);
            return 0;
        }
        case TCommand::Sync:
            return Sync(line, output, errors);
        case TCommand::Print:
            PrintWeek(line);
            return 0;
        }
    } catch (const std::exception& error) {
        // The message may hold line breaks; they are flattened to keep the failure to one line.
        Print(errors, QStringLiteral("tolmeca: %1\n").arg(OneLine(QString::fromUtf8(error.what()))));
        return 1;
    }
    return 0;
}

} // namespace tolmeca
