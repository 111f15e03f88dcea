#pragma once

#include "TaskMapping.h"
#include "TaskRecord.h"

#include <QByteArray>
#include <vector>

namespace tolmeca {

// Larger calendars than this are not exported by any planner a person keeps;
// anything bigger is refused before it is read.
constexpr qint64 MaxImportBytes = 16 * 1024 * 1024;

struct ImportReport
{
    int added = 0;           // new UIDs
    int replaced = 0;        // stored ones replaced by a newer version
    int notNewer = 0;        // stored ones kept, the file's version not being newer
    int todosSkipped = 0;    // VTODO components, which are not tasks in the planner's sense
    int journalsSkipped = 0; // VJOURNAL components
    int recurring = 0;       // of the added and replaced, those with RRULE, RDATE or EXDATE
};

struct ImportedEvent
{
    EventFacts facts;
    QString component; // ready to store
};

struct ImportBatch
{
    std::vector<ImportedEvent> events;
    int todos = 0;
    int journals = 0;
};

// Reads every event of an iCalendar text, or refuses the whole text with a
// StoreError naming the problem and, where there is one, its line. Each
// event's stored text holds its lines as the file wrote them.
ImportBatch readImport(const QByteArray& bytes);

// Whether `incoming` supersedes `stored` of the same UID: a higher SEQUENCE,
// or the same SEQUENCE and a later LAST-MODIFIED.
bool isNewer(const EventFacts& incoming, const TaskRecord& stored);

} // namespace tolmeca
