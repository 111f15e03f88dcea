#pragma once

#include "CommandLine.h"

#include <cstdio>

namespace tolmeca {

// Runs a command that needs no window: import, export or list, or prints
// the help or the version. Returns the exit status; a failure is one line on
// `errors`.
int RunCommand(const TCommandLine& line, std::FILE* output, std::FILE* errors);

} // namespace tolmeca
