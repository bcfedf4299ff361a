/*
 * Lists the font families to request for a template's font name: the name itself, then a
 * substitute when it matches one of four known names regardless of case. For example, "arial"
 * gives "arial" and "Liberation Sans", and any other name gives a one-entry list.
 */
#include "fontfamilies.h"

#include <array>
#include <utility>

QStringList fontFamilies(const QString &templateFontName)
{
    static const std::array<std::pair<QLatin1String, QLatin1String>, 4> substitutes{{
        {QLatin1String("Courier New"), QLatin1String("Liberation Mono")},
        {QLatin1String("Arial"), QLatin1String("Liberation Sans")},
        {QLatin1String("Tahoma"), QLatin1String("DejaVu Sans")},
        {QLatin1String("Consolas"), QLatin1String("DejaVu Sans Mono")},
    }};
    QStringList families{templateFontName};
    for (const auto &[name, substitute] : substitutes) {
        if (templateFontName.compare(name, Qt::CaseInsensitive) == 0)
            families.append(substitute);
    }
    return families;
}
