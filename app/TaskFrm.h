#pragma once

#include "DateTime.h"

#include <QDialog>
#include <memory>

class QPainter;
class QStyleOptionViewItem;

namespace Ui {
class TTaskForm;
}

namespace tolmeca {

class TKaTaskObject;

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
    void SaveTask(TKaTaskObject& Task);
    void UpdateReminderControls();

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
    TDateTime StartDateTime() const;
    TDateTime FinishDateTime() const;

    int m_modalResult = 0;
};

// Loads the task into a new dialog, shows it modally and stores the entries
// on OK; returns whether OK was chosen.
bool EditTask(TKaTaskObject& task);

} // namespace tolmeca
