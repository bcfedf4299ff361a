#pragma once

class QWidget;

// SIGTERM (a logout, a shutdown, `kill`), SIGHUP and SIGINT close the window as its close button would: a run in
// progress ends as closed and is recorded, settings and log are written, and the program then ends by itself.
// The handler only writes a byte to a pipe; the window is closed from the message loop.
void closeWindowOnTermination(QWidget *window);
