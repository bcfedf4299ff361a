#pragma once

#include <QStringList>

// The families to ask for a template's font name: the name itself first, then a free font with the same
// metrics or the same feel, so that Windows-made templates keep their line lengths.
QStringList fontFamilies(const QString &templateFontName);
