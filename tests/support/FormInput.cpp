/*
 * Plays a person's mouse and keys into form fields and renders planner options as text. The typing
 * helpers click a control first, so that it has the focus, and then send the keys straight to it.
 */
#include "FormInput.h"

#include "Conversions.h"
#include "FormChild.h"
#include "MaskEdit.h"
#include "SpinEdit.h"
#include "TaskFrm.h"

#include <QCheckBox>
#include <QTest>

namespace tolmeca {

void ReplaceTime(TMaskEdit* edit, const char* keys)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QLatin1String(keys));
}

void TypeReminder(TTaskForm& form, const char* keys)
{
    auto* ticked = Child<QCheckBox>(form, "ReminderChk");
    if (!ticked->isChecked())
        QTest::mouseClick(ticked, Qt::LeftButton);
    auto* minutes = Child<TSpinEdit>(form, "EveryEdit");
    QTest::mouseClick(minutes, Qt::LeftButton);
    QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
    // Typing alone would replace the selection; the separate Delete leaves the field empty even
    // when `keys` is empty.
    QTest::keyClick(minutes, Qt::Key_Delete);
    QTest::keyClicks(minutes, QString::fromUtf8(keys));
}

void PressEnter(QWidget& dialog)
{
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
}

QString Describe(const TPlannerOptions& options)
{
    // Each time also appears as its raw number: 17 digits tell apart doubles that may print as the
    // same time.
    return QStringLiteral("week %1-%2, day %3 (%4)-%5 (%6), scale %7")
        .arg(options.WeekStart)
        .arg(options.WeekEnd)
        .arg(TimeToStr(options.DayStart))
        .arg(options.DayStart, 0, 'g', 17)
        .arg(TimeToStr(options.DayEnd))
        .arg(options.DayEnd, 0, 'g', 17)
        .arg(options.Scale);
}

} // namespace tolmeca
