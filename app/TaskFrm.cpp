/*
 * Shows a task in a dialog and writes the entries back only when they are accepted. EditTask holds
 * the order: LoadTask, exec, then SaveTask after OK. Before the dialog closes, done has
 * FormCloseQuery check the entries, because SaveTask converts the same texts without checks of its
 * own. Times are shown in the zone named in the zone field (WallClock) and turned back into local
 * ones (LocalTime); for whole days only the dates count. The stored state the entries started from
 * travels along from load to save, also when the task changes elsewhere meanwhile.
 */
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
#include "Planner.h"
#include "RepeatEditor.h"
#include "TaskRecordMapping.h"
#include "TypeItemDelegate.h"

#include <QCompleter>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeZone>
#include <memory>

namespace tolmeca {

namespace {

const QString FloatingZone = QStringLiteral("Floating");

// An empty id and "Etc/UTC" both become "UTC", the one spelling that TypedZone tests for and
// ZoneNames offers.
QString SystemZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() || id == "Etc/UTC" ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

// The zone the dialog's times are typed in; invalid for floating times and
// for a zone Qt does not know, whose times are typed as local ones.
QTimeZone TypedZone(const QString& name)
{
    if (name == u"UTC")
        return QTimeZone::utc();
    return name == FloatingZone ? QTimeZone() : QTimeZone(name.toUtf8());
}

// The date and time a clock in `zone` shows at that local time.
std::pair<QDate, TDateTime> WallClock(TDateTime local, const QTimeZone& zone)
{
    // On a computer set to Berlin in winter, 15:00 shows as 09:00 for America/New_York, and 03:00
    // as 21:00 of the day before, which is why the date comes back with the time. An invalid zone
    // leaves the local time unchanged.
    const QDateTime there = zone.isValid() ? ToQDateTime(local).toTimeZone(zone) : ToQDateTime(local);
    return {there.date(), EncodeTime(there.time().hour(), there.time().minute(), there.time().second(), 0)};
}

// What the zone field offers: floating, UTC and the zones of the system's database.
QStringList ZoneNames()
{
    QStringList names{FloatingZone, QStringLiteral("UTC")};
    // Ids without a slash, such as "CET", are left out, so FormCloseQuery refuses them unless the
    // task was loaded with one.
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        if (id.contains('/') && !id.startsWith("Etc/"))
            names << QString::fromUtf8(id);
    return names;
}

} // namespace

TTaskForm::TTaskForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTaskForm>())
{
    m_ui->setupUi(this);
    ScaleForm(*this);
    // Fixed only after the scaling, as the size taken is the scaled one.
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
    connect(m_ui->AllDayChk, &QCheckBox::toggled, this, &TTaskForm::AllDayChkClick);
    // Typing "york" offers America/New_York.
    auto* completer = new QCompleter(ZoneNames(), m_ui->ZoneEdit);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_ui->ZoneEdit->setCompleter(completer);
    // The repeat's defaults and next dates follow the start.
    connect(m_ui->StartDateEdit, &QDateEdit::dateChanged, m_repeat, &TRepeatEditor::SetStartDate);
    m_ui->PageControl->setCurrentWidget(m_ui->GeneralSheet);
    m_ui->DescEdit->setFocus();
}

TTaskForm::~TTaskForm() = default;

void TTaskForm::FillLists()
{
    // An entry's position is the code kept in the task: LoadTask selects by it and SaveTask stores
    // it, so entries must keep the order of the name tables.
    for (int i = 0; i < static_cast<int>(TaskTypeNames.size()); ++i) {
        const QPixmap* icon = TaskTypeBitmap(i);
        m_ui->TypeCbx->addItem(icon ? QIcon(*icon) : QIcon(), TaskTypeNames[static_cast<size_t>(i)]);
    }
    for (const QString& name : TaskStateNames)
        m_ui->StatusCbx->addItem(name);
}

void TTaskForm::LoadTask(const TKaTaskObject& Task)
{
    // LoadTask runs again when the user takes a new version; filling the lists a second time would
    // double their entries.
    if (m_ui->TypeCbx->count() == 0)
        FillLists();
    // Kept for SaveTask, together with the times below, as the state the entries are based on.
    m_basedOn = Task.StoredText;
    m_loadedTimes = Task.Stored;
    const TPlannerOptions options = Task.View ? Task.View->PlannerOptions() : DefaultPlannerOptions();
    m_dayStart = options.DayStart;
    m_scale = options.Scale;
    // Floating comes first. A task without a zone, or one for whole days, gets the system's, so
    // the field has a usable zone should "all day" be unticked.
    m_loadedZone = Task.Floating ? FloatingZone : Task.Zone.isEmpty() || Task.AllDay ? SystemZone() : Task.Zone;
    m_ui->ZoneEdit->setText(m_loadedZone);
    // Whole days are not converted: midnight seen from another zone could fall on the day before.
    const QTimeZone zone = Task.AllDay ? QTimeZone() : TypedZone(m_loadedZone);
    const auto [startDate, startTime] = WallClock(Task.Start, zone);
    const auto [finishDate, finishTime] = WallClock(Task.Finish, zone);
    m_ui->StartTimeEdit->SetText(TimeToStr(startTime));
    m_ui->StartDateEdit->setDate(startDate);
    m_ui->EndTimeEdit->SetText(TimeToStr(finishTime));
    m_ui->EndDateEdit->setDate(finishDate);
    {
        // Unticking the box would run AllDayChkClick, which replaces the times just loaded with
        // proposed ones; so the signal is held back and UpdateTimeControls called directly.
        const QSignalBlocker quiet(m_ui->AllDayChk);
        m_ui->AllDayChk->setChecked(Task.AllDay);
    }
    UpdateTimeControls();
    m_ui->DescEdit->setText(Task.Description);
    m_ui->WhereEdit->setText(Task.Where);
    m_ui->NotesMemo->setPlainText(Task.Notes);
    // Zero stands for no reminder, here and in SaveTask; the minutes field then keeps the value it
    // had.
    m_ui->ReminderChk->setChecked(Task.RemindEvery > 0);
    if (m_ui->ReminderChk->isChecked())
        m_ui->EveryEdit->setValue(Task.RemindEvery);
    m_ui->PrivateChk->setChecked(Task.Private);
    m_ui->PriorityCbx->setCurrentIndex(Task.Priority);
    m_ui->TypeCbx->setCurrentIndex(Task.TaskType);
    m_ui->StatusCbx->setCurrentIndex(Task.State);
    // Comes after the dates are set, since their signal calls SetStartDate: this way the page
    // receives the rule and its start last.
    m_repeat->Load(Task.Rule, ToQDateTime(Task.Start));
    // The box sends no signal when it already had the right state, so the fields are brought into
    // line here in any case.
    UpdateReminderControls();
}

// The way back from WallClock: 09:00 typed for America/New_York becomes 15:00 on a computer set to
// Berlin in winter. A text that is no time raises an error, which done catches.
TDateTime TTaskForm::LocalTime(const QDate& date, const QString& time) const
{
    const TDateTime wall = FromQDate(date) + StrToTime(time);
    const QTimeZone zone = TypedZone(m_ui->ZoneEdit->text().trimmed());
    if (!zone.isValid())
        return wall;
    // A time the zone's clocks skip is left as typed, for FormCloseQuery to refuse.
    const QDateTime there(date, ToQDateTime(wall).time(), zone);
    return there.isValid() ? FromQDateTime(there) : wall;
}

TDateTime TTaskForm::StartDateTime() const
{
    if (m_ui->AllDayChk->isChecked())
        return FromQDate(m_ui->StartDateEdit->date());
    return LocalTime(m_ui->StartDateEdit->date(), m_ui->StartTimeEdit->Text());
}

// With rows of 30 minutes, whole days ending on 5 May finish at 23:30 that day: midnight of 6 May
// less one row.
TDateTime TTaskForm::FinishDateTime() const
{
    // A planner's finish is the start of its last row: of the last day's, for whole days.
    if (m_ui->AllDayChk->isChecked())
        return FromQDate(m_ui->EndDateEdit->date().addDays(1)) - EncodeTime(0, m_scale, 0, 0);
    return LocalTime(m_ui->EndDateEdit->date(), m_ui->EndTimeEdit->Text());
}

void TTaskForm::UpdateTimeControls()
{
    const bool timed = !m_ui->AllDayChk->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->StartTimeEdit, m_ui->EndTimeEdit, m_ui->ZoneLabel, m_ui->ZoneEdit})
        control->setVisible(timed);
}

// Only unticking changes the times. Whole days have none to go back to, so the first hour of the
// planner's day is proposed: 8:00 to 9:00 on the start date when the day starts at 8:00.
void TTaskForm::AllDayChkClick()
{
    if (!m_ui->AllDayChk->isChecked()) {
        m_ui->StartTimeEdit->SetText(TimeToStr(m_dayStart));
        m_ui->EndTimeEdit->SetText(TimeToStr(m_dayStart + EncodeTime(1, 0, 0, 0)));
        m_ui->EndDateEdit->setDate(m_ui->StartDateEdit->date());
    }
    UpdateTimeControls();
}

// Relies on FormCloseQuery having passed these entries: a conversion that failed here would leave
// the task half changed.
void TTaskForm::SaveTask(TKaTaskObject& Task)
{
    Task.Start = StartDateTime();
    Task.Finish = FinishDateTime();
    Task.AllDay = m_ui->AllDayChk->isChecked();
    // For whole days the task's Zone and Floating stay as they were, since the zone field is
    // hidden.
    if (!Task.AllDay) {
        const QString zone = m_ui->ZoneEdit->text().trimmed();
        Task.Floating = zone == FloatingZone;
        Task.Zone = Task.Floating ? QString() : zone;
    }
    Task.Description = m_ui->DescEdit->text();
    Task.Where = m_ui->WhereEdit->text();
    Task.Notes = m_ui->NotesMemo->toPlainText();
    Task.RemindEvery = m_ui->ReminderChk->isChecked() ? StrToInt(m_ui->EveryEdit->Text()) : 0;
    Task.Private = m_ui->PrivateChk->isChecked();
    Task.Priority = static_cast<std::uint8_t>(m_ui->PriorityCbx->currentIndex());
    Task.TaskType = static_cast<std::uint8_t>(m_ui->TypeCbx->currentIndex());
    Task.State = static_cast<std::uint8_t>(m_ui->StatusCbx->currentIndex());
    Task.Rule = m_repeat->Rule();
    // The task object may hold a newer version by now, if it changed elsewhere and the user kept
    // editing. Putting back the state from loading shows what the entries were really based on.
    Task.Stored = m_loadedTimes;
    Task.StoredText = m_basedOn;
}

void TTaskForm::ChangedElsewhere(const TKaTaskObject& Task, bool removed)
{
    // A second removal is no news. A change after a removal is: the task is back, so the flag is
    // taken down again below.
    if (removed && m_removedElsewhere)
        return;
    // The latest notice replaces the one before; closing that is no click on "Take the new
    // version", so the entries stay.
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
        // The task is captured by reference and read only when the answer comes, so what is taken
        // is its state at that moment. It has to outlive the dialog, as it does in EditTask.
        connect(m_notice, &QMessageBox::finished, this, [this, take, &Task] {
            if (m_notice && m_notice->clickedButton() == take)
                LoadTask(Task);
        });
    }
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so whoever reported the change is not held up until the user
    // answers.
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
    // Converted before the result is looked at, so that a time that cannot be read raises its
    // error on Cancel as well.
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
    const QString zone = m_ui->ZoneEdit->text().trimmed();
    // The zone the task came with passes even if it is not in the list; otherwise such a task
    // could not be saved without changing its zone.
    if (!m_ui->AllDayChk->isChecked() && zone != m_loadedZone && !ZoneNames().contains(zone)) {
        refuse(QStringLiteral("'%1' is not a time zone. Pick one from the list.").arg(zone));
        return;
    }
    // Whatever the calendar would refuse once the dialog has closed is
    // refused here, while the entries are still there to be corrected.
    const QTimeZone typed = TypedZone(zone);
    // Tests the date and time as typed, because LocalTime hands a skipped time back unconverted
    // and start and finish no longer show it. Such a time is 02:30 in Berlin on the spring night
    // when the clocks go from 2:00 to 3:00.
    for (const auto& [date, text] : {std::pair(m_ui->StartDateEdit->date(), m_ui->StartTimeEdit->Text()),
                                     std::pair(m_ui->EndDateEdit->date(), m_ui->EndTimeEdit->Text())}) {
        const TDateTime time = FromQDate(date) + StrToTime(text);
        if (!m_ui->AllDayChk->isChecked() && typed.isValid() && !QDateTime(date, ToQDateTime(time).time(), typed).isValid()) {
            refuse(QStringLiteral("%1 does not exist in this time zone: the clocks skip it.").arg(DateTimeToStr(time)));
            return;
        }
    }
    // Now the same for the system's own zone, in which start and finish are given. It is the only
    // such test for floating times and whole days, which the loop above lets pass.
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
        // Checks the number in the text, since that text is what SaveTask converts.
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

// OK, Cancel and closing the window all arrive here. m_modalResult tells FormCloseQuery which
// result is meant and goes back to 0 whenever the dialog stays open.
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

// `r` is the room left for the text: with Rect starting at 4 and an icon 16 wide, the text starts
// at 22. The focus frame goes round the whole Rect, icon included.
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
    // The callback holds a bare pointer to the dialog. Declared after `form`, the guard runs
    // before the dialog is destroyed, also when an exception leaves this function.
    const auto forget = qScopeGuard([&task] { task.OnChangedElsewhere = nullptr; });
    const bool result = form->exec() == QDialog::Accepted;
    if (result)
        form->SaveTask(task);
    // The dialog said so: the change that brings the task back need not.
    task.RemovalTold = result && form->RemovedElsewhere();
    // Set after Cancel too, so the caller learns that the task is gone even when nothing was
    // saved.
    if (removedElsewhere)
        *removedElsewhere = form->RemovedElsewhere();
    return result;
}

} // namespace tolmeca
