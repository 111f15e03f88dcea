/*
 * Runs the example application and operates its planner from inside the process. A startup
 * function queues one callback, which works the menu, prints the outcome and ends the event loop
 * with 0 or 1. That code becomes the exit status only if ExampleMain returns what the event loop
 * returned.
 */
#include "PlannerComp.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdio>

using namespace tolmeca;

int ExampleMain(int argc, char** argv);

namespace {

// Once the example's application runs: find its planner, select slots, choose
// "New task..." and expect the task that its OnCreateTask hands out.
void DriveTheExample()
{
    // Startup functions run while the application object is being constructed, before the example
    // has built its window, so the work waits for the event loop.
    QTimer::singleShot(0, [] {
        TPlanner* planner = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<TPlanner*>(widget))
                planner = found;
        const char* failure = nullptr;
        if (!planner || !planner->isVisible())
            failure = "no planner is shown";
        else if (!planner->PopupMenu())
            failure = "the planner has no menu";
        if (!failure) {
            planner->SetSelection({2, 37, 3, 40});
            QMenu* menu = planner->PopupMenu();
            // popup() returns at once, unlike exec(), so the loop below can trigger the action
            // itself.
            menu->popup(planner->mapToGlobal(QPoint(100, 100)));
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("New task..."))
                    action->trigger();
            menu->hide();
            if (planner->Items().Count() != 1)
                failure = "no task was created";
        }
        std::printf("%s\n", failure ? failure : "the example created a task");
        QCoreApplication::exit(failure ? 1 : 0);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(DriveTheExample)

int main(int argc, char** argv)
{
    return ExampleMain(argc, argv);
}
