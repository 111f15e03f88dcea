#include "Application.h"
#include "PlannerComp.h"

#include <QPainter>

class Meeting : public tolmeca::TTaskObject
{
public:
    Meeting() : TTaskObject(0) {}

    // Paints inside each of the task's boxes.
    void Draw(QPainter& canvas, const QRect& rect) override
    {
        canvas.drawText(rect, Qt::AlignLeft | Qt::AlignTop, Title);
    }
    // Return false to discard a new task (say, when the user cancels a dialog).
    bool Insert() override { return true; }

    QString Title = QStringLiteral("Meeting");
};

int main(int argc, char** argv)
{
    tolmeca::TApplication app(argc, argv); // shows an error from any handler and goes on
    tolmeca::TPlanner planner;
    planner.SetPlannerType(tolmeca::ptWeekly);
    planner.OnCreateTask = [](QObject*) { return std::make_unique<Meeting>(); };
    planner.OnSelectTask = [](QObject*, tolmeca::TTaskObject* task) {
        qInfo("selected: %s", qPrintable(static_cast<Meeting*>(task)->Title));
    };
    planner.Loaded(); // the context menu and the step buttons
    planner.resize(800, 600);
    planner.show();
    return app.exec();
}
