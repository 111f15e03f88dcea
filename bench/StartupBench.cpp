#include "StartupBench.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Fonts.h"
#include "MainFrm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

// Quits once the watched window's first paint has been handled; the children
// of the window paint in the same pass, so the frame is whole by then.
class FirstFrameWatcher : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

QString SelfPath;

void RunChild(benchmark::State& state, const char* mode)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(SelfPath, {QStringLiteral("--startup-child=%1").arg(QLatin1String(mode))});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            state.SkipWithError("the child did not start or end cleanly");
    }
}

void BM_StartupTolmeca(benchmark::State& state)
{
    RunChild(state, "tolmeca");
}

void BM_StartupEmptyWindow(benchmark::State& state)
{
    RunChild(state, "empty");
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
        TApplication app(argc, argv);
        app.SetTitle(QStringLiteral("Tolmeca"));
        RegisterFontSubstitutes();
        const TBitmapsScope icons;
        int result = 0;
        {
            TMainForm form;
            form.installEventFilter(&watcher);
            form.show();
            result = app.exec();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(544, 487);
    // The same empty window with one line of text: what any window that shows
    // text pays for finding and loading its fonts.
    if (std::strcmp(mode, "text") == 0)
        window.setCentralWidget(new QLabel(QStringLiteral("Tolmeca"), &window));
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

BENCHMARK(BM_StartupTolmeca)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupEmptyWindow)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupTextWindow)->Iterations(15)->Unit(benchmark::kMillisecond);
