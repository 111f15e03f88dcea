#pragma once

#include <QSslConfiguration>
#include <QTemporaryDir>

namespace tolmeca {

// A certificate for 127.0.0.1 signed by itself, as a home server has; its
// files are made in `dir`.
QSslConfiguration selfSignedTls(const QTemporaryDir& dir);

} // namespace tolmeca
