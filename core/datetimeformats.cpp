/*
 * Keeps one settings object for the whole program; its constructor and reset() both restore the
 * default pictures and the system locale.
 */
#include "datetimeformats.h"

DateTimeFormats &DateTimeFormats::instance()
{
    static DateTimeFormats formats;
    return formats;
}

DateTimeFormats::DateTimeFormats()
{
    reset();
}

void DateTimeFormats::reset()
{
    m_shortDate = defaultShortDate();
    m_longTime = defaultLongTime();
    m_locale = QLocale::system();
}
