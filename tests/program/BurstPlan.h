#pragma once

#include "TaskRecord.h"

#include <QMap>
#include <QString>
#include <random>
#include <vector>

namespace tolmeca {

// A seeded run of changes to a calendar: adds, updates and removes of tasks
// named by their number. The writer and the test that kills it make the same
// plan from the same seed, so the test knows what each commit changed.
struct BurstChange
{
    enum Kind { Add, Update, Remove };
    Kind What = Add;
    int Task = 0;
    QString Description;
};

inline QString BurstUid(int task)
{
    return QStringLiteral("burst-%1@tolmeca.test").arg(task);
}

inline std::vector<BurstChange> MakeBurstPlan(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::vector<BurstChange> plan;
    std::vector<int> live;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const int roll = static_cast<int>(random() % 10);
        BurstChange change;
        change.Description = QStringLiteral("change %1").arg(i);
        if (live.empty() || roll < 5) {
            change.What = BurstChange::Add;
            change.Task = next++;
            live.push_back(change.Task);
        } else {
            const size_t at = random() % live.size();
            change.Task = live[at];
            change.What = roll < 8 ? BurstChange::Update : BurstChange::Remove;
            if (change.What == BurstChange::Remove)
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        plan.push_back(change);
    }
    return plan;
}

// The calendar after the first `done` changes: each task's UID with its description.
inline QMap<QString, QString> BurstState(const std::vector<BurstChange>& plan, size_t done)
{
    QMap<QString, QString> state;
    for (size_t i = 0; i < done && i < plan.size(); ++i) {
        const BurstChange& change = plan[i];
        if (change.What == BurstChange::Remove)
            state.remove(BurstUid(change.Task));
        else
            state[BurstUid(change.Task)] = change.Description;
    }
    return state;
}

inline tolmeca::TaskRecord BurstRecord(const BurstChange& change)
{
    tolmeca::TaskRecord task;
    task.uid = BurstUid(change.Task);
    task.start = QDateTime(QDate(2024, 6, 10), QTime(8, 0)).addSecs(qint64(change.Task % 500) * 900);
    task.finish = task.start.addSecs(1800);
    task.description = change.Description;
    return task;
}

} // namespace tolmeca
