/*
 * Builds the window's widgets at fixed pixel positions and gives each one an object name. It also
 * lays out the screens: a shaded frame under the top bar, with a Back button, a title and a bevel
 * line across its top. The remaining helpers give buttons window-wide keys, store an integer Tag
 * as a dynamic property, switch panels between shown and closed, recolour text or background
 * through the palette, and list font fallbacks in order of preference.
 */
#include "controls.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVariant>

QToolButton *makeSpeedButton(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                             int height, const QColor &captionColour, QStyle::StandardPixmap glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, width, height);
    // SP_CustomBase, the default, stands for no glyph and leaves the button showing its caption
    // only.
    if (glyph != QStyle::SP_CustomBase) {
        button->setIcon(QApplication::style()->standardIcon(glyph));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // A default-constructed QColor is invalid, so leaving the colour out keeps the style's text
    // colour.
    if (captionColour.isValid())
        setTextColour(button, captionColour);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    // The defaults of -1 make the label size itself to its text; a width or height of 0 does the
    // same.
    if (width > 0 && height > 0)
        label->resize(width, height);
    else
        label->adjustSize();
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, int left, int top, int width, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Edits and combos share a fixed height of 24 pixels, so controls on one row line up.
    edit->setGeometry(left, top, width, 24);
    // A maxLength of zero or below leaves QLineEdit's own limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QComboBox *makeCombo(QWidget *parent, const char *name, int left, int top, int width, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(left, top, width, 24);
    combo->setEditable(editable);
    // With NoInsert, text typed into an editable combo stays in its edit line and never becomes a
    // list item.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void makeScreenFrame(QFrame *screen, const char *name, int width)
{
    screen->setObjectName(QString::fromLatin1(name));
    screen->setFrameShape(QFrame::StyledPanel);
    // The frame starts at y = 40, below the 40-pixel top bar, and is always 572 pixels tall.
    screen->setGeometry(0, 40, width, 572);
    // The frame needs a parent before this call. darker(104) makes the parent's Light colour about
    // 4 percent darker.
    setBackgroundColour(screen, screen->parentWidget()->palette().color(QPalette::Light).darker(104));
    setTextColour(screen, Qt::black);
}

QToolButton *makeScreenTitle(QWidget *screen, const char *backName, const char *titleName, const QString &title,
                             QLabel **titleLabel)
{
    QToolButton *back = makeSpeedButton(screen, backName, QStringLiteral("Back"), 6, 8, 60, 24, QColor(0, 0, 128),
                                        QStyle::SP_ArrowBack);
    // This reads the screen's width, so the width must be set first, for example by
    // makeScreenFrame. On a 600-wide screen the title runs from x = 76 to 596.
    QLabel *label = makeLabel(screen, titleName, title, 76, 10, screen->width() - 80, 20);
    if (titleLabel)
        *titleLabel = label;
    auto *bevel = new QFrame(screen);
    bevel->setFrameShape(QFrame::HLine);
    // The bevel is inset 4 pixels on each side and lies at y = 38, just below the Back button and
    // the title.
    bevel->setGeometry(4, 38, screen->width() - 8, 2);
    return back;
}

void giveKeys(QAbstractButton *button, const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &key : keys) {
        // Each shortcut is a child of the button, so it is deleted along with the button.
        auto *shortcut = new QShortcut(key, button);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            // A button on a closed panel fails these checks, so its key does nothing while another
            // screen is shown.
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        names << key.toString(QKeySequence::NativeText);
    }
    // For a button captioned Back and given Escape, the tooltip becomes Back followed by the key's
    // native name in brackets. A second call appends a further bracket to that tooltip.
    const QString what = button->toolTip().isEmpty() ? button->text() : button->toolTip();
    button->setToolTip(what + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

int tagOf(const QObject *control)
{
    // A control that was never tagged has no such property; the invalid QVariant converts to 0.
    return control->property("Tag").toInt();
}

void setTag(QObject *control, int value)
{
    control->setProperty("Tag", value);
}

void showPanel(QWidget *panel)
{
    panel->setVisible(true);
    panel->setEnabled(true);
}

void closePanel(QWidget *panel)
{
    panel->setVisible(false);
    panel->setEnabled(false);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    // Only the enabled groups: a disabled control keeps the style's greyed text.
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

void setBackgroundColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Without autoFillBackground the widget would not paint the Window colour it was given.
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Liberation Sans is closer to Tahoma's width than DejaVu Sans, so fixed-size texts keep fitting their boxes.
QStringList tahomaFamilies()
{
    return {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

QStringList consolasFamilies()
{
    return {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")};
}
