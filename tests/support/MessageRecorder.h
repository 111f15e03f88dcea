#pragma once

#include "Application.h"

#include <QList>
#include <QString>

namespace tolmeca {

// Records the messages meant for the user while it lives, instead of showing
// message boxes.
class MessageRecorder
{
public:
    struct Message
    {
        TMessageKind Kind;
        QString Text;
    };

    MessageRecorder();
    ~MessageRecorder();

    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QList<Message>& Messages() const { return m_messages; }
    QStringList Texts() const;
    void Clear() { m_messages.clear(); }

private:
    QList<Message> m_messages;
    TMessageSink m_previous;
};

// The texts recorded once the messages that are shown from the event loop
// have come too.
QStringList ShownMessages(const MessageRecorder& recorder);

} // namespace tolmeca
