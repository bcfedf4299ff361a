#pragma once

#include <cstdio>

struct RunOptions;

// How veko5000-run ends.
enum RunExitCode { AllPassed = 0, CheckFailed = 1, UsageError = 2, RunStopped = 3 };

// One test run as the window's Yes on the test settings starts it, against the tester the program's driver
// finds, writing the same reports, files, log entries and history record; progress and questions on
// `progress` and standard input. SIGINT cancels it. A run that never wrote its headers (no tester, a silent
// one) ends as stopped, as does every run that did not complete its laps; a completed one passed when it
// found no failure.
RunExitCode runOnConsole(const RunOptions &options, std::FILE *progress);
