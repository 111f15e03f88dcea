#pragma once

#include "DateTime.h"
#include "KaObjects.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <memory>

class QPainter;
class QStyleOptionViewItem;

namespace Ui {
class TTaskForm;
}

namespace tolmeca {

class TRepeatEditor;

// The modal dialog in which a detailed task is completed or changed. It will
// not close with OK while the start lies after the finish.
class TTaskForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTaskForm(QWidget* parent = nullptr);
    ~TTaskForm() override;

    void FillLists();
    void LoadTask(const TKaTaskObject& Task);
    // The entries go onto the task as a change to the version it had when it
    // was loaded (or taken again), whatever the task holds by now.
    void SaveTask(TKaTaskObject& Task);
    // The task being edited was changed or removed elsewhere (by a sync):
    // the dialog says so and offers to take the new version.
    void ChangedElsewhere(const TKaTaskObject& Task, bool removed);
    bool RemovedElsewhere() const { return m_removedElsewhere; }
    void UpdateReminderControls();

    // Whole days show their dates alone; a task given times again starts
    // at the working day's start, for an hour.
    void AllDayChkClick();
    void ReminderChkClick();
    void FormCloseQuery(bool& CanClose);
    void LocationBtnClick();
    void LocationClearBtnClick();
    void TypeCbxDrawItem(QPainter& canvas, int Index, const QRect& Rect, bool focused);

    // OK (Accepted), Cancel (Rejected) or 0 while the dialog is open.
    int ModalResult() const { return m_modalResult; }

    void done(int result) override;

private:
    std::unique_ptr<Ui::TTaskForm> m_ui;
    // What the fields say, as local times: the times typed are the clock
    // of the zone chosen, and all-day tasks are whole days.
    TDateTime StartDateTime() const;
    TDateTime FinishDateTime() const;
    TDateTime LocalTime(const QDate& date, const QString& time) const;
    void UpdateTimeControls();

    int m_modalResult = 0;
    QString m_basedOn;
    TStoredTimes m_loadedTimes;
    bool m_removedElsewhere = false;
    QPointer<QMessageBox> m_notice;
    TRepeatEditor* m_repeat = nullptr;
    QString m_loadedZone;
    TDateTime m_dayStart = 0;
    int m_scale = 15;
};

// Loads the task into a new dialog, shows it modally and stores the entries
// on OK; returns whether OK was chosen. `removedElsewhere`, when given, tells
// whether a sync removed the task while the dialog was open.
bool EditTask(TKaTaskObject& task, bool* removedElsewhere = nullptr);

} // namespace tolmeca
