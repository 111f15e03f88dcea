// Makes the changes of a burst plan to a calendar, one commit each, and
// prints each change's number once its commit has returned:
//   tolmeca_burst_writer CALENDAR SEED COUNT

#include "BurstPlan.h"
#include "CalendarStore.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tolmeca;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    try {
        tolmeca::CalendarStore store(QString::fromLocal8Bit(argv[1]));
        const std::vector<BurstChange> plan = MakeBurstPlan(static_cast<unsigned>(std::atol(argv[2])), std::atoi(argv[3]));
        for (size_t i = 0; i < plan.size(); ++i) {
            const BurstChange& change = plan[i];
            switch (change.What) {
            case BurstChange::Add:
                store.add(BurstRecord(change));
                break;
            case BurstChange::Update:
                store.update(BurstRecord(change));
                break;
            case BurstChange::Remove:
                store.remove(BurstUid(change.Task));
                break;
            }
            std::printf("%zu\n", i);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
