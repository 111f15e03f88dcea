#pragma once

#include "PlannerOptions.h"
#include "StringGrid.h"
#include "TaskItems.h"
#include "TaskObject.h"
#include "WeekNumber.h"

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QToolButton;

namespace tolmeca {

class TAllDayStrip;
class TPlannerAccessible;
class TPlannerDrag;
class TPointControl;

enum TPlannerType { ptDaily = 0, ptWeekly = 1 };

// The reason for a layout update.
enum TUpdatePlannerMode { umPrior = 0, umNext = 1, umInit = 2, umRefresh = 3, umResize = 4 };

struct TCellCoord
{
    int Col = -1;
    int Row = 0;
};

using TOnUpdateEvent = std::function<void(QObject* aSender, TUpdatePlannerMode aMode)>;
using TOnCreateTaskEvent = std::function<std::unique_ptr<TTaskObject>(QObject* aSender)>;
using TOnSelectTaskEvent = std::function<void(QObject* aSender, TTaskObject* aTask)>;
using TOnUnselectTaskEvent = std::function<void(QObject* aSender, TTaskObject* aTask)>;
// Asked when the user changes the options at the planner itself (Ctrl with
// the wheel changes the scale); the handler gives them to the planner.
using TOnChangeOptionsEvent = std::function<void(QObject* aSender, const TPlannerOptions& aOptions)>;
// Asked before a task is moved, resized or copied to other times by hand.
// The handler makes the change itself (for a copy: keeps a new task) and
// returns whether it did; false refuses and leaves everything as it was.
using TOnMoveTaskEvent = std::function<bool(QObject* aSender, TTaskObject* aTask, TDateTime NewStart,
                                            TDateTime NewFinish, bool Copy)>;
// Asked instead when a drag takes a task from the all-day strip to the slots
// or back: AllDay says which it becomes. Without this handler such a drag is
// refused whenever OnMoveTask is set, since that handler would not know.
using TOnMoveTaskAllDayEvent = std::function<bool(QObject* aSender, TTaskObject* aTask, TDateTime NewStart,
                                                  TDateTime NewFinish, bool AllDay, bool Copy)>;

// A grid that shows one day (ptDaily) or a run of weekdays (ptWeekly) as rows
// of time slots, with the tasks of an application laid over it as boxes.
//
// Row 0 holds the day headers, column 0 the hours and column 1 the minutes;
// every other cell is a slot of one day. Dragging over slots and choosing
// "New task..." from the context menu asks OnCreateTask for a task.
class TPlanner : public TStringGrid
{
    Q_OBJECT
    Q_PROPERTY(int PlannerType READ PlannerTypeValue WRITE SetPlannerTypeValue)
    Q_PROPERTY(bool ShowWeekNumbers READ ShowWeekNumbers WRITE SetShowWeekNumbers)
    Q_PROPERTY(bool ShowAllDayStrip READ ShowAllDayStrip WRITE SetShowAllDayStrip)
public:
    explicit TPlanner(QWidget* parent = nullptr);
    ~TPlanner() override;

    TPlannerType PlannerType() const { return m_plannerType; }
    // Lays the grid out anew for the view, even when it is unchanged.
    void SetPlannerType(TPlannerType value);
    const TPlannerOptions& PlannerOptions() const { return m_plannerOptions; }
    // Refuses options the grid cannot show and then changes nothing.
    void SetOptions(const TPlannerOptions& options);
    TDateTime ViewDate() const { return m_viewDate; }
    void SetDate(TDateTime date);
    // The weekly planner's header corner names the week shown, numbered as
    // WeekNumber does for the options' first weekday; off unless set. The
    // label shortens to what fits beside the step button ("Week 51", "W51",
    // "51") and its tooltip says it in full.
    bool ShowWeekNumbers() const { return m_showWeekNumbers; }
    void SetShowWeekNumbers(bool value);
    // "Week 51" while the corner shows it, else empty.
    QString WeekNumberName() const;
    // Tasks of whole days (TTaskObject::AllDay) stand as bars in a strip
    // under the day headers; on unless set off, when they are boxes in the
    // slots like any other task. The strip takes no room while no shown day
    // has such a task.
    bool ShowAllDayStrip() const { return m_showAllDayStrip; }
    void SetShowAllDayStrip(bool value);
    // Whether the strip shows the task rather than the slots.
    // A planner never loaded has no strip and shows them as boxes.
    bool InStrip(const TTaskObject& task) const { return m_showAllDayStrip && task.AllDay && m_strip; }
    // None before the planner is loaded.
    TAllDayStrip* Strip() const { return m_strip; }
    int StripHeight() const { return m_stripHeight; }
    // The header row takes the strip's height under its text.
    void SetStripHeight(int height);
    // Where the first shown slot row begins, under the header row and the strip.
    int SlotsTop() const;
    // The strip in client pixels; empty while it takes no room.
    QRect StripRect() const;

    TTaskItems& Items() { return *m_items; }
    // Hidden widgets off the client area, where task boxes far out of sight
    // wait to be shown again, costing nothing on a scroll, and freed ones wait
    // to be deleted.
    QWidget* BoxesOffView() const { return m_boxesOffView; }
    QWidget* FreedBoxes() const { return m_freedBoxes; }
    QToolButton* PrevButton() const { return m_prevButton; }
    QToolButton* NextButton() const { return m_nextButton; }

    // Not owned: the record belongs to Items.
    TTaskItem* SelectedItem = nullptr;

    virtual std::unique_ptr<TTaskObject> CreateTask();
    virtual void UpdatePlanner(TUpdatePlannerMode aMode);
    virtual void SelectTask(TTaskObject* aTask);
    virtual void UnselectTask(TTaskObject* aTask);
    // Gives a task new times, or keeps a copy of it at those times, through
    // OnMoveTask. Without a handler the times change (a copy is a new task
    // from OnCreateTask, kept without asking it). Returns whether it changed.
    bool MoveTask(TTaskItem& item, TDateTime newStart, TDateTime newFinish, bool copy);
    // The same into the strip (allDay) or into the slots: when that changes
    // where the task stands, through OnMoveTaskAllDay.
    bool MoveTask(TTaskItem& item, TDateTime newStart, TDateTime newFinish, bool copy, bool allDay);

    // Selects a task as a press on one of its boxes does, and scrolls its
    // start into sight.
    void SelectItem(TTaskItem* item);
    // The task's Update ("Update..."); when it agrees, the task gets new
    // boxes and, while selected, goes to OnSelectTask again, so that what
    // shows the selected task shows its new details.
    void EditTask(TTaskItem& item);
    // The tasks of the shown days, by start and then finish.
    std::vector<TTaskItem*> ShownItemsInTimeOrder() const;

    // What a screen reader says of a slot ("Tuesday 16 December, 9:15 to
    // 9:30, working hours") and of a task's times ("9:00 to 10:30").
    QString SlotName(int col, int row) const;
    QString TaskTimesText(const TTaskObject& task) const;
    // The part of a box or bar in sight, in client pixels.
    QRect ShownBoxRect(const TPointControl* box) const;
    // Every new task box gets the planner's tooltip and drag handling: the
    // box hands its mouse and tooltip events here first, and they go no
    // further when this returns true. (An event filter on every box would
    // see each of its moves and paints too.)
    void WatchBox(TPointControl* box);
    bool BoxEvent(TPointControl* box, QEvent* event);

    // Moving and resizing tasks with the mouse.
    tolmeca::TPlannerDrag& Drag() const { return *m_drag; }

    // Cell mapping: a slot row's time and a day column's date are read back
    // from the label and header texts.
    TDateTime RowTime(int row) const;
    TDateTime ColDate(int col) const;
    TDateTime CellDateTime(int col, int row) const;
    // The column is -1 when the date is not shown; the row is never limited.
    TCellCoord TimeToCell(TDateTime dateTime) const;
    // The header row's two label cells, with the line between them, in
    // client pixels.
    QRect HeaderCorner() const;

    void Loaded() override;

    TOnUpdateEvent OnUpdatePlanner;
    TOnCreateTaskEvent OnCreateTask;
    TOnSelectTaskEvent OnSelectTask;
    TOnUnselectTaskEvent OnUnselectTask;
    TOnMoveTaskEvent OnMoveTask;
    TOnMoveTaskAllDayEvent OnMoveTaskAllDay;
    TOnChangeOptionsEvent OnChangeOptions;

    // The time the now line shows, the system's unless set.
    std::function<TDateTime()> Clock;
    TDateTime Now() const;
    // Where the now line stands in today's column; empty when today or its
    // time is not in sight.
    QRect NowLineRect() const;
    // Moves the now line to the clock's time; runs every minute by itself.
    void UpdateNowLine();
    // Brings the working hours' start, or the present time when later and
    // today is shown, near the top.
    void ScrollToWorkingHours();

protected:
    void UpdateDaily(TUpdatePlannerMode aMode);
    void UpdateWeekly(TUpdatePlannerMode aMode);
    void FillTimeLabels();
    void FillDayHeaders();

    void Paint() override;
    void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void TopLeftChanged() override;
    void SetBounds() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void SelectionChanged() override;
    bool viewportEvent(QEvent* event) override;

private:
    bool PlannerKey(QKeyEvent* event);
    void PaintNowLine();
    // The week the corner names; none while it names none.
    std::optional<TWeekNumber> ShownWeek() const;
    void PaintWeekNumber();
    // Tells assistive technology which task is selected now.
    void TaskSelectionChanged();
    // Tells assistive technology that the slot or the task the keys act on
    // has the focus.
    void AnnounceFocus();
    bool StepTask(bool next);
    // The arrows on a task of the strip: to the bars above, below and beside
    // it, and down out of the strip onto the slots.
    bool StripKey(int key);
    // Up from the first slot row: onto the strip's task of the current day.
    bool EnterStrip();
    void PlaceStrip();
    // The boxes after a move or copy through MoveTask.
    void AfterMove(TTaskItem& item, bool copy);
    // A selected task holds the keys' place: the slots keep no selection of
    // their own, only the current cell on the task's first slot, from which
    // the keys that act on slots go on.
    void PlaceCurrentCellOnTask(const TTaskItem& item);
    struct TAxisPaintInfo;
    struct TGridPaintInfo;

    int PlannerTypeValue() const { return m_plannerType; }
    void SetPlannerTypeValue(int value) { SetPlannerType(static_cast<TPlannerType>(value)); }

    // Clears the boxes, changes the view and lays it out through
    // UpdatePlanner; when that fails the view is put back as it was.
    void ChangeView(TUpdatePlannerMode aMode, const std::function<void()>& change);
    // Lays the grid out for the present view without raising OnUpdatePlanner.
    void Relayout(TUpdatePlannerMode aMode);
    void PlaceNextButton();
    // Puts the view's top row and the selected slots on the times they showed
    // at another scale.
    void KeepTimesAcrossScale(int oldScale, int topRow, const TGridRect& anchorAndCurrent);
    QString DayHeader(TDateTime date) const;
    void SetupGrid(int colCount);
    void FitDailyColumn();
    void FitWeeklyColumns();

    void DoPrevClick();
    void DoNextClick();
    void DoPopup();
    void DoMenuClick(int tag);

    void DrawPlannerCell(int col, int row, TGridDrawState state, const QRect& rect);
    // A row's time for the cell drawing; a row whose labels do not parse
    // counts as outside the working hours.
    TDateTime PaintRowTime(int row) const;

    void MeasureGrid(TGridPaintInfo& info) const;
    void MeasureAxis(TAxisPaintInfo& axis, bool isColumnAxis) const;
    void PaintCellBlock(int firstCol, int firstRow, int startX, int startY, int stopX, int stopY,
                        const QColor& fill, TGridDrawState baseState, const TGridRect& selection);
    void PaintGridLines(const TGridPaintInfo& info, bool horzOn, bool vertOn, int startCol, int startRow,
                        int x1, int y1, int x2, int y2, const QColor& onColor, const QColor& offColor);
    void PaintAxisLines(const TAxisPaintInfo& axis, bool vertical, int startCell, int majorStart,
                        int majorEnd, int minorStart, int minorEnd, const QColor& color);
    QRect CellRangeToRect(const TGridRect& range, bool includeLine) const;
    bool AxisRangeToPixels(const TAxisPaintInfo& axis, int lo, int hi, int& start, int& end,
                           bool includeLine) const;
    int AxisCellStart(const TAxisPaintInfo& axis, int index) const;

    TPlannerType m_plannerType = ptDaily;
    TPlannerOptions m_plannerOptions;
    std::unique_ptr<TTaskItems> m_items;
    bool m_layingOut = false;
    TDateTime m_viewDate = 0;
    QWidget* m_boxesOffView = nullptr;
    QWidget* m_freedBoxes = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    tolmeca::TPlannerDrag* m_drag = nullptr;
    // Whether anything has asked for the planner's accessible interface: the
    // accessibility events are made only once someone listens.
    bool m_accessibleAsked = false;
    QTimer* m_nowTimer = nullptr;
    QRect m_nowLine;
    bool m_showWeekNumbers = false;
    bool m_showAllDayStrip = true;
    TAllDayStrip* m_strip = nullptr;
    int m_stripHeight = 0;
    friend class tolmeca::TPlannerAccessible;
    // The times of the rows being painted, each parsed once per paint when
    // first needed; a negative entry is not parsed yet.
    int m_paintFirstRow = 0;
    std::vector<TDateTime>* m_paintRowTimes = nullptr;
};

} // namespace tolmeca
