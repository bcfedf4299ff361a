#pragma once

#include "memoview.h"

#include <QList>

// One band of a page; its kind (which member of ReportLayout holds it) decides where it prints.
// Geometry is in pixels at 96 per inch.
struct ReportBand
{
    QString name;
    qreal left = 0;
    qreal width = 0;
    qreal height = 0;
    bool allowSplit = false;
    // Grows with the wrapped text of its stretching memos; only bands that flow (master data, summary).
    bool stretched = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    QList<MemoView> memos;
    // Where picture views named VerificationCode stand: the report's verification code is drawn there as a
    // QR code.
    QList<QRectF> codePictures;
};
