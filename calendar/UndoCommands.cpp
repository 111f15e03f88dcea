#include "UndoCommands.h"

#include <QAction>
#include <QUndoCommand>

namespace tolmeca {

namespace {

// A step of the history. Its undo and redo do nothing themselves: the
// history has written the change before it moves the stack.
class TCalendarStep : public QUndoCommand
{
public:
    explicit TCalendarStep(TCalendarChange change) : QUndoCommand(change.Text), Change(std::move(change)) {}

    void undo() override {}
    void redo() override {}

    const TCalendarChange Change;
};

} // namespace

TUndoHistory::TUndoHistory(TCalendar& calendar, QAction* undoAction, QAction* redoAction, QObject* parent)
    : QObject(parent), m_calendar(calendar), m_undoAction(undoAction), m_redoAction(redoAction)
{
    m_calendar.OnChange = [this](const TCalendarChange& change) { Record(change); };
    connect(&m_stack, &QUndoStack::indexChanged, this, &TUndoHistory::UpdateActions);
    UpdateActions();
}

TUndoHistory::~TUndoHistory()
{
    // The window's actions may have gone before the history, which empties
    // the stack as it goes.
    disconnect(&m_stack, nullptr, this, nullptr);
    m_calendar.OnChange = nullptr;
}

void TUndoHistory::Record(const TCalendarChange& change)
{
    m_stack.push(new TCalendarStep(change));
}

void TUndoHistory::Undo()
{
    if (!m_stack.canUndo())
        return;
    const auto* step = static_cast<const TCalendarStep*>(m_stack.command(m_stack.index() - 1));
    m_calendar.Restore(step->Change.Uids, step->Change.Before, step->Change.After);
    m_stack.undo();
}

void TUndoHistory::Redo()
{
    if (!m_stack.canRedo())
        return;
    const auto* step = static_cast<const TCalendarStep*>(m_stack.command(m_stack.index()));
    m_calendar.Restore(step->Change.Uids, step->Change.After, step->Change.Before);
    m_stack.redo();
}

void TUndoHistory::UpdateActions()
{
    // A step's name is the user's text: an '&' in it is no mnemonic.
    auto name = [](const QString& verb, bool can, QString step) {
        return can ? verb + QLatin1Char(' ') + step.replace(QLatin1Char('&'), QStringLiteral("&&")) : verb;
    };
    m_undoAction->setEnabled(m_stack.canUndo());
    m_undoAction->setText(name(QStringLiteral("&Undo"), m_stack.canUndo(), m_stack.undoText()));
    m_redoAction->setEnabled(m_stack.canRedo());
    m_redoAction->setText(name(QStringLiteral("&Redo"), m_stack.canRedo(), m_stack.redoText()));
}

} // namespace tolmeca
