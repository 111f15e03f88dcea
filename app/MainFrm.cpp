#include "MainFrm.h"

#include "Application.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "FormScaling.h"
#include "KaObjects.h"
#include "LoadBitmap.h"
#include "TaskOptFrm.h"

#include <QLabel>
#include <QScreen>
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

void TMainForm::BindPlanner(TPlanner* planner)
{
    planner->OnUpdatePlanner = [this](QObject* sender, TUpdatePlannerMode mode) { DoUpdatePlanner(sender, mode); };
    planner->OnCreateTask = [this](QObject* sender) { return DoCreateTask(sender); };
    planner->OnSelectTask = [this](QObject* sender, TTaskObject* task) { DoSelectTask(sender, task); };
    planner->OnUnselectTask = [this](QObject* sender, TTaskObject* task) { DoUnselectTask(sender, task); };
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
        DailyPlanner->SetOptions(options);
        WeeklyPlanner->SetOptions(options);
    }
}

std::unique_ptr<TTaskObject> TMainForm::DoCreateTask(QObject*)
{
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
