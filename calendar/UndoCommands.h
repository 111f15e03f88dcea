#pragma once

#include "Calendar.h"

#include <QObject>
#include <QUndoStack>

class QAction;

namespace tolmeca {

// The undo history of the calendar: every change stored through it is one
// step, named after what it did ("Move 'Standup'"). An undo or a redo is a
// stored change of its own. The stack keeps the steps and the place in the
// history; the write happens before the stack moves, so that a write that
// fails leaves the history where it was and its error never passes through Qt.
class TUndoHistory : public QObject
{
public:
    // Drives the two actions: their texts name the steps, and they are
    // enabled only when there is a step to take.
    TUndoHistory(TCalendar& calendar, QAction* undoAction, QAction* redoAction, QObject* parent);
    ~TUndoHistory() override;

    const QUndoStack& Stack() const { return m_stack; }
    void Undo();
    void Redo();

private:
    void Record(const TCalendarChange& change);
    void UpdateActions();

    TCalendar& m_calendar;
    QAction* m_undoAction;
    QAction* m_redoAction;
    QUndoStack m_stack;
};

} // namespace tolmeca
