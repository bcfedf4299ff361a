#pragma once

#include "uploadrequest.h"

#include <QString>

// The request of one press of Submit: every program file of the table that exists in folder (which
// ends in a separator), then the fields "Subject" and "OSType"; folder's "log.txt" records a file that
// turns out unreadable and is left out.
UploadRequest logSubmissionRequest(const QString &folder, const QString &subject, const QString &osType);
