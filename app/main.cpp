#include "Application.h"
#include "PlannerComp.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolmeca"));
    TPlanner planner;
    planner.SetPlannerType(ptDaily);
    planner.Loaded();
    planner.resize(600, 500);
    planner.show();
    return app.exec();
}
