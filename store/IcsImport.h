#pragma once

#include "TaskMapping.h"
#include "TaskRecord.h"

#include <QByteArray>
#include <QStringList>
#include <utility>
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
    // Of the added and replaced, the events (their summaries, else UIDs)
    // whose repeat rule could not be read.
    QStringList unreadableRules;
    Mends mended; // of the added and replaced, how many events needed each kind of mending
    bool bareCarriageReturns = false; // the file's lines ended with a bare CR
};

struct ImportedEvent
{
    EventFacts facts;
    // The pieces of the file that make its stored text, as offsets into the
    // batch's text: the zones its times name, the event and its overrides.
    std::vector<std::pair<qsizetype, qsizetype>> pieces;
    // The text to store instead, where the reading changed what the text
    // means rather than only how it is read.
    QByteArray mended;
    QString words; // what a search finds it by (see TaskSearch)
};

struct ImportBatch
{
    QByteArray text; // the file's UTF-8 text
    std::vector<ImportedEvent> events;
    int todos = 0;
    int journals = 0;
    bool bareCarriageReturns = false;

    // The UTF-8 text to store for an event: a VCALENDAR holding its pieces
    // as the file wrote them. Made only when written, so that the texts of a
    // large file do not all take memory at once.
    QByteArray storedText(const ImportedEvent& event) const;
};

// Reads every event of an iCalendar text, or refuses the whole text with a
// StoreError naming the problem and, where there is one, its line.
ImportBatch readImport(const QByteArray& bytes);

// Whether `incoming` supersedes `stored` of the same UID: a higher SEQUENCE,
// or the same SEQUENCE and a later LAST-MODIFIED.
bool isNewer(const EventFacts& incoming, const TaskRecord& stored);

} // namespace tolmeca
