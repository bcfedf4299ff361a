#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Screen readers read a report through this: the text of its lines, line by line, the caret and the selection,
// and each line's colour as the text attribute "color". Installed once by the first report view.
QAccessibleInterface *reportViewAccessible(const QString &className, QObject *object);
