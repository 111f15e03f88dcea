#pragma once

class QString;

namespace tolmeca {

// Runs as a child process: starts Tolmeca's main window ("tolmeca"), a main
// window of plain Qt widgets showing what Tolmeca's shows ("plain", with the
// file describing it), or a main window showing a line of text ("text"), and
// exits once the first frame is painted.
int RunStartupChild(const char* mode, int argc, char** argv);

// The executable whose children the startup benchmarks time.
void SetStartupExecutable(const QString& path);

} // namespace tolmeca
