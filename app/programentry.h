#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// The program's entry: creates the application, then the main window through createWindow, and runs the
// message loop until the window has closed. An exception that escapes is shown in the error box while the
// application still exists. Always returns 0, the program's exit code.
int runProgram(int &argc, char **argv, const std::function<std::unique_ptr<QWidget>()> &createWindow);
