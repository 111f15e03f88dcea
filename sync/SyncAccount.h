#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace tolmeca {

// The server account a calendar syncs with. The password is only held here,
// for the run; whoever fills this in keeps it wherever it belongs.
struct SyncAccount
{
    QUrl server;       // a calendar collection, or any address on the server to discover one from
    QString user;
    QString password;
    QString calendar;  // the calendar's name or the last segment of its address; empty: the first
    // SHA-256 fingerprints of certificates the user agreed to trust although
    // they are not signed by a known authority.
    QList<QByteArray> trustedCertificates;
};

// Limits of the conversation with the server.
struct SyncLimits
{
    int silenceMs = 30000;                   // longest wait for any sign of the server
    qint64 maxAnswerBytes = 64 * 1024 * 1024; // larger answers are refused, not read
};

} // namespace tolmeca
