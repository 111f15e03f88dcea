#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

namespace tolmeca {

// libical 3 drops components it does not know and parameters outside its
// list, so the text other programs wrote is kept in this tree of unfolded
// content lines and changed line by line; libical only reads values.

struct IcsProperty
{
    QString text; // the unfolded content line without its line break
    int line = 0; // first physical line in the source; 0 when made here

    QString name() const; // upper case
    QString value() const; // as written, still escaped
    // The parameter's value without quotes; empty when absent.
    QString parameter(const QString& parameterName) const;
};

struct IcsComponent
{
    QString name; // upper case
    int line = 0; // line of its BEGIN in the source
    std::vector<IcsProperty> properties;
    std::vector<IcsComponent> children;

    const IcsProperty* property(const QString& propertyName) const;
    void removeProperties(const QString& propertyName);
    // CRLF line breaks, lines folded at 75 octets.
    QString toText() const;
};

// The VCALENDARs of an iCalendar text in UTF-8. Refuses, naming the line,
// anything that is not well-formed content lines in balanced BEGIN/END pairs.
std::vector<IcsComponent> parseIcs(QByteArrayView utf8);

// A single VCALENDAR, as stored for a task.
IcsComponent parseCalendar(const QString& text);

// The one component of a text such as "BEGIN:VTIMEZONE ... END:VTIMEZONE".
IcsComponent parseComponent(const QString& text);

// The TZID parameters of the component and everything inside it.
std::set<QString> zoneIdsIn(const IcsComponent& component);

// One content line made by libical (which escapes and folds it) or by hand.
IcsProperty makeProperty(const QString& contentLine);

// A parameter's value, in quotes where it holds a character that ends one.
QString quotedParameter(const QString& value);

// Splits a TEXT list value at commas that are not escaped.
QStringList splitTextList(const QString& value);

} // namespace tolmeca
