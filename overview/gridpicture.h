#pragma once

#include "checkgrid.h"
#include "gridgeometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture's sizes: like the screen's, but a lap may be a single pixel wide.
GridMetrics pictureMetrics();
// The sizes of the picture of `grid`: its label column holds every check name whole.
GridMetrics pictureMetrics(const CheckGrid &grid);

// The overview as a picture of its own, every lap its own column up to 1,200 pixels of cells.
QImage renderGridImage(const CheckGrid &grid);

// Whether pictures can be saved as SVG in this build.
bool svgPicturesAvailable();

// The picture as an SVG document; empty when SVG is not available in this build or the drawing failed.
QByteArray gridSvg(const CheckGrid &grid);

// Writes the picture to `path`: SVG when the name ends in .svg, PNG otherwise. The file is written whole or
// not at all; on failure `error` says why.
bool saveGridPicture(const CheckGrid &grid, const QString &path, QString *error);
