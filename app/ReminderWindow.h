#pragma once

#include "Reminder.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tolmeca {

// Tolmeca's own small reminder window, for a desktop without a notification
// service. It does not block the program and does not take the keyboard
// from whatever has it; a button closes it after passing its action on.
class TReminderWindow : public QWidget
{
    Q_OBJECT
public:
    // One reminder, with Complete, Snooze 5 min and Open.
    explicit TReminderWindow(const Reminder& reminder);
    // The reminders missed while the program was closed, with Open (the
    // first of them) and Close.
    explicit TReminderWindow(const QList<Reminder>& missed);

    const QString& Uid() const { return m_uid; }
    bool IsMissedList() const { return m_missed; }

    QLabel* TitleLabel = nullptr;
    QLabel* BodyLabel = nullptr;
    QPushButton* CompleteBtn = nullptr;
    QPushButton* SnoozeBtn = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

signals:
    void actionChosen(const QString& uid, tolmeca::ReminderAction action);

private:
    void Build(const QString& title, const QString& body);
    QPushButton* AddButton(const QString& text);
    void Choose(ReminderAction action);

    QString m_uid;
    bool m_missed = false;
    QHBoxLayout* m_buttons = nullptr;
};

} // namespace tolmeca
