/*
 * Times how long a window takes to its first painted frame by starting this same executable as a
 * child process. RunChild, in the parent, passes a mode and arguments, waits for a line on the
 * child's standard output and reports the elapsed time. RunStartupChild, in the child, opens the
 * window for that mode with a FirstFrameWatcher, which prints the line and ends the child.
 * SetStartupExecutable must be called first, as SelfPath names what to start. For the plain window
 * the parent shows the real form once and writes its look to a JSON file, from which the child
 * builds standard widgets.
 */
#include "StartupBench.h"

#include "BenchCalendars.h"
#include "MainFrm.h"
#include "Planner.h"
#include "Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tolmeca {

namespace {

// What the child prints and the parent looks for. The line break belongs to FrameLine, so half a
// line that arrives first does not match.
constexpr char FrameLine[] = "first frame\n";
constexpr char ResidentPrefix[] = "resident ";

// The process's resident memory in bytes, from the kernel's own count.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages: 5,000 pages of 4,096 bytes make 20,480,000. Zero
    // stands for a count that cannot be read.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Once the watched window's first paint begins, waits for the rest of that
// pass, in which its children paint too, then tells the parent process and
// ends the program.
class FirstFrameWatcher : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the window handles it, so nothing is painted yet.
        // m_seen lets the first paint alone set the timer; later ones would print the lines again.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs(FrameLine, stdout);
                std::printf("%s%lld\n", ResidentPrefix, static_cast<long long>(ResidentBytes()));
                // Standard output is a pipe here and buffered in full, so without the flush the
                // line could reach the parent as late as the exit, and the time would include the
                // shutdown.
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

QString SelfPath;

// Settings of the children's own, so that neither reads the options or the
// sync account of whoever runs the benchmarks.
QTemporaryDir& ChildFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Times from starting the process to its first painted frame; how long the
// program then takes to end is no part of it.
void RunChild(benchmark::State& state, const char* mode, const QStringList& arguments = {})
{
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // On Linux Qt looks for settings files in the folder this variable names. The rest of the
        // environment, such as the display, is passed on unchanged.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ChildFolder().filePath(QStringLiteral("config")));
        child.setProcessEnvironment(environment);
        // The platform plugin's notes would drown the table; a child that
        // fails still shows in its exit code.
        child.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        child.start(SelfPath, QStringList{QStringLiteral("--startup-child=%1").arg(QLatin1String(mode))} + arguments);
        QByteArray output;
        // Output can arrive in pieces, so it is gathered until the whole line is there. The loop
        // also ends when the child exits or stays silent for a minute; framed is then false.
        while (!output.contains(FrameLine) && child.waitForReadyRead(60000))
            output += child.readAll();
        const bool framed = output.contains(FrameLine);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // A child that could not be started ends up here as well, since no line arrives.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!framed || !child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child did not paint its window or end cleanly");
            break;
        }
        // The memory line follows the frame line and may still have been on its way when the loop
        // above ended.
        output += child.readAll();
        const qsizetype resident = output.indexOf(ResidentPrefix);
        // Cuts out the number between the prefix and the line's end: "resident 52428800" gives
        // 52428800. Each iteration overwrites the counter, so the last child's figure is the one
        // reported.
        if (resident >= 0)
            state.counters["resident_bytes"] = output.mid(resident + qsizetype(std::strlen(ResidentPrefix))).split('\n').front().toDouble();
    }
}

// How the planner paints the day's rows (planner/PlannerDrawCell.cpp).
const QColor WorkingHoursColor(255, 255, 128);
const QColor FreeHoursColor(192, 192, 50);

// Tolmeca's window as it first shows, at its default size and options, taken
// apart into what a window of plain widgets needs to show the same: the
// menus, tool bar picture, tab titles and status panels, and the daily
// planner's texts, sizes, fonts and colours. Written once to a file that the
// plain window reads at its start.
QString PlainWindowDescription()
{
    // The initialiser of a static runs once, so repeated calls share one file, and a failure is
    // remembered as an empty path. The form needs the QApplication of the benchmark process to
    // exist already.
    static const QString path = [] {
        const QString folder = ChildFolder().path();
        TMainForm form;
        // The sizes and the planner's top row are read after the form is shown and its pending
        // events are handled, because layouts settle then.
        form.show();
        QCoreApplication::processEvents();
        QJsonObject description;
        description[QStringLiteral("width")] = form.width();
        description[QStringLiteral("height")] = form.height();
        // The family the form's font falls back to, named directly.
        const QFont plainFont(QFontInfo(form.font()).family(), form.font().pointSize());
        description[QStringLiteral("font")] = plainFont.toString();

        QJsonArray menus;
        // A separator is stored as null, which RunPlainWindow turns back into a separator.
        for (const QAction* menu : form.menuBar()->actions()) {
            QJsonArray items;
            for (const QAction* item : menu->menu()->actions())
                items.append(item->isSeparator() ? QJsonValue()
                                                 : QJsonObject{{QStringLiteral("text"), item->text()},
                                                               {QStringLiteral("shortcut"), item->shortcut().toString()}});
            menus.append(QJsonObject{{QStringLiteral("title"), menu->text()}, {QStringLiteral("items"), items}});
        }
        description[QStringLiteral("menus")] = menus;

        // Found by object name, as are PageControl and DailyPlanner below. findChild gives null
        // for an unknown name and the results are used at once, so a rename in the form must be
        // followed here.
        const auto* toolBar = form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        const QAction* today = toolBar->actions().front();
        const QString icon = folder + QStringLiteral("/today.png");
        today->icon().pixmap(toolBar->iconSize()).save(icon);
        description[QStringLiteral("toolText")] = today->text();
        description[QStringLiteral("toolIcon")] = icon;
        description[QStringLiteral("toolBarHeight")] = toolBar->height();

        const auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        QJsonArray titles;
        for (int i = 0; i < pages->count(); ++i)
            titles.append(pages->tabText(i));
        description[QStringLiteral("pages")] = titles;

        QJsonArray panels;
        for (int i = 0; i < 3; ++i)
            panels.append(form.StatusPanel(i)->width());
        description[QStringLiteral("panels")] = panels;
        description[QStringLiteral("statusBarHeight")] = form.statusBar()->height();

        const auto* planner = form.findChild<TPlanner*>(QStringLiteral("DailyPlanner"));
        // The planner's sizes leave out the grid line, while a section of a Qt table includes it:
        // a column of 40 with a line of 1 becomes 41.
        const int line = planner->GridLineWidth();
        QJsonArray widths, header;
        for (int c = 0; c < planner->ColCount(); ++c) {
            widths.append(planner->ColWidths(c) + line);
            header.append(planner->Cells(c, 0));
        }
        description[QStringLiteral("columnWidths")] = widths;
        description[QStringLiteral("header")] = header;
        description[QStringLiteral("headerHeight")] = planner->RowHeights(0) + line;
        description[QStringLiteral("rowHeight")] = planner->DefaultRowHeight() + line;
        description[QStringLiteral("fixedColour")] = planner->FixedColor().name();
        // The planner counts its header among the rows and a QTableWidget does not, so top row 33
        // with one fixed row becomes 32.
        description[QStringLiteral("topRow")] = planner->TopRow() - planner->FixedRows();
        const TPlannerOptions& options = planner->PlannerOptions();
        QJsonArray rows;
        for (int r = planner->FixedRows(); r < planner->RowCount(); ++r) {
            // The hour shows, in bold, on its first row only.
            const bool hourStarts = planner->Cells(0, r) != planner->Cells(0, r - 1);
            QJsonArray cells{hourStarts ? planner->Cells(0, r) : QString()};
            for (int c = 1; c < planner->ColCount(); ++c)
                cells.append(planner->Cells(c, r));
            const TDateTime time = planner->RowTime(r);
            // Both ends belong to the working hours, so a row that starts exactly at DayEnd still
            // gets the working colour.
            const bool working = options.DayStart <= time && time <= options.DayEnd;
            rows.append(QJsonObject{{QStringLiteral("cells"), cells},
                                    {QStringLiteral("bold"), hourStarts},
                                    {QStringLiteral("colour"), (working ? WorkingHoursColor : FreeHoursColor).name()}});
        }
        description[QStringLiteral("rows")] = rows;

        const QString file = folder + QStringLiteral("/window.json");
        QFile out(file);
        // A failed write gives -1. The empty path makes BM_StartupPlainWindow skip instead of
        // starting a child. On success the file is closed as out goes out of scope, before a child
        // reads it.
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(description).toJson()) < 0)
            return QString();
        return file;
    }();
    return path;
}

// Shows the description's top row once its size is known, as Tolmeca's
// planner scrolls to the working hours when it shows.
class PlainGrid : public QTableWidget
{
public:
    PlainGrid(int rows, int columns, int topRow) : QTableWidget(rows, columns), m_topRow(topRow) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QTableWidget::showEvent(event);
        // Brings the scroll bar's range up to date; until then its maximum can be too low and
        // setValue would clamp the row. The view scrolls by item, so the value is a row number.
        updateGeometries();
        verticalScrollBar()->setValue(m_topRow);
    }

private:
    int m_topRow;
};

int RunPlainWindow(int argc, char** argv, const QString& descriptionFile, QObject& watcher)
{
    QApplication app(argc, argv);
    QFile file(descriptionFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
    // toInt gives 0 for a key that is missing, so the keys used here must match those
    // PlainWindowDescription writes.
    const auto number = [&description](const char* key) { return description[QLatin1String(key)].toInt(); };

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolmeca"));
    QFont font;
    font.fromString(description[QStringLiteral("font")].toString());
    window.setFont(font);
    window.resize(number("width"), number("height"));

    for (const QJsonValue menu : description[QStringLiteral("menus")].toArray()) {
        QMenu* shown = window.menuBar()->addMenu(menu[QStringLiteral("title")].toString());
        for (const QJsonValue item : menu[QStringLiteral("items")].toArray()) {
            if (item.isNull())
                shown->addSeparator();
            else
                shown->addAction(item[QStringLiteral("text")].toString())
                    ->setShortcut(QKeySequence(item[QStringLiteral("shortcut")].toString()));
        }
    }

    QToolBar* toolBar = window.addToolBar(QString());
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setFixedHeight(number("toolBarHeight"));
    toolBar->addAction(QIcon(description[QStringLiteral("toolIcon")].toString()), description[QStringLiteral("toolText")].toString());

    const QJsonArray rows = description[QStringLiteral("rows")].toArray();
    const QJsonArray widths = description[QStringLiteral("columnWidths")].toArray();
    auto* grid = new PlainGrid(static_cast<int>(rows.size()), static_cast<int>(widths.size()), number("topRow"));
    grid->verticalHeader()->hide();
    // Lets the rows be as low as the planner's, since the style's own minimum for a section may be
    // higher.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(number("rowHeight"));
    grid->horizontalHeader()->setFixedHeight(number("headerHeight"));
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList header;
    for (const QJsonValue text : description[QStringLiteral("header")].toArray())
        header << text.toString();
    grid->setHorizontalHeaderLabels(header);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c].toInt());
    const QColor fixedColour(description[QStringLiteral("fixedColour")].toString());
    QFont bold = font;
    bold.setBold(true);
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows[r][QStringLiteral("cells")].toArray();
        const QColor colour(rows[r][QStringLiteral("colour")].toString());
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c].toString());
            // The hour and minute columns are the planner's fixed ones.
            cell->setBackground(c < 2 ? fixedColour : colour);
            if (c == 0 && rows[r][QStringLiteral("bold")].toBool())
                cell->setFont(bold);
            grid->setItem(r, c, cell);
        }
    }

    auto* pages = new QTabWidget;
    const QJsonArray titles = description[QStringLiteral("pages")].toArray();
    pages->addTab(grid, titles[0].toString());
    // The second page can stay empty: the first one is current, so the other is not painted at the
    // start.
    pages->addTab(new QWidget, titles[1].toString());
    window.setCentralWidget(pages);

    for (const QJsonValue width : description[QStringLiteral("panels")].toArray()) {
        auto* panel = new QLabel;
        panel->setFixedWidth(width.toInt());
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window.statusBar()->addWidget(panel);
    }
    window.statusBar()->setSizeGripEnabled(true);
    window.statusBar()->setFixedHeight(number("statusBarHeight"));

    // Comes before show(), or the first paint could pass unseen and the parent would wait in vain.
    // The watcher belongs to RunStartupChild and outlives the window.
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

// BenchCalendar runs while the arguments are put together, before RunChild starts its clock, so
// its work is not timed.
QStringList CalendarOf(int tasks)
{
    return {QStringLiteral("--calendar"), BenchCalendar(tasks)};
}

void BM_StartupTolmeca(benchmark::State& state)
{
    RunChild(state, "tolmeca", CalendarOf(0));
}

void BM_StartupTolmeca10k(benchmark::State& state)
{
    RunChild(state, "tolmeca", CalendarOf(10000));
}

void BM_StartupTolmeca100k(benchmark::State& state)
{
    RunChild(state, "tolmeca", CalendarOf(100000));
}

void BM_StartupTolmecaWeek(benchmark::State& state)
{
    RunChild(state, "tolmeca", {QStringLiteral("--calendar"), BenchWeekCalendar()});
}

void BM_StartupPlainWindow(benchmark::State& state)
{
    const QString description = PlainWindowDescription();
    if (description.isEmpty()) {
        state.SkipWithError("cannot write the plain window's description");
        return;
    }
    RunChild(state, "plain", {description});
}

void BM_StartupTextWindow(benchmark::State& state)
{
    // RunStartupChild has no branch of its own for "text": whatever is neither "tolmeca" nor
    // "plain" with a file gets the window with one label.
    RunChild(state, "text");
}

} // namespace

// Both programs start the same way: a new process of this executable.
void SetStartupExecutable(const QString& path)
{
    // Has to happen before the benchmarks run, as RunChild starts this path in each iteration.
    SelfPath = path;
}

int RunStartupChild(const char* mode, int argc, char** argv)
{
    FirstFrameWatcher watcher;
    if (std::strcmp(mode, "tolmeca") == 0) {
        // The program reads its own arguments: all but the child flag.
        std::vector<char*> arguments{argv[0]};
        // RunChild puts the flag first, so it is argv[1]: from bench, --startup-child=tolmeca,
        // --calendar, file the program gets bench, --calendar, file. This needs an argc of at
        // least 2.
        arguments.insert(arguments.end(), argv + 2, argv + argc);
        int count = static_cast<int>(arguments.size());
        return RunProgram(count, arguments.data(), [&watcher](QWidget& window) { window.installEventFilter(&watcher); });
    }
    if (std::strcmp(mode, "plain") == 0 && argc > 2)
        return RunPlainWindow(argc, argv, QString::fromLocal8Bit(argv[2]), watcher);
    // A main window with one line of text: what any window that shows text
    // pays for finding and loading its fonts, which Tolmeca pays too.
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(544, 487);
    window.setCentralWidget(new QLabel(QStringLiteral("Tolmeca"), &window));
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

// Each iteration starts a process, so the count is fixed instead of left to the library.
// UseManualTime makes the library take the time from SetIterationTime. RatioTable finds these
// results by function name, so a rename needs the same change there.
BENCHMARK(BM_StartupTolmeca)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTolmeca10k)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTolmeca100k)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTolmecaWeek)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupPlainWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTextWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace tolmeca
