/*
 * Runs the main window: it links the two planners to the calendar and carries out the menu
 * commands. The window is built without calendar, settings or sync; AttachCalendar, AttachSettings
 * and AttachSync bring them later, and the commands for files, finding, printing and syncing are
 * disabled until then. Planner events come in through the callbacks set by BindPlanner and go to
 * the calendar, or are settled on the planner while there is none. FirstPainted marks the first
 * frame and sets off the loading put off for it. m_panels[1] describes the selected task.
 */
#include "MainFrm.h"
#include "ui_MainFrm.h"

#include "Application.h"
#include "Calendar.h"
#include "CalendarsPanel.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "FindBar.h"
#include "FormScaling.h"
#include "KaObjects.h"
#include "ImportReportText.h"
#include "LoadBitmap.h"
#include "PasswordVault.h"
#include "PlannerSettings.h"
#include "SaveFileName.h"
#include "PrintCommands.h"
#include "SeriesScopeQuestion.h"
#include "AccountFrm.h"
#include "SyncController.h"
#include "SyncSettings.h"
#include "SystemZoneWatch.h"
#include "TaskOptFrm.h"
#include "TaskRecordMapping.h"
#include "TaskZone.h"
#include "UndoCommands.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QStatusBar>
#include <algorithm>
#include <memory>
#include <utility>

namespace tolmeca {

namespace {

// In unscaled pixels, like the sizes below that go through the form's scale. The constructor reads
// one width for each entry of m_panels, so a new panel needs a width here.
constexpr std::array<int, 3> PanelWidths = {50, 400, 50};
constexpr int StatusBarHeight = 19;
constexpr int SyncPanelWidth = 320;
constexpr int ToolBarHeight = 24;
constexpr QSize ToolButtonSize(23, 22);
constexpr int UnpaintedStartMs = 2000;
constexpr int CalendarsPanelWidth = 160;
const QString CalendarsPanelKey = QStringLiteral("window/calendarsPanel");

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TMainForm>())
{
    m_ui->setupUi(this);
    const TFormScale scale = ScaleForm(*this);
    // The form description gives the window's outer size, frame included.
    m_outerSize = size();
    for (size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(m_ui->StatusBar);
        m_panels[i]->setFixedWidth(scale.ScaleX(PanelWidths[i]));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_ui->StatusBar->addWidget(m_panels[i]);
    }
    m_ui->StatusBar->setSizeGripEnabled(true);
    // Qt's status bar spends more of its height on margins than the classic one did.
    m_ui->StatusBar->setFixedHeight(std::max(scale.ScaleY(StatusBarHeight), m_ui->StatusBar->minimumSizeHint().height()));
    for (const auto& [toolBar, button] : {std::pair{m_ui->ToolBar1, m_ui->ToolButton1}, std::pair{m_ui->ToolBar2, m_ui->ToolButton2}}) {
        toolBar->setFixedHeight(scale.ScaleY(ToolBarHeight));
        // A tool bar makes its own widget for an action, so the size has to be set on that widget;
        // there may be none.
        if (QWidget* widget = toolBar->widgetForAction(button))
            widget->setFixedSize(scale.Scale(ToolButtonSize));
    }

    const QIcon today(LoadGlyph(QStringLiteral("TODAY")));
    m_ui->ToolButton1->setIcon(today);
    m_ui->ToolButton2->setIcon(today);

    // The callbacks are in place before Loaded starts the planners up. No calendar is attached
    // yet, which DoUpdatePlanner and DoCreateTask allow for.
    BindPlanner(m_ui->DailyPlanner);
    BindPlanner(m_ui->WeeklyPlanner);
    m_ui->DailyPlanner->Loaded();
    m_ui->WeeklyPlanner->Loaded();
    m_ui->WeeklyPlanner->SetShowWeekNumbers(DefaultWeekNumbers);

    // Each command runs inside HandleErrors, since an exception must not travel out of a slot into
    // Qt's event loop. A command connected without this would lose that.
    const auto bind = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { HandleErrors([this, handler] { (this->*handler)(); }); });
    };
    bind(m_ui->Close1, &TMainForm::Close1Click);
    bind(m_ui->Options1, &TMainForm::Options1Click);
    bind(m_ui->ImportICalendar1, &TMainForm::ImportICalendar1Click);
    bind(m_ui->ExportICalendar1, &TMainForm::ExportICalendar1Click);
    bind(m_ui->Print1, &TMainForm::Print1Click);
    bind(m_ui->PrintPreview1, &TMainForm::PrintPreview1Click);
    bind(m_ui->ExportPdf1, &TMainForm::ExportPdf1Click);
    bind(m_ui->SyncNow1, &TMainForm::SyncNow1Click);
    bind(m_ui->CalendarAccount1, &TMainForm::CalendarAccount1Click);
    bind(m_ui->Undo1, &TMainForm::Undo1Click);
    bind(m_ui->Redo1, &TMainForm::Redo1Click);
    bind(m_ui->Find1, &TMainForm::Find1Click);
    m_calendarsPanel = new TCalendarsPanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_calendarsPanel);
    m_calendarsPanel->hide();
    auto* view = new QMenu(QStringLiteral("&View"), m_ui->MainMenu);
    view->setObjectName(QStringLiteral("View1"));
    view->addAction(m_calendarsPanel->toggleViewAction());
    m_ui->MainMenu->insertMenu(m_ui->Tools1->menuAction(), view);
    // The panel's state is saved only when it is the user's doing: PlaceCalendarsPanel sets
    // m_placingPanel while it shows or hides the dock itself, and before AttachSettings there is
    // nowhere to save to.
    connect(m_calendarsPanel->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        if (m_settings && !m_placingPanel)
            m_settings->setValue(CalendarsPanelKey, shown);
    });
    // AttachCalendar enables these and the printing actions, and AttachSync the two for syncing.
    // Their handlers use m_calendar, m_printing, m_sync and m_vault without testing them, so the
    // actions must stay off until those are set.
    m_ui->ImportICalendar1->setEnabled(false);
    m_ui->ExportICalendar1->setEnabled(false);
    m_ui->Find1->setEnabled(false);
    for (QAction* printing : {m_ui->Print1, m_ui->PrintPreview1, m_ui->ExportPdf1})
        printing->setEnabled(false);
    m_ui->SyncNow1->setEnabled(false);
    m_ui->CalendarAccount1->setEnabled(false);
    m_syncPanel = new QLabel(m_ui->StatusBar);
    m_syncPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_syncPanel->hide();
    m_ui->StatusBar->addPermanentWidget(m_syncPanel);
    // Both tool bars share one handler, which acts on whichever planner is shown.
    bind(m_ui->ToolButton1, &TMainForm::ToolButton1Click);
    bind(m_ui->ToolButton2, &TMainForm::ToolButton1Click);

    m_ui->PageControl->setCurrentWidget(m_ui->TabSheet1);
    m_ui->DailyPlanner->setFocus();
}

TMainForm::~TMainForm()
{
    // Freeing the dock hides it, which is no choice of the user's to keep.
    disconnect(m_calendarsPanel->toggleViewAction(), nullptr, this, nullptr);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Placing is done at the first show only; a later one, such as ShowTask bringing the window
    // back, leaves it where the user put it.
    if (m_placed)
        return;
    m_placed = true;
    // A window that gets no paint, for instance because it is covered, would hold back everything
    // waiting for FirstPainted. Whichever comes first, this timer or paintEvent, sets m_painted
    // through the exchange, so the signal goes out once.
    QTimer::singleShot(UnpaintedStartMs, this, [this] {
        if (!std::exchange(m_painted, true))
            emit FirstPainted();
    });
    // resize takes the size without the frame. With an outer size of 800 by 600 and a frame that
    // adds 8 by 30, the window itself gets 792 by 570.
    resize(m_outerSize - (frameGeometry().size() - size()));
    m_ui->DailyPlanner->ScrollToWorkingHours();
    m_ui->WeeklyPlanner->ScrollToWorkingHours();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // The centre is worked out from the intended outer size, not from a frame that may not
        // have followed the resize yet.
        frame.setSize(m_outerSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // After the rest of this pass, in which the children paint.
    if (!std::exchange(m_painted, true))
        QTimer::singleShot(0, this, &TMainForm::FirstPainted);
}

// The callbacks hold a pointer to this form, so it must outlive their use. Options ignore the
// sender because ApplyOptions gives them to both planners, whichever one they were changed in.
void TMainForm::BindPlanner(TPlanner* planner)
{
    planner->OnUpdatePlanner = [this](QObject* sender, TUpdatePlannerMode mode) { DoUpdatePlanner(sender, mode); };
    planner->OnCreateTask = [this](QObject* sender) { return DoCreateTask(sender); };
    planner->OnSelectTask = [this](QObject* sender, TTaskObject* task) { DoSelectTask(sender, task); };
    planner->OnUnselectTask = [this](QObject* sender, TTaskObject* task) { DoUnselectTask(sender, task); };
    planner->OnChangeOptions = [this](QObject*, const TPlannerOptions& options) { ApplyOptions(options); };
    planner->OnMoveTask = [this](QObject* sender, TTaskObject* task, TDateTime start, TDateTime finish, bool copy) {
        return DoMoveTask(sender, task, start, finish, copy);
    };
    planner->OnMoveTaskAllDay = [this](QObject* sender, TTaskObject* task, TDateTime start, TDateTime finish,
                                       bool allDay, bool copy) {
        return DoMoveTaskAllDay(sender, task, start, finish, allDay, copy);
    };
}

// Takes a calendar it does not own and which must stay alive while the window uses it. It is meant
// to be called once: it makes a new history and zone watch each time.
void TMainForm::AttachCalendar(TCalendar* calendar)
{
    m_calendar = calendar;
    m_calendar->AddView(m_ui->DailyPlanner);
    // Before the window is first shown only the daily planner is loaded, to keep the first frame
    // quick; the weekly one joins at FirstPainted, over a connection that fires a single time. If
    // the window is already visible or painted, both are added and loaded at once.
    const bool firstFrameToCome = !m_painted && !isVisible();
    if (firstFrameToCome)
        connect(this, &TMainForm::FirstPainted, this, [this] {
            m_calendar->HoldDays(m_ui->DailyPlanner);
            m_calendar->AddView(m_ui->WeeklyPlanner);
            m_calendar->ShowDays(m_ui->WeeklyPlanner, umRefresh);
        }, Qt::SingleShotConnection);
    else
        m_calendar->AddView(m_ui->WeeklyPlanner);
    // Set before any tasks are loaded, since SelectTaskIn casts each item's task to TKaTaskObject
    // unchecked and DoSelectTask throws on any other kind.
    m_calendar->MakeTaskObject = [] { return std::make_unique<TKaTaskObject>(0); };
    m_calendar->AskScope = [this](const TCalendarTask& task, const QString& verb) { return AskSeriesScope(this, task, verb); };
    if (firstFrameToCome)
        m_calendar->LoadShownDays();
    else
        m_calendar->Reload();
    m_ui->ImportICalendar1->setEnabled(true);
    m_ui->ExportICalendar1->setEnabled(true);
    m_ui->Find1->setEnabled(true);
    // The bar exists already only if it was asked for before the calendar came; otherwise
    // FindBar() attaches the store when it makes the bar.
    if (m_findBar)
        m_findBar->AttachStore(&calendar->Store());
    m_printing = std::make_unique<TSheetPrinting>(*calendar);
    for (QAction* printing : {m_ui->Print1, m_ui->PrintPreview1, m_ui->ExportPdf1})
        printing->setEnabled(true);
    m_history = new TUndoHistory(*calendar, m_ui->Undo1, m_ui->Redo1, this);
    // The planners' times are local ones; reminders look again after a reload.
    m_zoneWatch = new TSystemZoneWatch(this);
    m_zoneWatch->OnChanged = [this] {
        m_calendar->Reload();
        ShowSelectedTask();
    };
    m_calendarsPanel->AttachCalendar(calendar);
    PlaceCalendarsPanel();
}

void TMainForm::PlaceCalendarsPanel()
{
    // Without a saved choice the panel shows when there is more than one calendar; a saved choice
    // overrides that. AttachCalendar and AttachSettings both call this, so either may come first.
    bool shown = m_calendar && m_calendar->Store().calendars().size() > 1;
    if (m_settings && m_settings->contains(CalendarsPanelKey))
        shown = m_settings->value(CalendarsPanelKey).toBool();
    // The dock's toggled signal is raised within setVisible, so the flag has to surround that call
    // to keep this from being saved as the user's choice.
    m_placingPanel = true;
    m_calendarsPanel->setVisible(shown);
    m_placingPanel = false;
    if (shown)
        resizeDocks({m_calendarsPanel}, {CalendarsPanelWidth}, Qt::Horizontal);
}

// The settings are not owned and must outlive their use here. The options go straight to the
// planners and not through ApplyOptions, which would write back what was just read; the reload at
// the end gives the tasks rows that fit the scale.
void TMainForm::AttachSettings(QSettings* settings)
{
    m_settings = settings;
    const TPlannerOptions options = ReadPlannerOptions(*settings);
    m_ui->DailyPlanner->SetOptions(options);
    m_ui->WeeklyPlanner->SetOptions(options);
    m_ui->WeeklyPlanner->SetShowWeekNumbers(ReadWeekNumbers(*settings));
    PlaceCalendarsPanel();
    if (m_calendar)
        m_calendar->Reload();
}

void TMainForm::ShowTask(const QString& uid, const QDateTime& at)
{
    // Only the minimized flag is cleared, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (!m_calendar)
        return;
    // The task may have been deleted since the caller learnt its uid. If neither lookup finds it,
    // the window has still been brought to the front, but nothing is selected.
    std::optional<tolmeca::TaskRecord> record = m_calendar->Reminded(uid);
    if (!record)
        record = m_calendar->Store().find(uid);
    if (!record)
        return;
    // A task that does not repeat is where the calendar has it now, whenever
    // `at` was taken.
    const TDateTime start = FromQDateTime(at.isValid() && record->recurring ? at : record->start);
    TPlanner* shown = ShownPlanner();
    // The planner in view gets the first try, which avoids a change of page. If that was the
    // weekly one and it cannot show the task, the daily one is tried; if it was the daily one, a
    // second try would end the same.
    if (SelectTaskIn(shown, uid, start) || shown == m_ui->DailyPlanner)
        return;
    m_ui->PageControl->setCurrentWidget(m_ui->TabSheet1);
    SelectTaskIn(m_ui->DailyPlanner, uid, start);
}

// Returns true once the task is selected. False can come after the planner has already moved to
// the day and scrolled, so it does not mean that nothing changed.
bool TMainForm::SelectTaskIn(TPlanner* planner, const QString& uid, TDateTime start)
{
    // The day comes first, as the cell for a time is looked up among the days the planner then
    // shows.
    planner->SetDate(DateOf(start));
    const TCellCoord cell = planner->TimeToCell(start);
    // A negative column means that the planner has no cell for this time, which sends ShowTask on
    // to the daily planner.
    if (cell.Col < 0)
        return false;
    // An empty rectangle means the row is scrolled out of view. For a start of 10:30 the row of
    // 10:00 becomes the top one; a row already in view is left where it is.
    if (planner->CellRect(cell.Col, cell.Row).isEmpty()) {
        // From the top of the hour, so that its label shows above the task.
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(start, hour, minute, second, msec);
        planner->SetTopRow(planner->TimeToCell(DateOf(start) + EncodeTime(hour, 0, 0, 0)).Row);
    }
    for (const auto& item : planner->Items().List()) {
        // Of a repeating task, the occurrence that starts there.
        if (static_cast<const TKaTaskObject*>(item->Task.get())->Uid != uid || item->Task->Start.Value() != start || item->Points.empty())
            continue;
        // Selected as a click on its box selects it, status bar and all.
        TPointControl* box = item->Points.front();
        // Any point within the box would do; this one lies just inside its corner.
        const QPointF inside(1, 1);
        QMouseEvent press(QEvent::MouseButtonPress, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The last button argument is the state after the event, so it is none for the release and
        // left for the press. sendEvent returns only when the box has handled the event, so the
        // selection is made before the planner takes the focus.
        QMouseEvent release(QEvent::MouseButtonRelease, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
        planner->setFocus();
        return true;
    }
    return false;
}

// Call AttachSettings first, as the two commands enabled here read m_settings without a test.
// Neither the controller nor the vault is owned.
void TMainForm::AttachSync(tolmeca::TSyncController* sync, tolmeca::TPasswordVault* vault)
{
    m_sync = sync;
    m_vault = vault;
    // The width is meant for 96 dots per inch: at 96 the text is cut at 320 pixels, at 144 at 480.
    // An empty state hides the panel.
    connect(sync, &tolmeca::TSyncController::StateChanged, this, [this](const QString& state) {
        // A long error must not widen the window; the tip holds all of it.
        m_syncPanel->setText(m_syncPanel->fontMetrics().elidedText(state, Qt::ElideRight, SyncPanelWidth * logicalDpiX() / 96));
        m_syncPanel->setToolTip(state);
        m_syncPanel->setVisible(!state.isEmpty());
    });
    // A sync may have moved or renamed the selected task.
    connect(sync, &tolmeca::TSyncController::Refreshed, this, &TMainForm::ShowSelectedTask);
    m_ui->SyncNow1->setEnabled(true);
    m_ui->CalendarAccount1->setEnabled(true);
}

void TMainForm::SyncNow1Click()
{
    // With no server stored there is nothing to sync with, so the account dialog opens instead.
    // After it the controller hears of a new account through AccountChanged, not through SyncNow.
    if (tolmeca::ReadSyncAccount(*m_settings).server.isEmpty()) {
        CalendarAccount1Click();
        return;
    }
    m_sync->SyncNow();
}

void TMainForm::CalendarAccount1Click()
{
    tolmeca::SyncAccount account = tolmeca::ReadSyncAccount(*m_settings);
    const auto form = std::make_unique<tolmeca::TAccountForm>(this);
    form->LoadAccount(account);
    // The password comes through a callback, possibly while exec is already running the dialog, so
    // the form offers it when it arrives instead of waiting for it. The form lives until this
    // function returns.
    if (!account.server.isEmpty())
        m_vault->Read(tolmeca::PasswordKey(account), form.get(), [form = form.get()](const std::optional<QString>& password) {
            if (password)
                form->OfferPassword(*password);
        });
    if (form->exec() != QDialog::Accepted)
        return;
    account = form->Account();
    // The new account is stored before AccountChanged is called at the end, so that the settings
    // hold it by then. Cancelling returns earlier and writes nothing.
    tolmeca::WriteSyncAccount(*m_settings, account);
    // Empty when the keyring had not answered yet and nobody typed one: the
    // kept password stays.
    if (!account.password.isEmpty())
        m_vault->Write(tolmeca::PasswordKey(account), account.password, this, [this](bool kept) {
            if (!kept)
                ShowMessage(m_vault->KeyringProblem());
        });
    // Also reached when no password was written, as other details of the account may have changed.
    m_sync->AccountChanged();
}

void TMainForm::Close1Click()
{
    close();
}

void TMainForm::ToolButton1Click()
{
    const TDateTime today = Date();
    TPlanner* planner = ShownPlanner();
    planner->SetDate(today);
    planner->ScrollToWorkingHours();
}

// Both planners hold the same options, so the daily one's fill the dialog. Week numbers concern
// the weekly planner alone and are not part of TPlannerOptions, which is why they are loaded,
// applied and saved separately.
void TMainForm::Options1Click()
{
    const auto form = std::make_unique<TTaskOptionsForm>();
    form->LoadOptions(m_ui->DailyPlanner->PlannerOptions());
    form->LoadWeekNumbers(m_ui->WeeklyPlanner->ShowWeekNumbers());
    if (form->exec() == QDialog::Accepted) {
        TPlannerOptions options{};
        form->SaveOptions(options);
        ApplyOptions(options);
        m_ui->WeeklyPlanner->SetShowWeekNumbers(form->WeekNumbers());
        if (m_settings)
            WriteWeekNumbers(*m_settings, form->WeekNumbers());
    }
}

void TMainForm::ApplyOptions(const TPlannerOptions& options)
{
    // Read before SetOptions; afterwards the planner would report the new scale and the reload
    // below would never run.
    const int oldScale = m_ui->DailyPlanner->PlannerOptions().Scale;
    m_ui->DailyPlanner->SetOptions(options);
    m_ui->WeeklyPlanner->SetOptions(options);
    // Without attached settings the options hold for this session only.
    if (m_settings)
        WritePlannerOptions(*m_settings, options);
    // A task's finish is the start of its last row, which moves with the scale.
    if (m_calendar && options.Scale != oldScale)
        m_calendar->Reload();
}

void TMainForm::ImportICalendar1Click()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Import iCalendar"), {},
                                                          QStringLiteral("iCalendar files (*.ics);;All files (*)"));
    if (!fileName.isEmpty())
        ImportCalendarFile(fileName);
}

void TMainForm::ExportICalendar1Click()
{
    QMessageBox scope(QMessageBox::Question, QStringLiteral("Export iCalendar"),
                      QStringLiteral("Export every task of the calendar, or only the tasks of the week the weekly planner shows?"),
                      QMessageBox::Cancel, this);
    QPushButton* all = scope.addButton(QStringLiteral("&All tasks"), QMessageBox::AcceptRole);
    QPushButton* week = scope.addButton(QStringLiteral("The shown &week"), QMessageBox::AcceptRole);
    scope.setDefaultButton(all);
    scope.exec();
    // Both added buttons have the accept role, so only the clicked button tells them apart.
    // Cancel, Esc and closing the box all end here.
    if (scope.clickedButton() != all && scope.clickedButton() != week)
        return;
    const QString fileName = AskSaveFileName(this, QStringLiteral("Export iCalendar"), QStringLiteral("calendar.ics"),
                                             QStringLiteral("iCalendar files (*.ics)"), QStringLiteral("ics"));
    if (fileName.isEmpty())
        return;
    // The box is still alive at this point, so its clicked button can be asked again.
    ExportCalendarFile(fileName, scope.clickedButton() == week);
}

void TMainForm::Print1Click()
{
    m_printing->Print({this, ShownPlanner(), m_settings});
}

void TMainForm::PrintPreview1Click()
{
    m_printing->Preview({this, ShownPlanner(), m_settings});
}

void TMainForm::ExportPdf1Click()
{
    if (const auto request = m_printing->AskPdf({this, ShownPlanner(), m_settings}))
        ExportPdfFile(request->FileName, request->Choice);
}

void TMainForm::ExportPdfFile(const QString& fileName, const TSheetChoice& choice)
{
    m_printing->ExportPdfFile(*ShownPlanner(), choice, fileName);
}

void TMainForm::ImportCalendarFile(const QString& fileName)
{
    const tolmeca::ImportReport report = m_calendar->Import(fileName);
    ShowMessage(ImportReportText(fileName, report));
}

// Makes the bar on first use and returns the same one from then on. Taking index 0 in the layout
// puts it above the planners.
TFindBar* TMainForm::FindBar()
{
    // Hidden until asked for, so made then: its list and field cost the
    // first frame as much as the day's tasks do.
    if (!m_findBar) {
        m_findBar = new TFindBar(m_ui->centralwidget);
        m_ui->CentralLayout->insertWidget(0, m_findBar);
        // ShowTask leaves the focus in the planner that shows the task; TFindBar::Choose reads it
        // there once the signal returns, and then takes the focus back to the field.
        connect(m_findBar, &TFindBar::TaskChosen, this, [this](const QString& uid, const QDateTime& start) { ShowTask(uid, start); });
        if (m_calendar)
            m_findBar->AttachStore(&m_calendar->Store());
    }
    return m_findBar;
}

void TMainForm::Find1Click()
{
    FindBar()->Open();
}

void TMainForm::Undo1Click()
{
    // There is no history before AttachCalendar.
    if (!m_history)
        return;
    m_history->Undo();
    ShowSelectedTask();
}

void TMainForm::Redo1Click()
{
    if (!m_history)
        return;
    m_history->Redo();
    ShowSelectedTask();
}

TPlanner* TMainForm::ShownPlanner() const
{
    // Any page other than TabSheet1 counts as the weekly one, so a third page would need a case
    // here.
    return m_ui->PageControl->currentWidget() == m_ui->TabSheet1 ? m_ui->DailyPlanner : m_ui->WeeklyPlanner;
}

void TMainForm::ShowSelectedTask()
{
    // An undo or a sync may have given the selected task other details.
    TPlanner* planner = ShownPlanner();
    // With nothing selected the status bar is left as it is.
    if (planner->SelectedItem)
        DoSelectTask(planner, planner->SelectedItem->Task.get());
}

void TMainForm::ExportCalendarFile(const QString& fileName, bool shownWeekOnly)
{
    if (!shownWeekOnly) {
        m_calendar->Store().exportFile(fileName);
        return;
    }
    // The day columns run from FixedCols, past the label columns, to the last one. For columns of
    // 14 to 20 Dec the range is 14 Dec to 21 Dec: the end is moved on one day so that the tasks of
    // the last day fall within it.
    const int lastCol = m_ui->WeeklyPlanner->ColCount() - 1;
    const QDateTime from = ToQDateTime(m_ui->WeeklyPlanner->ColDate(m_ui->WeeklyPlanner->FixedCols()));
    const QDateTime to = ToQDateTime(m_ui->WeeklyPlanner->ColDate(lastCol)).addDays(1);
    m_calendar->Store().exportFile(fileName, from, to);
}

std::unique_ptr<TTaskObject> TMainForm::DoCreateTask(QObject* aSender)
{
    if (m_calendar)
        return m_calendar->NewTask(qobject_cast<TPlanner*>(aSender));
    // Without a calendar the planner still gets a task of the kind DoSelectTask and DoMoveTask
    // accept.
    return std::make_unique<TKaTaskObject>(0);
}

void TMainForm::DoSelectTask(QObject*, TTaskObject* aTask)
{
    const auto* task = dynamic_cast<const TKaTaskObject*>(aTask);
    // A null task ends here as well, since the cast gives null for it.
    if (!task)
        throw EInvalidCast();
    // A task of whole days has no hours to show.
    const auto when = [task](TDateTime value) { return task->AllDay ? DateToStr(value) : DateTimeToStr(value); };
    const QString there = ZoneTimesText(*task);
    // Reads "start - finish, times in the task's own zone - description"; the middle part and its
    // comma drop out when ZoneTimesText has nothing to say.
    m_panels[1]->setText(when(task->Start) + QStringLiteral(" - ") + when(task->Finish)
                         + (there.isEmpty() ? QString() : QStringLiteral(", ") + there) + QStringLiteral(" - ")
                         + task->Description);
}

void TMainForm::DoUnselectTask(QObject*, TTaskObject*)
{
    m_panels[1]->clear();
}

void TMainForm::DoUpdatePlanner(QObject* aSender, TUpdatePlannerMode aMode)
{
    if (m_calendar)
        m_calendar->ShowDays(qobject_cast<TPlanner*>(aSender), aMode);
}

// Moves or copies a task in one of three ways. A task with a calendar is left to the calendar,
// whose refusal returns false; without one, a copy becomes a new item in the planner, and a move
// sets the new times on the task itself.
bool TMainForm::DoMoveTask(QObject* aSender, TTaskObject* aTask, TDateTime NewStart, TDateTime NewFinish, bool Copy)
{
    auto* task = dynamic_cast<TKaTaskObject*>(aTask);
    auto* planner = qobject_cast<TPlanner*>(aSender);
    if (!task || !planner)
        throw EInvalidCast();
    if (task->Calendar) {
        if (!task->Calendar->Move(*task, NewStart, NewFinish, Copy))
            return false;
    } else if (Copy) {
        auto twin = std::make_unique<TKaTaskObject>(0);
        CopyTaskDetails(*task, *twin);
        twin->Start = NewStart;
        twin->Finish = NewFinish;
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        // The vector is filled by push_back because an initializer list can only be copied from,
        // and a unique_ptr cannot be copied.
        tasks.push_back(std::move(twin));
        planner->Items().AddTasks(std::move(tasks));
    } else {
        task->Start = NewStart;
        task->Finish = NewFinish;
    }
    // The status bar follows the selected task to its new times.
    if (planner->SelectedItem && planner->SelectedItem->Task.get() == task)
        DoSelectTask(aSender, task);
    return true;
}

// DoMoveTask has no parameter for whole days, so the flag is set on the task around the call. A
// timed task dropped among the whole days keeps the new flag only if DoMoveTask returns true and
// it was no copy.
bool TMainForm::DoMoveTaskAllDay(QObject* aSender, TTaskObject* aTask, TDateTime NewStart, TDateTime NewFinish,
                                 bool AllDay, bool Copy)
{
    // The calendar writes the task as it stands, of whole days or timed; a
    // copy, or a move that fails, leaves the task as it was.
    const bool was = aTask->AllDay;
    aTask->AllDay = AllDay;
    bool moved = false;
    try {
        moved = DoMoveTask(aSender, aTask, NewStart, NewFinish, Copy);
    } catch (...) {
        // Put back before the exception goes on, so that the caller's error handling finds the
        // task unchanged in this respect.
        aTask->AllDay = was;
        throw;
    }
    if (Copy || !moved)
        aTask->AllDay = was;
    return moved;
}

} // namespace tolmeca
