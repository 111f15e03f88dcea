#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tolmeca {

// A control of a form, found by the object name its form description gives
// it, as a user finds it by its place. A missing or renamed control ends the
// test at once with its name, instead of a null pointer later.
template <class T>
T* Child(const QObject& form, const char* name)
{
    T* child = form.findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("%s has no %s named %s", qPrintable(form.objectName()), T::staticMetaObject.className(), name);
    return child;
}

} // namespace tolmeca
