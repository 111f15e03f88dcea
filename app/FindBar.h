#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tolmeca {

class CalendarStore;

// A search field over the planners and, as the user types, the tasks and
// occurrences it finds in the whole calendar, nearest to today first.
// Enter or a click on one shows it, selected, while the focus stays in the
// bar for the next; Esc closes the bar and gives the focus back: to where
// it was, or to the planner showing the task chosen.
class TFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit TFindBar(QWidget* parent = nullptr);

    void AttachStore(const CalendarStore* store);
    // The day around which the nearest are found; today unless replaced.
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Shows the bar with the field focused and its text selected, noting
    // where the focus was.
    void Open();
    void Close();

    QLineEdit* Field() const { return m_field; }
    QTreeWidget* Results() const { return m_results; }
    QLabel* Note() const { return m_note; }

signals:
    // The user chose a found task: `start` is the start of the occurrence.
    void TaskChosen(const QString& uid, const QDateTime& start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Search();
    void Choose(QTreeWidgetItem* item);

    QLineEdit* m_field = nullptr;
    QTreeWidget* m_results = nullptr;
    QLabel* m_note = nullptr;
    const CalendarStore* m_store = nullptr;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    QPointer<QWidget> m_focusBefore;
};

} // namespace tolmeca
