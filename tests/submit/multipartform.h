#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

struct FormPart
{
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray body;
};

// The parts of a multipart/form-data body, in order; empty when the body is malformed.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);
