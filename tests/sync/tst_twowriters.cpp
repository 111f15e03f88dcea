#include "CalendarStore.h"
#include "RadicaleServer.h"
#include "SpoilingProxy.h"
#include "StoreTestSupport.h"
#include "SyncEngine.h"
#include "SyncError.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace tolmeca;

namespace {

// One side's planner: the copies it shows are refreshed only now and then,
// so its edits are often based on an older version than the stored one.
struct Side
{
    QString name;
    std::unique_ptr<CalendarStore> store;
    std::vector<TaskRecord> shown;
    struct Step
    {
        QString uid;
        QString field; // the property an edit changed; empty for a removal
        std::vector<TaskRecord> before, after;
    };
    std::vector<Step> steps;
};

const QStringList Fields{QStringLiteral("description"), QStringLiteral("place"), QStringLiteral("notes")};

QString fieldOf(const TaskRecord& task, const QString& field)
{
    return field == u"place" ? task.place : field == u"notes" ? task.notes : task.description.section(QStringLiteral(" (conflicted copy)"), 0, 0);
}

void setField(TaskRecord& task, const QString& field, const QString& value)
{
    (field == u"place" ? task.place : field == u"notes" ? task.notes : task.description) = value;
}

} // namespace

class TestTwoWriters : public QObject
{
    Q_OBJECT

private slots:
    void noEditIsLost_data();
    void noEditIsLost();
};

void TestTwoWriters::noEditIsLost_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {11u, 2026u, 4711u, 90210u, 314159u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Two calendars and a server go through interleaved edits from stale
// planner copies, removals, undos, syncs and server faults. At the end
// every edit that no side overwrote knowingly is on both sides, in its task
// or in a conflicted copy.
void TestTwoWriters::noEditIsLost()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
    SpoilingProxy proxy(calendar);
    const SyncAccount account{proxy.url(calendar), QStringLiteral("ana"), QStringLiteral("secret"), {}, {}};
    int faultPercent = 0;
    proxy.setRefusal([&](const QByteArray& request) {
        if (int(random.bounded(100)) >= faultPercent)
            return QByteArray();
        return random.bounded(2) == 0 ? FakeDavServer::response("503 Service Unavailable")
               : SpoilingProxy::methodOf(request) == "PUT" ? FakeDavServer::response("403 Forbidden")
                                                           : QByteArray();
    });
    proxy.setSpoil([&](const QByteArray& request, const QByteArray& answer) {
        if (int(random.bounded(100)) >= faultPercent)
            return answer;
        if (SpoilingProxy::methodOf(request) == "PUT")
            return SpoilingProxy::withoutHeader(answer, "ETag");
        // An item the server leaves out of its answer.
        if (request.contains("calendar-multiget"))
            return SpoilingProxy::withResponse(answer, ".ics", {});
        return answer;
    });

    std::array<Side, 2> sides;
    for (int i = 0; i < 2; ++i) {
        sides[i].name = i == 0 ? QStringLiteral("A") : QStringLiteral("B");
        sides[i].store = std::make_unique<CalendarStore>(dir.filePath(sides[i].name + QStringLiteral(".sqlite")));
    }
    // Each edit writes a value no other edit writes; it must be found at the
    // end unless a side overwrote it knowingly: an edit or an undo of that
    // very property of the task holding it, or the removal of that task.
    QHash<QString, QString> live; // value → property
    int order = 0;
    const auto overwritten = [&](const std::optional<TaskRecord>& before, const std::optional<TaskRecord>& after,
                                 const QStringList& fields) {
        for (const QString& field : fields)
            if (before && (!after || fieldOf(*after, field) != fieldOf(*before, field)))
                live.remove(fieldOf(*before, field));
    };
    const auto sync = [&](Side& side) {
        try {
            SyncEngine(side.store->path(), account).run();
        } catch (const SyncError&) {
        }
    };

    for (int i = 0; i < 4; ++i) {
        TaskRecord task = makeTask(QStringLiteral("Task %1").arg(i), "2026-03-02 09:00", "2026-03-02 10:00");
        task.place = QStringLiteral("Room %1").arg(i);
        sides[0].store->add(task);
    }
    sync(sides[0]);
    sync(sides[1]);
    faultPercent = 15;
    for (Side& side : sides)
        side.shown = side.store->all();

    for (int step = 0; step < 60; ++step) {
        Side& side = sides[random.bounded(2)];
        const int action = int(random.bounded(100));
        if (action < 45 && !side.shown.empty()) {
            // An edit from the planner's copy, whatever is stored by now.
            const TaskRecord& copy = side.shown[random.bounded(int(side.shown.size()))];
            TaskRecord mine = copy;
            const QString field = Fields[random.bounded(Fields.size())];
            const QString value = QStringLiteral("%1%2 %3").arg(side.name).arg(++order).arg(field);
            setField(mine, field, value);
            const std::optional<TaskRecord> before = side.store->find(copy.uid);
            const BasedWrite written = side.store->update(mine, copy.component);
            live.insert(value, field);
            if (written.copy)
                continue;
            // Knowingly: only the value the planner's copy showed.
            overwritten(copy, written.stored, {field});
            side.steps.push_back({copy.uid, field, before ? std::vector{*before} : std::vector<TaskRecord>{}, {written.stored}});
        } else if (action < 55 && !side.shown.empty()) {
            const QString uid = side.shown[random.bounded(int(side.shown.size()))].uid;
            const std::optional<TaskRecord> stored = side.store->find(uid);
            if (!stored)
                continue;
            side.store->remove(uid);
            overwritten(stored, std::nullopt, Fields);
            side.steps.push_back({uid, {}, {*stored}, {}});
        } else if (action < 65 && !side.steps.empty()) {
            // An undo takes its step off what is stored now.
            const Side::Step last = side.steps.back();
            side.steps.pop_back();
            side.store->restore({last.uid}, last.before, last.after);
            if (!last.field.isEmpty())
                overwritten(last.after.front(), side.store->find(last.uid), {last.field});
        } else if (action < 90) {
            sync(side);
        } else {
            side.shown = side.store->all();
        }
    }

    faultPercent = 0;
    for (int round = 0; round < 3; ++round)
        for (Side& side : sides)
            sync(side);
    QCOMPARE(waitingSyncChanges(sides[0].store->path()), 0);
    QCOMPARE(waitingSyncChanges(sides[1].store->path()), 0);
    for (auto edit = live.cbegin(); edit != live.cend(); ++edit) {
        for (const Side& side : sides) {
            bool found = false;
            for (const TaskRecord& task : side.store->all())
                found = found || fieldOf(task, edit.value()) == edit.key();
            QVERIFY2(found, qPrintable(QStringLiteral("%1 lost the edit \"%2\"").arg(side.name, edit.key())));
        }
    }
    QCOMPARE(uidsOf(sides[0].store->all()), uidsOf(sides[1].store->all()));
}

TOLMECA_STORE_TEST_MAIN(TestTwoWriters)
#include "tst_twowriters.moc"
