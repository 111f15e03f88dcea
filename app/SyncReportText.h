#pragma once

#include "SyncEngine.h"

#include <QString>
#include <QTime>

namespace tolmeca {

// What a sync did, in one sentence: "Synced with Work: 2 received, 1 sent,
// 1 conflict kept as a copy." Counts that are zero are left out.
// What did not get through follows on lines of its own.
QString SyncReportText(const SyncReport& report);

// The status bar's words for a sync that ended at `time`: "Synced 10:42",
// then what the user should know, such as changes that were not sent.
QString SyncStatusText(const SyncReport& report, const QTime& time);

// Whether anything the sync should have done was left for the next one.
bool SyncLeftWork(const SyncReport& report);

} // namespace tolmeca
