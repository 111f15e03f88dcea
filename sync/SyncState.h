#pragma once

#include "TaskRecord.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tolmeca {

// The sync's side of the calendar file, on a connection of its own so that
// a sync may run in another thread than the planners' store. Each method
// that writes is one transaction; the tasks it writes are recorded as
// changes by the file itself, and the ones the server sent are taken off
// that list again in the same transaction.
class SyncState
{
public:
    // The calendar must have been opened by a CalendarStore before, which
    // brings its layout up to date. Throws StoreError.
    explicit SyncState(const QString& calendarPath);
    ~SyncState();
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;

    struct Item
    {
        QString uid;
        QString href; // the path on the server, as the server wrote it
        QString etag;
    };
    struct Change
    {
        qint64 version = 0; // a later change of the same task raises it
        QString uid;
    };

    QString value(const QString& name) const;
    void setValues(const std::vector<std::pair<QString, QString>>& values);
    // Forgets everything about the last server and makes every task a change
    // to send to the next one.
    void startOver(const std::vector<std::pair<QString, QString>>& values);

    std::optional<Item> itemAt(const QString& href) const;
    std::optional<Item> itemOf(const QString& uid) const;
    std::vector<Item> items() const;
    std::vector<Change> changes() const;
    int changeCount() const;
    std::optional<QString> taskText(const QString& uid) const;

    enum class Taken { Replaced, Merged, Conflicted, Kept };
    // Stores the server's version of a task in place of the local one. When
    // the local one changed too, the two changes are merged against the
    // version both last agreed on (and the merge goes to the server next);
    // where they clash, or that version is not known, the local one is kept
    // as a new task whose description ends in "(conflicted copy)". The
    // agreed version itself, met again, leaves a local change (Kept).
    Taken takeServerVersion(const QString& href, const QString& etag, const TaskRecord& server);
    // The server no longer has `href`. Removes its task here, unless the
    // task changed here since, which then goes to the server as a new one.
    // Returns whether a task was removed.
    bool takeServerRemoval(const QString& href);
    // The change reached the server, which now holds the task at href: as
    // sent, or as `server` when the server said it stored another version
    // (which then replaces the local one unless the task changed here since).
    // `sent` is the text that was sent.
    void markSent(const Change& change, const QString& href, const QString& etag, const QString& sent,
                  const TaskRecord* server = nullptr);
    // The task's removal reached the server.
    void markRemovedThere(const Change& change);
    // The server lost the task; it is sent as a new one.
    void forget(const QString& uid);
    void dropChange(const Change& change);

private:
    template <typename Body>
    void write(Body&& body);

    QString m_connection;
};

} // namespace tolmeca
