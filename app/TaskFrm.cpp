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
#include "RepeatEditor.h"
#include "TaskRecordMapping.h"
#include "TypeItemDelegate.h"

#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <memory>

namespace tolmeca {

TTaskForm::TTaskForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTaskForm>())
{
    m_ui->setupUi(this);
    ScaleForm(*this);
    setFixedSize(size());
    // Placed by its own layout, the page fits whatever the form's scale.
    m_repeat = new TRepeatEditor(m_ui->PageControl);
    m_ui->PageControl->insertTab(1, m_repeat, QStringLiteral("R&epeat"));
    TMnemonicOrder::Install(*this);
    const QString dateFormat = FormatSettings().ShortDateFormat();
    // The calendar keeps times from 1900 to 2199, and a task's stored end
    // lies a row, at most an hour, after its finish: the last day is left out
    // so that no end falls in 2200.
    const QDate firstDay(1900, 1, 1);
    const QDate lastDay(2199, 12, 30);
    for (QDateEdit* edit : {m_ui->StartDateEdit, m_ui->EndDateEdit}) {
        edit->setDisplayFormat(dateFormat);
        edit->setDateRange(firstDay, lastDay);
    }
    m_ui->TypeCbx->setItemDelegate(new TTypeItemDelegate(this, m_ui->TypeCbx));
    connect(m_ui->ReminderChk, &QCheckBox::toggled, this, &TTaskForm::ReminderChkClick);
    connect(m_ui->LocationBtn, &QToolButton::clicked, this, &TTaskForm::LocationBtnClick);
    connect(m_ui->LocationClearBtn, &QToolButton::clicked, this, &TTaskForm::LocationClearBtnClick);
    // The repeat's defaults and next dates follow the start.
    connect(m_ui->StartDateEdit, &QDateEdit::dateChanged, m_repeat, &TRepeatEditor::SetStartDate);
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
    if (m_ui->TypeCbx->count() == 0)
        FillLists();
    m_basedOn = Task.StoredText;
    m_loadedTimes = Task.Stored;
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
    m_repeat->Load(Task.Rule, ToQDateTime(Task.Start));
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
    Task.Rule = m_repeat->Rule();
    Task.Stored = m_loadedTimes;
    Task.StoredText = m_basedOn;
}

void TTaskForm::ChangedElsewhere(const TKaTaskObject& Task, bool removed)
{
    if (removed && m_removedElsewhere)
        return;
    if (m_notice)
        m_notice->close();
    if (removed) {
        m_removedElsewhere = true;
        m_notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Task deleted elsewhere"),
                                   QStringLiteral("This task was deleted elsewhere (by a sync) while you edited it.\n\n"
                                                  "OK keeps it, with your entries; Cancel lets it go."),
                                   QMessageBox::Ok, this);
    } else {
        m_removedElsewhere = false;
        m_notice = new QMessageBox(QMessageBox::Question, QStringLiteral("Task changed elsewhere"),
                                   QStringLiteral("This task was changed elsewhere (by a sync) while you edited it.\n\n"
                                                  "Take the new version, or keep editing? What you changed then goes onto the new "
                                                  "version; where you both changed the same detail, yours becomes a conflicted copy."),
                                   QMessageBox::NoButton, this);
        QPushButton* take = m_notice->addButton(QStringLiteral("&Take the new version"), QMessageBox::AcceptRole);
        m_notice->setDefaultButton(m_notice->addButton(QStringLiteral("&Keep editing"), QMessageBox::RejectRole));
        connect(m_notice, &QMessageBox::finished, this, [this, take, &Task] {
            if (m_notice && m_notice->clickedButton() == take)
                LoadTask(Task);
        });
    }
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    m_notice->open();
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
    if (m_modalResult != Accepted)
        return;
    const auto refuse = [&CanClose](const QString& message) {
        ShowMessage(message);
        CanClose = false;
    };
    if (start > finish) {
        refuse(QStringLiteral("The time of start exceeds time of end."));
        return;
    }
    // Whatever the calendar would refuse once the dialog has closed is
    // refused here, while the entries are still there to be corrected.
    for (const TDateTime time : {start, finish}) {
        if (!ToQDateTime(time).isValid()) {
            refuse(QStringLiteral("%1 does not exist in this time zone: the clocks skip it.").arg(DateTimeToStr(time)));
            return;
        }
    }
    if (m_ui->ReminderChk->isChecked()) {
        // A text that is not a whole number raises its error here, not
        // half-way through storing the task.
        const TSpinEdit& every = *m_ui->EveryEdit;
        const int minutes = StrToInt(every.Text());
        if (minutes < every.MinValue() || minutes > every.MaxValue()) {
            refuse(QStringLiteral("Reminders come every %1 to %2 minutes, not %3.")
                       .arg(every.MinValue())
                       .arg(every.MaxValue())
                       .arg(minutes));
            return;
        }
    }
    // A task loaded with a code that has no entry leaves its list empty.
    if (m_ui->TypeCbx->currentIndex() < 0 || m_ui->StatusCbx->currentIndex() < 0
        || m_ui->PriorityCbx->currentIndex() < 0)
        refuse(QStringLiteral("Choose a type, a state and a priority."));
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

bool EditTask(TKaTaskObject& task, bool* removedElsewhere)
{
    const auto form = std::make_unique<TTaskForm>();
    form->LoadTask(task);
    task.OnChangedElsewhere = [&task, dialog = form.get()](bool removed) { dialog->ChangedElsewhere(task, removed); };
    const auto forget = qScopeGuard([&task] { task.OnChangedElsewhere = nullptr; });
    const bool result = form->exec() == QDialog::Accepted;
    if (result)
        form->SaveTask(task);
    // The dialog said so: the change that brings the task back need not.
    task.RemovalTold = result && form->RemovedElsewhere();
    if (removedElsewhere)
        *removedElsewhere = form->RemovedElsewhere();
    return result;
}

} // namespace tolmeca
