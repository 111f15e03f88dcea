#pragma once

#include "FormChild.h"
#include "MaskEdit.h"
#include "TaskFrm.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tolmeca {

// Runs the steps on the modal dialog of the given class once its own event
// loop runs, that is after the caller has opened it. A dialog the steps leave
// open is cancelled (a task dialog with valid times first, as it refuses to
// close on others), so that a failed step cannot hang the test.
template <class Dialog>
void WhenModalOpens(std::function<void(Dialog&)> steps, bool* ran = nullptr)
{
    QTimer::singleShot(0, qApp, [steps = std::move(steps), ran] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the dialog is not open");
        if (ran)
            *ran = true;
        steps(*dialog);
        if (!dialog->isVisible())
            return;
        if (auto* taskForm = qobject_cast<TTaskForm*>(dialog)) {
            Child<TMaskEdit>(*taskForm, "StartTimeEdit")->SetText(QStringLiteral("0:00:00"));
            Child<TMaskEdit>(*taskForm, "EndTimeEdit")->SetText(QStringLiteral("0:00:00"));
        }
        dialog->reject();
    });
}

} // namespace tolmeca
