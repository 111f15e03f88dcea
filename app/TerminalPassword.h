#pragma once

#include <QString>
#include <optional>

namespace tolmeca {

// Asks for a password on the controlling terminal without showing what is
// typed. Nothing when the process has no terminal.
std::optional<QString> AskPasswordOnTerminal(const QString& prompt);

} // namespace tolmeca
