/*
 * Runs a body of writes in one transaction on the store's connection; a read-only store throws
 * before the connection is asked for.
 */
#pragma once

#include "CalendarStore.h"
#include "SqlSupport.h"
#include "StoreError.h"

namespace tolmeca {

template <typename Body>
void CalendarStore::write(const QString& action, Body&& body)
{
    if (m_readOnly)
        throw StoreError(QStringLiteral("%1: the calendar %2 is read-only. The calendar is unchanged.").arg(action, m_path));
    QSqlDatabase db = database();
    writeTransaction(db, action, std::forward<Body>(body));
}

} // namespace tolmeca
