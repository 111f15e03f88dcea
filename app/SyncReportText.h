#pragma once

#include "SyncEngine.h"

#include <QString>

namespace tolmeca {

// What a sync did, in one sentence: "Synced with Work: 2 received, 1 sent,
// 1 conflict kept as a copy." Counts that are zero are left out.
QString SyncReportText(const SyncReport& report);

} // namespace tolmeca
