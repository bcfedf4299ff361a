#pragma once

#include "reportlayout.h"

// What reading a template gave: a layout, or why there is none. Missing and unreadable files leave the
// choice to the caller, which may print with ReportLayout::reference() instead; a refused template must not
// print at all.
struct TemplateReadResult
{
    enum class Status { Loaded, Missing, Unreadable, Refused };

    Status status = Status::Refused;
    ReportLayout layout;
    // Names the file and the reason; empty when loaded.
    QString error;

    bool ok() const { return status == Status::Loaded; }
    bool canFallBack() const { return status == Status::Missing || status == Status::Unreadable; }
};
