#pragma once

#include "CommandLine.h"

#include <cstdio>

namespace tolmeca {

// Runs a command that needs no window (import, export, list, sync or
// print), or prints the help or the version. Returns the exit status; a
// failure is one line on `errors`.
int RunCommand(const TCommandLine& line, std::FILE* output, std::FILE* errors);

} // namespace tolmeca
