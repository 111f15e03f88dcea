#include "Program.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "Commands.h"
#include "Exceptions.h"
#include "Fonts.h"
#include "LoadBitmap.h"
#include "MainFrm.h"
#include "Reminders.h"
#include "PasswordVault.h"
#include "SyncController.h"

#include <QGuiApplication>
#include <QSettings>
#include <cstdio>
#include <memory>

namespace tolmeca {

namespace {

const QString ProgramName = QStringLiteral("Tolmeca");

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A command's stderr says what failed and nothing else: what Qt notes about
// the desktop it starts on (no runtime folder on a server, say) stays out.
void KeepQtNotesOut(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void Describe(QCoreApplication& app)
{
    app.setApplicationName(ProgramName);
    app.setApplicationVersion(QStringLiteral(TOLMECA_VERSION));
}

int RunWindow(TApplication& app, const TCommandLine& line, const std::function<void(QWidget&)>& beforeShow)
{
    RegisterFontSubstitutes();
    // Reading the system's fonts takes longer than anything else before the
    // window shows; the pictures and the calendar need no fonts meanwhile.
    const std::jthread fonts = StartReadingFonts();
    const TBitmapsScope icons;
    app.setWindowIcon(QIcon(LoadGlyph(QStringLiteral("APP_ICON"))));

    std::unique_ptr<TCalendar> calendar;
    try {
        calendar = std::make_unique<TCalendar>(std::make_unique<tolmeca::CalendarStore>(CalendarFile(line)));
    } catch (const std::exception& error) {
        // Tolmeca does not run without its calendar: every change must be
        // stored before it is shown.
        ShowError(QString::fromUtf8(error.what())
                  + QStringLiteral("\n\nTolmeca closes now; the calendar file was not changed."));
        return 1;
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, ProgramName, ProgramName);

    int result = 0;
    {
        const auto mainForm = std::make_unique<TMainForm>();
        mainForm->AttachSettings(&settings);
        mainForm->AttachCalendar(calendar.get());
        tolmeca::TPasswordVault vault(ProgramName);
        std::unique_ptr<tolmeca::TReminders> reminders;
        std::unique_ptr<tolmeca::TSyncController> sync;
        // Connecting to the session bus and reading what reminds would only
        // hold back the first frame: reminders missed meanwhile come a moment
        // later all the same, and the first sync waits a second anyway.
        QObject::connect(mainForm.get(), &TMainForm::FirstPainted, mainForm.get(), [&] {
            reminders = std::make_unique<tolmeca::TReminders>(*calendar, *mainForm, tolmeca::systemClock(),
                                                              QDBusConnection::sessionBus());
            sync = std::make_unique<tolmeca::TSyncController>(*calendar, settings, vault, mainForm.get());
            mainForm->AttachSync(sync.get(), &vault);
            sync->Start();
            reminders->Start();
        });
        if (beforeShow)
            beforeShow(*mainForm);
        mainForm->show();
        result = app.exec();
    }
    // Boxes freed during the run wait for the loop; free them before the
    // application object goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace

int RunProgram(int argc, char** argv, const std::function<void(QWidget&)>& beforeShow)
{
    const QStringList arguments = Arguments(argc, argv);
    if (!WantsWindow(arguments)) {
        // Pages need fonts, which come with a GUI application; the offscreen
        // platform gives them without a display.
        const bool pages = WantsPages(arguments);
        if (pages) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(KeepQtNotesOut);
        }
        const std::unique_ptr<QCoreApplication> app =
            pages ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        Describe(*app);
        try {
            return RunCommand(ParseCommandLine(app->arguments()), stdout, stderr);
        } catch (const Exception& error) {
            std::fprintf(stderr, "tolmeca: %s\n", error.what());
            return 2;
        }
    }
    TApplication app(argc, argv);
    app.SetTitle(ProgramName);
    Describe(app);
    TCommandLine line;
    try {
        // The application object took its own options out of the arguments.
        line = ParseCommandLine(app.arguments());
    } catch (const Exception& error) {
        std::fprintf(stderr, "tolmeca: %s\n", error.what());
        return 2;
    }
    return RunWindow(app, line, beforeShow);
}

} // namespace tolmeca
