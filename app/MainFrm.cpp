#include "MainFrm.h"

#include "Application.h"
#include "Calendar.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "FormScaling.h"
#include "KaObjects.h"
#include "ImportReportText.h"
#include "LoadBitmap.h"
#include "PlannerSettings.h"
#include "TaskOptFrm.h"
#include "TaskRecordMapping.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QStatusBar>
#include <algorithm>
#include <memory>

namespace {

constexpr std::array<int, 3> PanelWidths = {50, 400, 50};
constexpr int StatusBarHeight = 19;
constexpr int ToolBarHeight = 24;
constexpr QSize ToolButtonSize(23, 22);

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setupUi(this);
    const TFormScale scale = ScaleForm(*this);
    // The form description gives the window's outer size, frame included.
    m_outerSize = size();
    for (size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(StatusBar);
        m_panels[i]->setFixedWidth(scale.ScaleX(PanelWidths[i]));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar->addWidget(m_panels[i]);
    }
    StatusBar->setSizeGripEnabled(true);
    // Qt's status bar spends more of its height on margins than the classic one did.
    StatusBar->setFixedHeight(std::max(scale.ScaleY(StatusBarHeight), StatusBar->minimumSizeHint().height()));
    for (const auto& [toolBar, button] : {std::pair{ToolBar1, ToolButton1}, std::pair{ToolBar2, ToolButton2}}) {
        toolBar->setFixedHeight(scale.ScaleY(ToolBarHeight));
        if (QWidget* widget = toolBar->widgetForAction(button))
            widget->setFixedSize(scale.Scale(ToolButtonSize));
    }

    const QIcon today(LoadGlyph(QStringLiteral("TODAY")));
    ToolButton1->setIcon(today);
    ToolButton2->setIcon(today);

    BindPlanner(DailyPlanner);
    BindPlanner(WeeklyPlanner);
    DailyPlanner->Loaded();
    WeeklyPlanner->Loaded();

    const auto bind = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { HandleErrors([this, handler] { (this->*handler)(); }); });
    };
    bind(Close1, &TMainForm::Close1Click);
    bind(Options1, &TMainForm::Options1Click);
    bind(ImportICalendar1, &TMainForm::ImportICalendar1Click);
    bind(ExportICalendar1, &TMainForm::ExportICalendar1Click);
    ImportICalendar1->setEnabled(false);
    ExportICalendar1->setEnabled(false);
    bind(ToolButton1, &TMainForm::ToolButton1Click);
    bind(ToolButton2, &TMainForm::ToolButton1Click);

    PageControl->setCurrentWidget(TabSheet1);
    DailyPlanner->setFocus();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    resize(m_outerSize - (frameGeometry().size() - size()));
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.setSize(m_outerSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!m_loadRestWhenPainted)
        return;
    m_loadRestWhenPainted = false;
    QTimer::singleShot(0, this, &TMainForm::LoadRest);
}

void TMainForm::LoadRest()
{
    // A reload frees every task box, so it waits while a dialog or a menu,
    // which may belong to one of them, is open.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(100, this, &TMainForm::LoadRest);
        return;
    }
    HandleErrors([this] { m_calendar->Reload(); });
}

void TMainForm::BindPlanner(TPlanner* planner)
{
    planner->OnUpdatePlanner = [this](QObject* sender, TUpdatePlannerMode mode) { DoUpdatePlanner(sender, mode); };
    planner->OnCreateTask = [this](QObject* sender) { return DoCreateTask(sender); };
    planner->OnSelectTask = [this](QObject* sender, TTaskObject* task) { DoSelectTask(sender, task); };
    planner->OnUnselectTask = [this](QObject* sender, TTaskObject* task) { DoUnselectTask(sender, task); };
}

void TMainForm::AttachCalendar(TCalendar* calendar)
{
    m_calendar = calendar;
    m_calendar->AddView(DailyPlanner);
    m_calendar->AddView(WeeklyPlanner);
    if (isVisible()) {
        m_calendar->Reload();
    } else {
        const TDateTime first = std::min(DailyPlanner->ViewDate(), WeeklyPlanner->ColDate(WeeklyPlanner->FixedCols()));
        const TDateTime last = std::max(DailyPlanner->ViewDate(), WeeklyPlanner->ColDate(WeeklyPlanner->ColCount() - 1));
        m_calendar->Reload(ToQDateTime(DateOf(first)), ToQDateTime(DateOf(last) + 1));
        m_loadRestWhenPainted = true;
    }
    ImportICalendar1->setEnabled(true);
    ExportICalendar1->setEnabled(true);
}

void TMainForm::AttachSettings(QSettings* settings)
{
    m_settings = settings;
    const TPlannerOptions options = ReadPlannerOptions(*settings);
    DailyPlanner->SetOptions(options);
    WeeklyPlanner->SetOptions(options);
    if (m_calendar)
        m_calendar->Reload();
}

void TMainForm::ShowTask(const QString& uid)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (!m_calendar)
        return;
    const std::optional<tolmeca::TaskRecord> record = m_calendar->Store().find(uid);
    if (!record)
        return;
    const TDateTime start = FromQDateTime(record->start);
    TPlanner* shown = PageControl->currentWidget() == TabSheet1 ? DailyPlanner : WeeklyPlanner;
    if (SelectTaskIn(shown, uid, start) || shown == DailyPlanner)
        return;
    PageControl->setCurrentWidget(TabSheet1);
    SelectTaskIn(DailyPlanner, uid, start);
}

bool TMainForm::SelectTaskIn(TPlanner* planner, const QString& uid, TDateTime start)
{
    planner->SetDate(DateOf(start));
    const TCellCoord cell = planner->TimeToCell(start);
    if (cell.Col < 0)
        return false;
    if (planner->CellRect(cell.Col, cell.Row).isEmpty()) {
        // From the top of the hour, so that its label shows above the task.
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(start, hour, minute, second, msec);
        planner->SetTopRow(planner->TimeToCell(DateOf(start) + EncodeTime(hour, 0, 0, 0)).Row);
    }
    for (const auto& item : planner->Items().List()) {
        if (static_cast<const TKaTaskObject*>(item->Task.get())->Uid != uid || item->Points.empty())
            continue;
        // Selected as a click on its box selects it, status bar and all.
        TPointControl* box = item->Points.front();
        const QPointF inside(1, 1);
        QMouseEvent press(QEvent::MouseButtonPress, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
        planner->setFocus();
        return true;
    }
    return false;
}

void TMainForm::Close1Click()
{
    close();
}

void TMainForm::ToolButton1Click()
{
    const TDateTime today = Date();
    if (PageControl->currentWidget() == TabSheet1)
        DailyPlanner->SetDate(today);
    else
        WeeklyPlanner->SetDate(today);
}

void TMainForm::Options1Click()
{
    const auto form = std::make_unique<TTaskOptionsForm>();
    form->LoadOptions(DailyPlanner->PlannerOptions());
    if (form->exec() == QDialog::Accepted) {
        TPlannerOptions options{};
        form->SaveOptions(options);
        const int oldScale = DailyPlanner->PlannerOptions().Scale;
        DailyPlanner->SetOptions(options);
        WeeklyPlanner->SetOptions(options);
        if (m_settings)
            WritePlannerOptions(*m_settings, options);
        // A task's finish is the start of its last row, which moves with the scale.
        if (m_calendar && options.Scale != oldScale)
            m_calendar->Reload();
    }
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
    if (scope.clickedButton() != all && scope.clickedButton() != week)
        return;
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Export iCalendar"), QStringLiteral("calendar.ics"),
                                                    QStringLiteral("iCalendar files (*.ics)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".ics");
    ExportCalendarFile(fileName, scope.clickedButton() == week);
}

void TMainForm::ImportCalendarFile(const QString& fileName)
{
    const tolmeca::ImportReport report = m_calendar->Store().importFile(fileName);
    m_calendar->Reload();
    ShowMessage(ImportReportText(fileName, report));
}

void TMainForm::ExportCalendarFile(const QString& fileName, bool shownWeekOnly)
{
    if (!shownWeekOnly) {
        m_calendar->Store().exportFile(fileName);
        return;
    }
    const int lastCol = WeeklyPlanner->ColCount() - 1;
    const QDateTime from = ToQDateTime(WeeklyPlanner->ColDate(WeeklyPlanner->FixedCols()));
    const QDateTime to = ToQDateTime(WeeklyPlanner->ColDate(lastCol)).addDays(1);
    m_calendar->Store().exportFile(fileName, from, to);
}

std::unique_ptr<TTaskObject> TMainForm::DoCreateTask(QObject* aSender)
{
    if (m_calendar)
        return m_calendar->NewTask(qobject_cast<TPlanner*>(aSender));
    return std::make_unique<TKaTaskObject>(0);
}

void TMainForm::DoSelectTask(QObject*, TTaskObject* aTask)
{
    const auto* task = dynamic_cast<const TKaTaskObject*>(aTask);
    if (!task)
        throw EInvalidCast();
    m_panels[1]->setText(DateTimeToStr(task->Start) + QStringLiteral(" - ") + DateTimeToStr(task->Finish)
                         + QStringLiteral(" - ") + task->Description);
}

void TMainForm::DoUnselectTask(QObject*, TTaskObject*)
{
    m_panels[1]->clear();
}

void TMainForm::DoUpdatePlanner(QObject*, TUpdatePlannerMode) {}
