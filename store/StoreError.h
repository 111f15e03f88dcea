#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tolmeca {

// Every failure of the store: a message for the user and, when a problem lies
// in one iCalendar property, that property's name so a caller holding the
// source text can point at its line.
class StoreError : public std::exception
{
public:
    explicit StoreError(QString message, QString property = {})
        : m_message(std::move(message)), m_property(std::move(property)), m_utf8(m_message.toUtf8())
    {
    }

    const QString& message() const noexcept { return m_message; }
    const QString& property() const noexcept { return m_property; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_property;
    QByteArray m_utf8;
};

} // namespace tolmeca
