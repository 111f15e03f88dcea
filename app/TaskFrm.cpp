#include "TaskFrm.h"
#include "ui_TaskFrm.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Canvas.h"
#include "Conversions.h"
#include "FormScaling.h"
#include "FormatSettings.h"
#include "KaObjects.h"
#include "MnemonicOrder.h"
#include "TypeItemDelegate.h"

#include <QPainter>
#include <memory>

namespace tolmeca {

TTaskForm::TTaskForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTaskForm>())
{
    m_ui->setupUi(this);
    ScaleForm(*this);
    setFixedSize(size());
    TMnemonicOrder::Install(*this);
    const QString dateFormat = FormatSettings().ShortDateFormat();
    m_ui->StartDateEdit->setDisplayFormat(dateFormat);
    m_ui->EndDateEdit->setDisplayFormat(dateFormat);
    m_ui->TypeCbx->setItemDelegate(new TTypeItemDelegate(this, m_ui->TypeCbx));
    connect(m_ui->ReminderChk, &QCheckBox::toggled, this, &TTaskForm::ReminderChkClick);
    connect(m_ui->LocationBtn, &QToolButton::clicked, this, &TTaskForm::LocationBtnClick);
    connect(m_ui->LocationClearBtn, &QToolButton::clicked, this, &TTaskForm::LocationClearBtnClick);
    m_ui->PageControl->setCurrentWidget(m_ui->GeneralSheet);
    m_ui->DescEdit->setFocus();
}

TTaskForm::~TTaskForm() = default;

void TTaskForm::FillLists()
{
    for (int i = 0; i < static_cast<int>(TaskTypeNames.size()); ++i) {
        const QPixmap* icon = TaskTypeBitmap(i);
        m_ui->TypeCbx->addItem(icon ? QIcon(*icon) : QIcon(), TaskTypeNames[static_cast<size_t>(i)]);
    }
    for (const QString& name : TaskStateNames)
        m_ui->StatusCbx->addItem(name);
}

void TTaskForm::LoadTask(const TKaTaskObject& Task)
{
    FillLists();
    m_ui->StartTimeEdit->SetText(TimeToStr(Task.Start));
    m_ui->StartDateEdit->setDate(ToQDate(Task.Start));
    m_ui->EndTimeEdit->SetText(TimeToStr(Task.Finish));
    m_ui->EndDateEdit->setDate(ToQDate(Task.Finish));
    m_ui->DescEdit->setText(Task.Description);
    m_ui->WhereEdit->setText(Task.Where);
    m_ui->NotesMemo->setPlainText(Task.Notes);
    m_ui->ReminderChk->setChecked(Task.RemindEvery > 0);
    if (m_ui->ReminderChk->isChecked())
        m_ui->EveryEdit->setValue(Task.RemindEvery);
    m_ui->PrivateChk->setChecked(Task.Private);
    m_ui->PriorityCbx->setCurrentIndex(Task.Priority);
    m_ui->TypeCbx->setCurrentIndex(Task.TaskType);
    m_ui->StatusCbx->setCurrentIndex(Task.State);
    UpdateReminderControls();
}

TDateTime TTaskForm::StartDateTime() const
{
    const TDateTime time = StrToTime(m_ui->StartTimeEdit->Text());
    return FromQDate(m_ui->StartDateEdit->date()) + time;
}

TDateTime TTaskForm::FinishDateTime() const
{
    const TDateTime time = StrToTime(m_ui->EndTimeEdit->Text());
    return FromQDate(m_ui->EndDateEdit->date()) + time;
}

void TTaskForm::SaveTask(TKaTaskObject& Task)
{
    Task.Start = StartDateTime();
    Task.Finish = FinishDateTime();
    Task.Description = m_ui->DescEdit->text();
    Task.Where = m_ui->WhereEdit->text();
    Task.Notes = m_ui->NotesMemo->toPlainText();
    Task.RemindEvery = m_ui->ReminderChk->isChecked() ? StrToInt(m_ui->EveryEdit->Text()) : 0;
    Task.Private = m_ui->PrivateChk->isChecked();
    Task.Priority = static_cast<std::uint8_t>(m_ui->PriorityCbx->currentIndex());
    Task.TaskType = static_cast<std::uint8_t>(m_ui->TypeCbx->currentIndex());
    Task.State = static_cast<std::uint8_t>(m_ui->StatusCbx->currentIndex());
}

void TTaskForm::UpdateReminderControls()
{
    const bool remind = m_ui->ReminderChk->isChecked();
    m_ui->EveryLabel->setVisible(remind);
    m_ui->EveryEdit->setVisible(remind);
    m_ui->Label10->setVisible(remind);
}

void TTaskForm::ReminderChkClick()
{
    UpdateReminderControls();
}

void TTaskForm::FormCloseQuery(bool& CanClose)
{
    const TDateTime start = StartDateTime();
    const TDateTime finish = FinishDateTime();
    if (start > finish && m_modalResult == Accepted) {
        ShowMessage(QStringLiteral("The time of start exceeds time of end."));
        CanClose = false;
        return;
    }
    // A reminder text that is not a whole number would fail half-way through
    // storing the task, so OK is refused before anything is stored.
    if (m_modalResult == Accepted && m_ui->ReminderChk->isChecked())
        StrToInt(m_ui->EveryEdit->Text());
}

void TTaskForm::done(int result)
{
    m_modalResult = result;
    bool canClose = true;
    try {
        FormCloseQuery(canClose);
    } catch (...) {
        // A time that does not parse keeps the dialog open, whatever button
        // was pressed, until it is corrected.
        m_modalResult = 0;
        ShowError(ErrorMessage(std::current_exception()));
        return;
    }
    if (!canClose) {
        m_modalResult = 0;
        return;
    }
    QDialog::done(result);
}

void TTaskForm::LocationBtnClick() {}

void TTaskForm::LocationClearBtnClick()
{
    m_ui->WhereEdit->clear();
}

void TTaskForm::TypeCbxDrawItem(QPainter& canvas, int Index, const QRect& Rect, bool focused)
{
    QRect r = Rect;
    if (const QPixmap* icon = TaskTypeBitmap(Index)) {
        canvas.drawPixmap(r.left(), r.top(), *icon);
        r.setLeft(r.left() + icon->width() + 2);
    }
    r.adjust(0, 1, 0, -1);
    DrawSingleLine(canvas, r, m_ui->TypeCbx->itemText(Index));
    if (focused)
        DrawFocusRect(canvas, Rect);
}

bool EditTask(TKaTaskObject& task)
{
    const auto form = std::make_unique<TTaskForm>();
    form->LoadTask(task);
    const bool result = form->exec() == QDialog::Accepted;
    if (result)
        form->SaveTask(task);
    return result;
}

} // namespace tolmeca
