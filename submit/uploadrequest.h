#pragma once

#include <QList>
#include <QString>

// One file to send: read from orgFile, zipped into zip under the name sendAs, sent as the part field.
struct AttachmentItem
{
    QString orgFile;
    QString sendAs;
    QString zip;
    QString field;
};

struct UploadField
{
    QString name;
    QString value;
};

// What one upload sends: the fields first, in order, then the attachments, in order.
struct UploadRequest
{
    QList<AttachmentItem> attachments;
    QList<UploadField> fields;
    // The event log that records an attachment left out because it could not be read; empty: none.
    QString logFile;
};
