#pragma once

#include <QColor>
#include <QString>

// A font as a template states it: the character height is in pixels at 96 per inch.
struct FontSpec
{
    QString name = QStringLiteral("Arial");
    int heightPx = 13;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
