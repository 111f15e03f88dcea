#pragma once

#include "PlannerComp.h"
#include "ui_MainFrm.h"

#include <QMainWindow>
#include <array>

class QLabel;

// The main window: a daily and a weekly planner on two pages, a status bar
// that describes the selected task and the menus.
class TMainForm : public QMainWindow, public Ui::TMainForm
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The status bar's panels; panel 1 shows the selected task.
    QLabel* StatusPanel(int index) const { return m_panels[static_cast<size_t>(index)]; }

    void Close1Click();
    void ToolButton1Click();
    void Options1Click();

    std::unique_ptr<TTaskObject> DoCreateTask(QObject* aSender);
    void DoSelectTask(QObject* aSender, TTaskObject* aTask);
    void DoUnselectTask(QObject* aSender, TTaskObject* aTask);
    void DoUpdatePlanner(QObject* aSender, TUpdatePlannerMode aMode);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BindPlanner(TPlanner* planner);

    std::array<QLabel*, 3> m_panels{};
    QSize m_outerSize;
    bool m_placed = false;
};
