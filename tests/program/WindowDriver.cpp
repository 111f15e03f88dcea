// Runs the real program's window through RunProgram and drives it the way a
// person would, for tests that restart Tolmeca:
//   tolmeca_window_driver create:DESCRIPTION [program arguments]
//       makes a task of 10:00 today in the daily planner, then quits
//   tolmeca_window_driver show [program arguments]
//       quits at once
// Either prints the tasks of both planners ("daily: ..." and "weekly: ...")
// and every message meant for the user ("message: ...") on stdout.

#include "Application.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MenuInput.h"
#include "Program.h"
#include "TaskFrm.h"

#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Print(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void PrintTasks(const char* name, TPlanner* planner)
{
    for (const auto& item : planner->Items().List())
        Print(QStringLiteral("%1: %2").arg(QLatin1String(name), static_cast<TKaTaskObject*>(item->Task.get())->Description));
}

void Create(TMainForm& form, const QString& description)
{
    TPlanner* daily = form.DailyPlanner;
    const TCellCoord cell = daily->TimeToCell(Date() + EncodeTime(10, 0, 0, 0));
    daily->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 3});
    QTimer::singleShot(0, qApp, [description] {
        if (auto* dialog = qobject_cast<TTaskForm*>(QApplication::activeModalWidget())) {
            dialog->DescEdit->setText(description);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        }
    });
    OpenContextMenu(daily->viewport(), QPoint(100, 100));
    ChooseFromPopup(QStringLiteral("New task..."));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString action = QString::fromLocal8Bit(argv[1]);
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    int count = static_cast<int>(arguments.size());

    SetMessageSink([](TMessageKind, const QString& text) { Print(QStringLiteral("message: ") + QString(text).replace(u'\n', u' ')); });
    return RunProgram(count, arguments.data(), [action](QWidget& window) {
        auto& form = static_cast<TMainForm&>(window);
        QTimer::singleShot(0, &form, [&form, action] {
            if (action.startsWith(QStringLiteral("create:")))
                Create(form, action.mid(7));
            PrintTasks("daily", form.DailyPlanner);
            PrintTasks("weekly", form.WeeklyPlanner);
            form.close();
        });
    });
}
