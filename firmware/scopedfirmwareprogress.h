#pragma once

#include "firmwareprogress.h"

// Installs a progress receiver for the lifetime of a scope, so that no report outlives its receiver.
class ScopedFirmwareProgress
{
public:
    explicit ScopedFirmwareProgress(const FirmwareProgress *progress) { setFirmwareProgress(progress); }
    ~ScopedFirmwareProgress() { setFirmwareProgress(nullptr); }
    ScopedFirmwareProgress(const ScopedFirmwareProgress &) = delete;
    ScopedFirmwareProgress &operator=(const ScopedFirmwareProgress &) = delete;
};
