#pragma once

#include "uploadrequest.h"

#include <QString>

// The request of one press of Submit: every program file of the table that exists in folder (which
// ends in a separator), then the fields "Subject" and "OSType".
UploadRequest logSubmissionRequest(const QString &folder, const QString &subject, const QString &osType);
