#pragma once

#include <QtGlobal>

#include <functional>

// Told how many records are printed so far out of how many; the caller may also pump window messages here.
using RenderProgress = std::function<void(qsizetype done, qsizetype total)>;
