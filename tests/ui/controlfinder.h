#pragma once

#include <QObject>
#include <QtGlobal>

#include <memory>

// A control of the window by its objectName, the name the screens give it. Tests reach controls only this way,
// so a screen keeps its widgets to itself. A name that is missing, or names a control of another kind, ends
// the test at once with both in the message, rather than with a null pointer somewhere later.
template <class T> T *control(QObject *root, const char *name)
{
    const QList<T *> found = root->findChildren<T *>(QLatin1String(name));
    if (found.size() != 1)
        qFatal("control: %lld controls of kind %s named \"%s\" under %s", qlonglong(found.size()),
               T::staticMetaObject.className(), name, root->metaObject()->className());
    return found.constFirst();
}

// The same for a window the test holds by its owning pointer.
template <class T, class Root> T *control(const std::unique_ptr<Root> &root, const char *name)
{
    return control<T>(root.get(), name);
}
