#include "Planner.h"

#include "AllDayStrip.h"
#include "Application.h"
#include "Colors.h"
#include "Exceptions.h"
#include "LoadBitmap.h"
#include "PlannerAccessible.h"
#include "PlannerDrag.h"
#include "PointControl.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

// The step glyphs live in this library; a program that links it statically
// must register them before their first use.
static void LoadPlannerResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(planner);
        return true;
    }();
    (void)loaded;
}

namespace tolmeca {

namespace {

constexpr int StepButtonSize = 13;

QToolButton* MakeStepButton(QWidget* parent, const QString& glyph)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(LoadGlyph(glyph)));
    button->setIconSize(QSize(10, 10));
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(StepButtonSize, StepButtonSize);
    button->show();
    return button;
}

} // namespace

TPlanner::TPlanner(QWidget* parent)
    : TStringGrid(parent),
      m_items(std::make_unique<TTaskItems>(this)),
      m_viewDate(Date())
{
    m_plannerOptions = DefaultPlannerOptions();
    SetColor(clSilver);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_boxesOffView = new QWidget(this);
    m_boxesOffView->hide();
    m_freedBoxes = new QWidget(this);
    m_freedBoxes->hide();
    m_drag = new tolmeca::TPlannerDrag(this);
    tolmeca::InstallPlannerAccessibility();
    m_nowTimer = new QTimer(this);
    m_nowTimer->setSingleShot(true);
    connect(m_nowTimer, &QTimer::timeout, this, [this] { HandleErrorsLater([this] { UpdateNowLine(); }); });
    m_nowTimer->start(0);
}

TPlanner::~TPlanner()
{
    // An owner frees its children from its own destructor, after the rest of
    // it has gone: its handlers must not run then. Qt takes each child off its
    // parent's list just before deleting it, which tells this teardown apart
    // from a planner freed by itself.
    if (parent() && !parent()->children().contains(this))
        SetDestroying(true);
    // The tasks go while the planner is still whole, so that a handler of
    // OnUnselectTask may still use it.
    try {
        m_items->Clear();
    } catch (...) {
        // A handler that fails while the planner goes must not stop it going.
        if (qApp)
            ShowErrorLater(ErrorMessage(std::current_exception()));
        SelectedItem = nullptr;
    }
    m_items.reset();
    SetDestroying(true);
}

void TPlanner::Loaded()
{
    TStringGrid::Loaded();
    if (Designing())
        return;
    LoadPlannerResources();
    auto* menu = new QMenu(this);
    SetPopupMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TPlanner::DoPopup);
    m_prevButton = MakeStepButton(FixedRowsArea(), QStringLiteral("PREVBUTTON"));
    connect(m_prevButton, &QToolButton::clicked, this, [this] { HandleErrors([this] { DoPrevClick(); }); });
    m_nextButton = MakeStepButton(FixedRowsArea(), QStringLiteral("NEXTBUTTON"));
    PlaceNextButton();
    m_strip = new TAllDayStrip(this);
    // Tasks of whole days kept before this move from the slots to the strip.
    m_items->ClearPoints();
    m_items->TasksChanged();
    connect(m_nextButton, &QToolButton::clicked, this, [this] { HandleErrors([this] { DoNextClick(); }); });
}

void TPlanner::SetBounds()
{
    if (!HandleAllocated() || !m_items)
        return;
    try {
        UpdatePlanner(umResize);
    } catch (...) {
        // The size has changed all the same: fit the columns to it.
        Relayout(umResize);
        PlaceNextButton();
        throw;
    }
    PlaceNextButton();
}

void TPlanner::PlaceNextButton()
{
    if (m_nextButton)
        m_nextButton->move(ClientWidth() - m_nextButton->width(), 0);
}

void TPlanner::TopLeftChanged()
{
    const bool arrange = m_items && !m_layingOut;
    try {
        TStringGrid::TopLeftChanged();
    } catch (...) {
        if (arrange)
            m_items->Arrange();
        throw;
    }
    if (arrange)
        m_items->Arrange();
}

void TPlanner::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TStringGrid::MouseDown(button, shift, x, y);
    if (!SelectedItem)
        return;
    UnselectTask(SelectedItem->Task.get());
    // The handler may have deleted the task through the planner.
    if (SelectedItem) {
        InvalidateTaskItem(*SelectedItem);
        SelectedItem = nullptr;
    }
}

void TPlanner::ChangeView(TUpdatePlannerMode aMode, const std::function<void()>& change)
{
    const TPlannerType plannerType = m_plannerType;
    const TPlannerOptions options = m_plannerOptions;
    const TDateTime viewDate = m_viewDate;
    change();
    m_items->ClearPoints();
    try {
        UpdatePlanner(aMode);
    } catch (...) {
        // Back to the view as it was, boxes and all, without the event that
        // failed.
        m_plannerType = plannerType;
        m_plannerOptions = options;
        m_viewDate = viewDate;
        m_items->ClearPoints();
        Relayout(umInit);
        throw;
    }
}

void TPlanner::SetPlannerType(TPlannerType value)
{
    ChangeView(umInit, [&] { m_plannerType = value; });
}

void TPlanner::SetDate(TDateTime date)
{
    ChangeView(umRefresh, [&] {
        m_viewDate = date;
        if (m_plannerType == ptWeekly)
            m_viewDate = WeekStartDate(date, m_plannerOptions.WeekStart);
    });
}

void TPlanner::SetOptions(const TPlannerOptions& options)
{
    CheckPlannerOptions(options);
    const int oldScale = m_plannerOptions.Scale;
    const int topRow = TopRow();
    const TGridRect anchorAndCurrent{AnchorCol(), AnchorRow(), Col(), Row()};
    ChangeView(umRefresh, [&] { m_plannerOptions = options; });
    if (options.Scale != oldScale)
        KeepTimesAcrossScale(oldScale, topRow, anchorAndCurrent);
    Invalidate();
}

void TPlanner::KeepTimesAcrossScale(int oldScale, int topRow, const TGridRect& anchorAndCurrent)
{
    const int fixedRows = FixedRows();
    const int scale = m_plannerOptions.Scale;
    // A slot row covers the minutes from its start to the next row's start.
    auto startRow = [&](int row) { return (row - fixedRows) * oldScale / scale + fixedRows; };
    auto finishRow = [&](int row) { return ((row - fixedRows + 1) * oldScale - 1) / scale + fixedRows; };
    const bool anchorFirst = anchorAndCurrent.Top <= anchorAndCurrent.Bottom;
    const int anchorRow = anchorFirst ? startRow(anchorAndCurrent.Top) : finishRow(anchorAndCurrent.Top);
    const int row = anchorFirst ? finishRow(anchorAndCurrent.Bottom) : startRow(anchorAndCurrent.Bottom);
    Select(anchorAndCurrent.Left, anchorRow, anchorAndCurrent.Right, row);
    SetTopRow(startRow(topRow));
}

void TPlanner::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, a selected task's menu comes first: the keyboard has
    // no other way to reach it.
    if (event->reason() == QContextMenuEvent::Keyboard && SelectedItem) {
        for (TPointControl* box : SelectedItem->Points) {
            if (box->isVisible() && !box->rect().isEmpty()) {
                const QPoint pos = box->rect().center();
                QContextMenuEvent boxEvent(QContextMenuEvent::Keyboard, pos, box->mapToGlobal(pos));
                QCoreApplication::sendEvent(box, &boxEvent);
                event->accept();
                return;
            }
        }
    }
    TStringGrid::contextMenuEvent(event);
}

std::unique_ptr<TTaskObject> TPlanner::CreateTask()
{
    if (!OnCreateTask)
        throw Exception(QStringLiteral("The event \"OnCreateTask\" is not determined"));
    return OnCreateTask(this);
}

void TPlanner::SelectTask(TTaskObject* aTask)
{
    if (OnSelectTask)
        OnSelectTask(this, aTask);
    // The handler may have deleted the task through the planner.
    if (SelectedItem)
        PlaceCurrentCellOnTask(*SelectedItem);
    TaskSelectionChanged();
}

void TPlanner::UnselectTask(TTaskObject* aTask)
{
    if (OnUnselectTask && !Destroying())
        OnUnselectTask(this, aTask);
    // The current slot shows as selected again once no task is.
    viewport()->update();
}

void TPlanner::DoPrevClick()
{
    ChangeView(umPrior, [] {});
}

void TPlanner::DoNextClick()
{
    ChangeView(umNext, [] {});
}

void TPlanner::DoPopup()
{
    QMenu* menu = PopupMenu();
    menu->clear();
    QAction* action = menu->addAction(QStringLiteral("New task..."));
    action->setData(1);
    // Shown beside the entry: the key that does the same from the grid.
    action->setShortcut(QKeySequence(Qt::Key_Insert));
    connect(action, &QAction::triggered, this, [this] { HandleErrors([this] { DoMenuClick(1); }); });
}

void TPlanner::DoMenuClick(int tag)
{
    if (tag == 1)
        m_items->AddTask();
}

bool TPlanner::BoxEvent(TPointControl* box, QEvent* event)
{
    if (m_drag->eventFilter(box, event))
        return true;
    if (event->type() == QEvent::MouseButtonDblClick && box->Item
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // As every calendar opens a task: the first press has selected it.
        TTaskItem* item = box->Item;
        HandleErrors([&] {
            if (SelectedItem != item)
                SelectItem(item);
            if (SelectedItem == item)
                EditTask(*item);
        });
        return true;
    }
    if (event->type() == QEvent::ToolTip && box->Item && box->Item->Task) {
        QString hint;
        HandleErrorsLater([&] { hint = box->Item->Task->Hint(TaskTimesText(*box->Item->Task)); });
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, box);
        return true;
    }
    return false;
}

void TPlanner::WatchBox(TPointControl* box)
{
    m_drag->Watch(box);
}

} // namespace tolmeca
