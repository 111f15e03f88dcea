#pragma once

#include "Bitmaps.h"
#include "DateFormatScope.h"
#include "MainFrm.h"
#include "MessageRecorder.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

namespace tolmeca {

// What the program's tests need for a whole test case: its pictures, and
// dates written day-month-year.
struct ProgramScope
{
    TBitmapsScope Bitmaps;
    DateFormatScope Dates;
};

// A main window for one test, shown, with the messages meant for the user
// recorded from before it exists.
inline void OpenMainForm(std::unique_ptr<MessageRecorder>& messages, std::unique_ptr<TMainForm>& form)
{
    messages = std::make_unique<MessageRecorder>();
    form = std::make_unique<TMainForm>();
    form->show();
}

// Closes the window, lets messages still due from the event loop arrive and
// frees the boxes it left for the loop, all before the recorder goes.
inline void CloseMainForm(std::unique_ptr<MessageRecorder>& messages, std::unique_ptr<TMainForm>& form)
{
    form.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    messages.reset();
}

} // namespace tolmeca
