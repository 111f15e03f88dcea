#pragma once

class QString;

namespace tolmeca {

// Runs as a child process: starts Tolmeca's main window ("tolmeca") or a main
// window showing a line of text ("text") and exits once the first frame is
// painted.
int RunStartupChild(const char* mode, int argc, char** argv);

// The executable whose children the startup benchmarks time.
void SetStartupExecutable(const QString& path);

} // namespace tolmeca
