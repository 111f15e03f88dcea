#pragma once

#include <functional>

class QWidget;

namespace tolmeca {

// The whole program: with a command (import, export, list, sync, print, --help,
// --version) it runs that without a window; otherwise it opens the calendar,
// shows the main window and runs the event loop. beforeShow, when given,
// sees the main window just before it is shown.
int RunProgram(int argc, char** argv, const std::function<void(QWidget&)>& beforeShow = {});

} // namespace tolmeca
