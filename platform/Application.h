#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace tolmeca {

enum class TMessageKind { Information, Error };

// Where messages for the user go: message boxes by default; tests put a
// recorder here. Returns the sink it replaced.
using TMessageSink = std::function<void(TMessageKind kind, const QString& text)>;
TMessageSink SetMessageSink(TMessageSink sink);

// An information box with an OK button.
void ShowMessage(const QString& text);
// The message of an error, in an error box.
void ShowError(const QString& text);

// The message of an error, whatever its type.
QString ErrorMessage(std::exception_ptr error);

// Shows an error once control is back in the event loop: for errors met where
// a message box must not open, such as inside a paint or a focus change.
void ShowErrorLater(const QString& text);
// The same for information.
void ShowMessageLater(const QString& text);

// Runs code that Qt calls (an event handler, a slot) and shows its error
// there. Qt's widget libraries are built without exception support, so an
// error must never unwind through them: it would skip their clean-up.
template <typename Handler>
void HandleErrors(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ShowError(ErrorMessage(std::current_exception()));
    }
}

// The same for handlers that run in the middle of a layout change (a resize,
// a scroll, a drag): a message box there would run a nested event loop while
// the widgets are half updated, so the error is shown from the loop instead.
template <typename Handler>
void HandleErrorsLater(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ShowErrorLater(ErrorMessage(std::current_exception()));
    }
}

// The application object: an error thrown by any handler is shown and the
// loop goes on, also inside modal dialogs.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void SetTitle(const QString& title);
    QString Title() const;
};

} // namespace tolmeca
