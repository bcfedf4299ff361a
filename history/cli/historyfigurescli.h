#pragma once

#include <QStringList>

#include <optional>

// `veko5000-history yield|pareto|benches [filters] [--csv|--json]`: the shop's figures on the command line.
// The exit code when the first argument names one of these commands, nothing otherwise.
std::optional<int> runFiguresCommand(const QStringList &arguments);
