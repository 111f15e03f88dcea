/*
 * Sends messages and errors to one replaceable sink, a modal message box by default, and turns
 * exceptions that escape event handling into error messages. ShowMessage and ShowError call the
 * sink at once, while the Later forms queue that call for the event loop and return first.
 */
#include "Application.h"

#include "Exceptions.h"

#include <QMessageBox>
#include <exception>

namespace tolmeca {

namespace {

void ShowInBox(TMessageKind kind, const QString& text)
{
    QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TMessageSink& Sink()
{
    static TMessageSink sink = ShowInBox;
    return sink;
}

} // namespace

TMessageSink SetMessageSink(TMessageSink sink)
{
    TMessageSink previous = std::move(Sink());
    // An empty sink brings the message box back, so the Show functions need not check before
    // calling.
    Sink() = sink ? std::move(sink) : TMessageSink(ShowInBox);
    return previous;
}

QString ErrorMessage(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the error by type; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ShowErrorLater(const QString& text)
{
    // The lambda holds its own copy of the text, as the caller's string may be gone when the
    // queued call runs.
    QMetaObject::invokeMethod(
        qApp, [text] { ShowError(text); }, Qt::QueuedConnection);
}

void ShowMessageLater(const QString& text)
{
    QMetaObject::invokeMethod(
        qApp, [text] { ShowMessage(text); }, Qt::QueuedConnection);
}

void ShowMessage(const QString& text)
{
    Sink()(TMessageKind::Information, text);
}

void ShowError(const QString& text)
{
    Sink()(TMessageKind::Error, text);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The error is shown while still being handled, since current_exception would be null
        // after the catch block.
        ShowError(ErrorMessage(std::current_exception()));
    }
    // Handlers of this program catch their errors themselves; this is the
    // last resort for code that does not.
    return true;
}

void TApplication::SetTitle(const QString& title)
{
    // Only the name: a display name would be added to every window's caption.
    setApplicationName(title);
}

QString TApplication::Title() const
{
    return applicationName();
}

} // namespace tolmeca
