#include "Program.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Fonts.h"
#include "LoadBitmap.h"
#include "MainFrm.h"

#include <memory>

int RunProgram(int argc, char** argv, const std::function<void(QWidget&)>& beforeShow)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolmeca"));
    RegisterFontSubstitutes();
    const TBitmapsScope icons;
    app.setWindowIcon(QIcon(LoadGlyph(QStringLiteral("APP_ICON"))));

    int result = 0;
    {
        const auto mainForm = std::make_unique<TMainForm>();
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
