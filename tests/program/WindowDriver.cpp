// Runs the real program's window through RunProgram and drives it the way a
// person would, for tests that restart Tolmeca:
//   tolmeca_window_driver create:DESCRIPTION [program arguments]
//       makes a task of 10:00 today in the daily planner, then quits
//   tolmeca_window_driver show [program arguments]
//       quits at once
//   tolmeca_window_driver painted [program arguments]
//       prints, as the window's first paint begins, the daily planner's tasks
//       that have a box ("painted: ..."), then quits
//   tolmeca_window_driver unpainted [program arguments]
//       quits at once, the window shown with its painting turned off, as a
//       window on another desktop is not painted
//   tolmeca_window_driver reminder [program arguments]
//       waits for a reminder window of Tolmeca's own ("reminder: ..." with
//       the descriptions it names) or quits after 20 seconds without one
// Each acts once the window's start-up is done, right after its first frame,
// and then prints the tasks of both planners ("daily: ..." and
// "weekly: ...") and every message meant for the user ("message: ...") on
// stdout.

#include "Application.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MenuInput.h"
#include "Planner.h"
#include "Program.h"
#include "ReminderWindow.h"
#include "TaskFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <QToolButton>
#include <cstring>
#include <memory>
#include <vector>

using namespace tolmeca;

namespace {

void Print(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void PrintTasks(const char* name, TPlanner* planner)
{
    for (const auto& item : planner->Items().List())
        Print(QStringLiteral("%1: %2").arg(QLatin1String(name), static_cast<TKaTaskObject*>(item->Task.get())->Description));
}

void Create(TMainForm& form, const QString& description)
{
    TPlanner* daily = Child<TPlanner>(form, "DailyPlanner");
    const TCellCoord cell = daily->TimeToCell(Date() + EncodeTime(10, 0, 0, 0));
    daily->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 3});
    QTimer::singleShot(0, qApp, [description] {
        if (auto* dialog = qobject_cast<TTaskForm*>(QApplication::activeModalWidget())) {
            Child<QLineEdit>(*dialog, "DescEdit")->setText(description);
            QTest::mouseClick(Child<QPushButton>(*dialog, "OKBtn"), Qt::LeftButton);
        }
    });
    OpenContextMenu(daily->viewport(), QPoint(100, 100));
    ChooseFromPopup(QStringLiteral("New task..."));
}

// Acts once the window's start-up is done and prints what the planners hold
// once the work of the action has run.
class FirstPaintDriver : public QObject
{
public:
    FirstPaintDriver(TMainForm& form, QString action) : m_form(form), m_action(std::move(action))
    {
        connect(&m_form, &TMainForm::FirstPainted, this, &FirstPaintDriver::Act);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            if (m_action == QStringLiteral("painted"))
                for (const auto& item : Child<TPlanner>(m_form, "DailyPlanner")->Items().List())
                    if (!item->Points.empty())
                        Print(QStringLiteral("painted: ") + static_cast<TKaTaskObject*>(item->Task.get())->Description);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Act()
    {
        if (m_action == QStringLiteral("reminder")) {
            WaitForReminder(20000 / ReminderPollMs);
            return;
        }
        if (m_action.startsWith(QStringLiteral("create:")))
            Create(m_form, m_action.mid(7));
        if (m_action.startsWith(QStringLiteral("forward:"))) {
            PrintTasks("daily", Child<TPlanner>(m_form, "DailyPlanner"));
            PrintTasks("weekly", Child<TPlanner>(m_form, "WeeklyPlanner"));
            // The planners' own step buttons, a day and a week at a time.
            for (const char* name : {"DailyPlanner", "WeeklyPlanner"}) {
                TPlanner* planner = Child<TPlanner>(m_form, name);
                const int days = m_action.mid(8).toInt();
                const int steps = planner->PlannerType() == ptWeekly ? (days + 6) / 7 : days;
                for (int step = 0; step < steps; ++step)
                    QTest::mouseClick(planner->NextButton(), Qt::LeftButton);
            }
            Print(QStringLiteral("forward"));
        }
        PrintAndClose();
    }

    void PrintAndClose()
    {
        QTimer::singleShot(0, &m_form, [this] {
            PrintTasks("daily", Child<TPlanner>(m_form, "DailyPlanner"));
            PrintTasks("weekly", Child<TPlanner>(m_form, "WeeklyPlanner"));
            m_form.close();
        });
    }

    void WaitForReminder(int polls)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && qobject_cast<TReminderWindow*>(window)) {
                QStringList names;
                for (const QLabel* label : window->findChildren<QLabel*>())
                    if (!label->text().isEmpty())
                        names << label->text();
                Print(QStringLiteral("reminder: ") + names.join(u' ').replace(u'\n', u' '));
                window->close();
                PrintAndClose();
                return;
            }
        }
        if (polls == 0) {
            PrintAndClose();
            return;
        }
        QTimer::singleShot(ReminderPollMs, &m_form, [this, polls] { WaitForReminder(polls - 1); });
    }

    static constexpr int ReminderPollMs = 50;
    TMainForm& m_form;
    QString m_action;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString action = QString::fromLocal8Bit(argv[1]);
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    int count = static_cast<int>(arguments.size());

    SetMessageSink([](TMessageKind, const QString& text) { Print(QStringLiteral("message: ") + QString(text).replace(u'\n', u' ')); });
    std::unique_ptr<FirstPaintDriver> driver;
    return RunProgram(count, arguments.data(), [&driver, action](QWidget& window) {
        if (action == QStringLiteral("unpainted"))
            window.setUpdatesEnabled(false);
        driver = std::make_unique<FirstPaintDriver>(static_cast<TMainForm&>(window), action);
        window.installEventFilter(driver.get());
    });
}
