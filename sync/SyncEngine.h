#pragma once

#include "CalDavDiscovery.h"
#include "SyncAccount.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace tolmeca {

struct SyncReport
{
    QString calendarName;
    int received = 0;     // tasks the server sent that were new or changed
    int sent = 0;         // tasks sent to the server, new or changed
    int removedHere = 0;  // removed here because the server no longer has them
    int removedThere = 0; // removals sent to the server
    int conflicts = 0;    // local changes kept as conflicted copies
    int merged = 0;       // changed both here and there, each in other properties: both kept
    int unreadable = 0;   // server items that are no events: to-dos, journal entries
    QStringList unusable; // server items whose event cannot be used, as "name: why"; left on the server
    QStringList notReceived; // server items that could not be fetched, as "name: why"; asked for again next time
    QStringList notSent;     // changes the server did not take, as "task: why"; sent again next time
    int waiting = 0;         // changes still to send
};

// Syncs a calendar file two ways with one calendar collection on a CalDAV
// server. The first sync of an account fetches everything the server holds
// and sends every local task; later ones ask for what changed since the last
// (sync-collection, or the collection's ctag and the items' etags on servers
// without it) and send what changed here. Each step is stored as it is done,
// so a sync that stops halfway, however it stops, loses nothing and the next
// one goes on from there.
class SyncEngine
{
public:
    // The calendar must be open in a CalendarStore (of any thread) first.
    SyncEngine(const QString& calendarPath, const SyncAccount& account, const SyncLimits& limits = {});

    // Throws SyncError, or StoreError when the calendar file refuses.
    SyncReport run();
    // Called in the sync's thread once what the server had is stored, with
    // how many tasks here that changed, before the local changes go out.
    void setPulledHandler(std::function<void(int changed)> handler) { m_pulled = std::move(handler); }
    // From any thread: the running sync stops at its next step with a
    // SyncError of kind Cancelled.
    void cancel() { m_cancelled = true; }

    // Asks the server for the account's calendar without touching any file.
    static CalendarCollection testConnection(const SyncAccount& account, const SyncLimits& limits = {});

private:
    QString m_path;
    SyncAccount m_account;
    SyncLimits m_limits;
    std::atomic_bool m_cancelled = false;
    std::function<void(int)> m_pulled;
};

// How many changes of the calendar wait for the next sync.
int waitingSyncChanges(const QString& calendarPath);

} // namespace tolmeca
