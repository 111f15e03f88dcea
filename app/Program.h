#pragma once

#include <functional>

class QWidget;

// The whole program: application object, fonts and pictures, main window and
// event loop. beforeShow, when given, sees the main window just before it is
// shown.
int RunProgram(int argc, char** argv, const std::function<void(QWidget&)>& beforeShow = {});
