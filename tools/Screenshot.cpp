// Opens Tolmeca's main window with a sample week of tasks and saves a picture
// of it, for the README. Run by scripts/screenshot under a virtual X server.

#include "Application.h"
#include "Bitmaps.h"
#include "Conversions.h"
#include "Fonts.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "Planner.h"

#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace tolmeca;

namespace {

// One row of the sample table; From and To are times on the same day, so a task here can't run
// past midnight.
struct Sample
{
    // Days after Monday: 0 is Monday and 4 is Friday.
    int Day;
    const char* From;
    const char* To;
    const char* Description;
    std::uint8_t Type;
    std::uint8_t Priority;
    std::uint8_t State;
    const char* Where;
    int Remind;
    bool Private;
};

// The order matters: main() clicks the box of the item at index 7, counted from zero, which is
// meant to be the workshop. A row put in before it means changing that index too.
const Sample Week[] = {
    {0, "9:00", "10:00", "Team stand-up", 1, 1, 0, "Room 2", 0, false},
    {0, "9:30", "11:30", "Review the release notes", 0, 2, 0, "", 15, false},
    {1, "8:15", "9:45", "Dentist", 2, 1, 0, "Main St 4", 30, true},
    {1, "10:30", "12:00", "Plan the sprint", 1, 1, 0, "", 0, false},
    {2, "8:30", "9:15", "Answer the mail", 0, 0, 1, "", 0, false},
    {2, "9:00", "11:45", "Write the planner guide", 0, 1, 0, "", 0, false},
    {2, "10:00", "10:45", "Call with the printer", 1, 2, 0, "", 10, false},
    {3, "8:00", "12:00", "Workshop: Qt painting", 2, 1, 0, "Hall B", 0, false},
    {4, "9:45", "11:00", "Lunch with Ana", 2, 1, 2, "Cafe Luna", 0, true},
};

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolmeca"));
    RegisterFontSubstitutes();
    // Named so that it lives until main() returns; an unnamed temporary would be gone at the end
    // of this statement.
    const TBitmapsScope icons;
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");

    TMainForm form;
    form.resize(760, 560);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    Child<QTabWidget>(form, "PageControl")->setCurrentWidget(Child<QWidget>(form, "TabSheet2"));
    TPlanner* planner = Child<TPlanner>(form, "WeeklyPlanner");
    // Taken from today's date, so the dates in the picture depend on the day of the run.
    const TDateTime monday = WeekStartDate(Date(), 0);
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    for (const Sample& s : Week) {
        auto task = std::make_unique<TKaTaskObject>(0);
        // Date values count in days: for the planner guide this is Monday + 2 + 0.375, Wednesday
        // at 9:00.
        task->Start = monday + s.Day + StrToTime(QLatin1String(s.From));
        task->Finish = monday + s.Day + StrToTime(QLatin1String(s.To));
        task->Description = QLatin1String(s.Description);
        task->TaskType = s.Type;
        task->Priority = s.Priority;
        task->State = s.State;
        task->Where = QLatin1String(s.Where);
        task->RemindEvery = s.Remind;
        task->Private = s.Private;
        tasks.push_back(std::move(task));
    }
    planner->Items().AddTasks(std::move(tasks));
    // Starts the view just above the earliest sample, at 8:00.
    planner->SetTopRow(planner->TimeToCell(StrToTime(QStringLiteral("7:45"))).Row);
    // Runs the event loop, so that pending events are handled before the click.
    QTest::qWait(200);
    // Select the workshop as a click on its box does.
    TPointControl* box = planner->Items().List()[7]->Points.front();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::qWait(200);
    // The file's extension picks the image format; a failed save gives exit code 1.
    return form.grab().save(output) ? 0 : 1;
}
