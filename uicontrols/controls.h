#pragma once

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStyle>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QWidget;

// Small helpers that give Qt widgets the few properties the screens rely on: flat speed buttons with a glyph
// beside the caption, an integer Tag per control, and the shown/closed pair of visibility and enabled state.

QToolButton *makeSpeedButton(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                             int height, const QColor &captionColour = QColor(),
                             QStyle::StandardPixmap glyph = QStyle::SP_CustomBase);
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top, int width = -1,
                  int height = -1);
QLineEdit *makeEdit(QWidget *parent, const char *name, int left, int top, int width, int maxLength = 0);
QComboBox *makeCombo(QWidget *parent, const char *name, int left, int top, int width, bool editable);

// A screen of the window: a framed panel below the top bar, `width` wide, in the screens' shade of the parent.
void makeScreenFrame(QFrame *screen, const char *name, int width);
// The top of every screen: its Back button at the left, its title beside it, a bevel line below both.
QToolButton *makeScreenTitle(QWidget *screen, const char *backName, const char *titleName, const QString &title,
                             QLabel **titleLabel = nullptr);

// Keys that click a button while it is shown and enabled; its tooltip names them after its caption (or the
// tooltip there was). The buttons take no focus, so one key (Escape) serves whichever Back or No is in reach.
void giveKeys(QAbstractButton *button, const QList<QKeySequence> &keys);

int tagOf(const QObject *control);
void setTag(QObject *control, int value);

// Shown = visible and enabled; closed = hidden and disabled.
void showPanel(QWidget *panel);
void closePanel(QWidget *panel);

void setTextColour(QWidget *widget, const QColor &colour);
void setBackgroundColour(QWidget *widget, const QColor &colour);

// Font families with close equivalents where the named font is not installed.
QStringList tahomaFamilies();
QStringList consolasFamilies();
