/*
 * Swaps the program's message sink for one that appends to a list, and puts the former sink back
 * at the end.
 */
#include "MessageRecorder.h"

#include <QCoreApplication>

namespace tolmeca {

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageSink([this](TMessageKind kind, const QString& text) { m_messages.append({kind, text}); });
}

MessageRecorder::~MessageRecorder()
{
    // The installed sink holds `this`; nested recorders must go in reverse order.
    SetMessageSink(std::move(m_previous));
}

QStringList MessageRecorder::Texts() const
{
    QStringList texts;
    for (const Message& m : m_messages)
        texts.append(m.Text);
    return texts;
}

QStringList ShownMessages(const MessageRecorder& recorder)
{
    QCoreApplication::processEvents();
    return recorder.Texts();
}

} // namespace tolmeca
