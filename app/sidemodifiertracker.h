#pragma once

#include <QObject>

// Tracks which Shift and Ctrl keys are held, per side, from the key events of the whole application.
// Qt's modifier flags do not tell left from right, so the native key codes decide.
class SideModifierTracker : public QObject
{
    Q_OBJECT
public:
    explicit SideModifierTracker(QObject *parent = nullptr);

    // Native virtual key codes (X11/xkb keysyms) of the four keys.
    static constexpr quint32 ShiftLeft = 0xffe1;
    static constexpr quint32 ShiftRight = 0xffe2;
    static constexpr quint32 ControlLeft = 0xffe3;
    static constexpr quint32 ControlRight = 0xffe4;

    // Right Shift with right Ctrl, or left Shift with left Ctrl.
    bool sameSideShiftControlHeld() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_shiftLeft = false;
    bool m_shiftRight = false;
    bool m_controlLeft = false;
    bool m_controlRight = false;
};
