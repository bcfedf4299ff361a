/*
 * Sees every key press and release in the application and records, per side, whether Shift and
 * Ctrl are held, using native virtual key codes. sameSideShiftControlHeld answers from those four
 * flags. The filter never swallows an event; each path passes it on to QObject::eventFilter.
 */
#include "sidemodifiertracker.h"

#include <QEvent>
#include <QKeyEvent>

SideModifierTracker::SideModifierTracker(QObject *parent) : QObject(parent) {}

bool SideModifierTracker::sameSideShiftControlHeld() const
{
    // Left Shift with right Ctrl gives false; only a matching side counts.
    return (m_shiftRight && m_controlRight) || (m_shiftLeft && m_controlLeft);
}

bool SideModifierTracker::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        // Keys released while another window had the focus never reach us.
        m_shiftLeft = m_shiftRight = m_controlLeft = m_controlRight = false;
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Repeats come while the key stays held, so they must not change its flag.
    if (key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    const bool down = type == QEvent::KeyPress;
    switch (key->nativeVirtualKey()) {
    case ShiftLeft:
        m_shiftLeft = down;
        break;
    case ShiftRight:
        m_shiftRight = down;
        break;
    case ControlLeft:
        m_controlLeft = down;
        break;
    case ControlRight:
        m_controlRight = down;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
