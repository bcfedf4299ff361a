#pragma once

#include <QPixmap>

// The maker's logo, drawn rather than loaded so the program needs no image file.
QPixmap drawMakerLogo(const QSize &size);
