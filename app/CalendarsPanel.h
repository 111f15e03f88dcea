#pragma once

#include <QDockWidget>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace tolmeca {

class TCalendar;

// The dock beside the planners that lists the calendar file's calendars,
// each with its colour and a check box that shows or hides its tasks in
// both planners. Its context menu (right click, the Menu key or Shift+F10)
// makes, renames, colours and deletes calendars.
class TCalendarsPanel : public QDockWidget
{
    Q_OBJECT
public:
    explicit TCalendarsPanel(QWidget* parent);

    void AttachCalendar(TCalendar* calendar);
    QListWidget* List() const { return m_list; }
    QMenu* PopupMenu() const { return m_menu; }

    void NewCalendar1Click();
    void Rename1Click();
    void Colour1Click();
    void Delete1Click();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists the calendars as stored, keeping the one chosen.
    void Fill(qint64 current);
    qint64 CurrentId() const;
    QString CurrentName() const;
    void ShownChanged(QListWidgetItem* item);
    void OpenMenu(const QPoint& globalPos, bool fromKeyboard);
    // The planners show the calendars anew, and the list follows.
    void Changed(qint64 current);

    TCalendar* m_calendar = nullptr;
    QListWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_newCalendar = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_colour = nullptr;
    QAction* m_delete = nullptr;
    bool m_filling = false;
};

} // namespace tolmeca
