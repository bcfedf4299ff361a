#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// The program's entry: creates the application, then the main window through createWindow, and runs the
// message loop until the window has closed. An exception that escapes is shown in the error box while the
// application still exists, and the program ends with 0. createWindow may instead answer without a window
// (a command-line option that only prints): it then sets the exit code and returns no window.
using WindowFactory = std::function<std::unique_ptr<QWidget>(int *exitCode)>;
int runProgram(int &argc, char **argv, const WindowFactory &createWindow);
