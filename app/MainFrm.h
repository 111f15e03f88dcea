#pragma once

#include "PlannerComp.h"
#include "WeekSheet.h"

#include <QMainWindow>
#include <memory>
#include <array>

class QLabel;
class QSettings;

namespace Ui {
class TMainForm;
}

namespace tolmeca {

class TCalendar;
class TCalendarsPanel;
class TFindBar;
class TPasswordVault;
class TSheetPrinting;
class TSyncController;
class TSystemZoneWatch;
class TUndoHistory;

// The main window: a daily and a weekly planner on two pages, a status bar
// that describes the selected task and the menus.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The status bar's panels; panel 1 shows the selected task.
    QLabel* StatusPanel(int index) const { return m_panels[static_cast<size_t>(index)]; }

    // Both planners show the calendar's tasks and keep their changes there;
    // without one, tasks live in memory only. A window not yet shown gets
    // the tasks of the day the daily planner shows, the page it opens on, at
    // once, and the days around it and the weekly planner's once it is
    // painted (FirstPainted), so that nothing the first frame does not show
    // holds it back.
    void AttachCalendar(TCalendar* calendar);
    // Both planners take the options kept there, and keep new ones there.
    void AttachSettings(QSettings* settings);
    // Syncs the calendar with the account kept in the settings; the status
    // bar shows how the last sync went. Needs the calendar and the settings.
    void AttachSync(tolmeca::TSyncController* sync, tolmeca::TPasswordVault* vault);
    QLabel* SyncPanel() const { return m_syncPanel; }
    TFindBar* FindBar();
    // The dock of the calendars. Shown as the settings keep it; at first
    // only when the calendar file holds more than one calendar, so that a
    // file of one looks as it always did.
    TCalendarsPanel* CalendarsPanel() const { return m_calendarsPanel; }

    // Brings the window up with the stored task selected: on the page shown
    // when that page can show its day, else on the daily planner.
    void ShowTask(const QString& uid, const QDateTime& start = {});

    void Close1Click();
    void ToolButton1Click();
    void Options1Click();
    void ImportICalendar1Click();
    void ExportICalendar1Click();
    // Print the day or the week of the page shown, or write it as PDF.
    void Print1Click();
    void PrintPreview1Click();
    void ExportPdf1Click();
    void SyncNow1Click();
    void CalendarAccount1Click();
    void Undo1Click();
    void Redo1Click();
    void Find1Click();

    // The work of the two menu commands once the file is chosen; the import
    // report or the error goes to the user.
    void ImportCalendarFile(const QString& fileName);
    void ExportCalendarFile(const QString& fileName, bool shownWeekOnly);
    // The work of Export PDF once the file is chosen: the day or week of the
    // page shown, as chosen, to the file, which an error leaves as it was.
    void ExportPdfFile(const QString& fileName, const TSheetChoice& choice);

    std::unique_ptr<TTaskObject> DoCreateTask(QObject* aSender);
    void DoSelectTask(QObject* aSender, TTaskObject* aTask);
    void DoUnselectTask(QObject* aSender, TTaskObject* aTask);
    void DoUpdatePlanner(QObject* aSender, TUpdatePlannerMode aMode);
    // New options for both planners, kept and shown, from the options dialog
    // or from a planner itself.
    void ApplyOptions(const TPlannerOptions& options);
    bool DoMoveTask(QObject* aSender, TTaskObject* aTask, TDateTime NewStart, TDateTime NewFinish, bool Copy);
    bool DoMoveTaskAllDay(QObject* aSender, TTaskObject* aTask, TDateTime NewStart, TDateTime NewFinish, bool AllDay,
                          bool Copy);

    // The calendar's undo history; none without a calendar.
    TUndoHistory* History() const { return m_history; }
    // What shows the tasks anew when the system's zone changes; none without a calendar.
    TSystemZoneWatch* ZoneWatch() const { return m_zoneWatch; }

signals:
    // Comes once, right after the window's first frame is painted: what the
    // window does not show at once starts here. A window that shows without
    // being painted (on another desktop) gets it a little later all the same.
    void FirstPainted();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::TMainForm> m_ui;
    void BindPlanner(TPlanner* planner);
    bool SelectTaskIn(TPlanner* planner, const QString& uid, TDateTime start);
    TPlanner* ShownPlanner() const;
    void ShowSelectedTask();
    void PlaceCalendarsPanel();

    std::array<QLabel*, 3> m_panels{};
    TCalendar* m_calendar = nullptr;
    TUndoHistory* m_history = nullptr;
    TSystemZoneWatch* m_zoneWatch = nullptr;
    std::unique_ptr<TSheetPrinting> m_printing;
    QSettings* m_settings = nullptr;
    tolmeca::TSyncController* m_sync = nullptr;
    tolmeca::TPasswordVault* m_vault = nullptr;
    QLabel* m_syncPanel = nullptr;
    TFindBar* m_findBar = nullptr;
    TCalendarsPanel* m_calendarsPanel = nullptr;
    bool m_placingPanel = false;
    QSize m_outerSize;
    bool m_placed = false;
    bool m_painted = false;
};

} // namespace tolmeca
