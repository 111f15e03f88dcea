#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

enum class TMessageKind { Information, Error };

// Where messages for the user go: message boxes by default; tests put a
// recorder here. Returns the sink it replaced.
using TMessageSink = std::function<void(TMessageKind kind, const QString& text)>;
TMessageSink SetMessageSink(TMessageSink sink);

// Hands an error to the message loop to be shown once control is back there;
// for errors met where showing a box is not safe, such as inside a paint.
void RaiseLater(std::exception_ptr error);

// An information box with an OK button.
void ShowMessage(const QString& text);
// The message of an error that reached the message loop.
void ShowError(const QString& text);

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
