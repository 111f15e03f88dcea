#include "StartupBench.h"

#include "BenchCalendars.h"
#include "Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tolmeca {

namespace {

constexpr char FrameLine[] = "first frame\n";
constexpr char ResidentPrefix[] = "resident ";

// The process's resident memory in bytes, from the kernel's own count.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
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
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs(FrameLine, stdout);
                std::printf("%s%lld\n", ResidentPrefix, static_cast<long long>(ResidentBytes()));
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

// Times from starting the process to its first painted frame; how long the
// program then takes to end is no part of it.
void RunChild(benchmark::State& state, const char* mode, const QStringList& arguments = {})
{
    for (auto _ : state) {
        QProcess child;
        // The platform plugin's notes would drown the table; a child that
        // fails still shows in its exit code.
        child.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        child.start(SelfPath, QStringList{QStringLiteral("--startup-child=%1").arg(QLatin1String(mode))} + arguments);
        QByteArray output;
        while (!output.contains(FrameLine) && child.waitForReadyRead(60000))
            output += child.readAll();
        const bool framed = output.contains(FrameLine);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!framed || !child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child did not paint its window or end cleanly");
            break;
        }
        output += child.readAll();
        const qsizetype resident = output.indexOf(ResidentPrefix);
        if (resident >= 0)
            state.counters["resident_bytes"] = output.mid(resident + qsizetype(std::strlen(ResidentPrefix))).split('\n').front().toDouble();
    }
}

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

void BM_StartupTextWindow(benchmark::State& state)
{
    RunChild(state, "text");
}

} // namespace

// Both programs start the same way: a new process of this executable.
void SetStartupExecutable(const QString& path)
{
    SelfPath = path;
}

int RunStartupChild(const char* mode, int argc, char** argv)
{
    FirstFrameWatcher watcher;
    if (std::strcmp(mode, "tolmeca") == 0) {
        // The program reads its own arguments: all but the child flag.
        std::vector<char*> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + 2, argv + argc);
        int count = static_cast<int>(arguments.size());
        return RunProgram(count, arguments.data(), [&watcher](QWidget& window) { window.installEventFilter(&watcher); });
    }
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

BENCHMARK(BM_StartupTolmeca)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTolmeca10k)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTolmeca100k)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTextWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace tolmeca
