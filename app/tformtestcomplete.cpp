/*
 * Builds the fixed-size yellow end-of-run dialog: three stacked labels and an OK button that
 * accepts it.
 */
#include "tformtestcomplete.h"

#include "uicontrols/controls.h"

#include <QLabel>
#include <QPushButton>

TFormTestComplete::TFormTestComplete(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTestComplete"));
    setWindowTitle(QStringLiteral("VEKO-5000 Test Manager"));
    // The size is fixed, so the hard-coded label and button positions always fit.
    setFixedSize(284, 131);
    setBackgroundColour(this, QColor(255, 255, 0));
    QFont font;
    font.setFamilies(tahomaFamilies());
    font.setPixelSize(16);
    setFont(font);
    setTextColour(this, Qt::black);

    const QStringList texts = {QStringLiteral("Testing is complete. "), QStringLiteral("Clear CMU log if required."),
                               QStringLiteral("Click OK to remove power from CMU.")};
    const char *names[] = {"StaticTextComplete", "StaticTextClearLog", "StaticTextRemovePower"};
    // The labels sit 22 px apart at y = 8, 30 and 52, each 272 by 20.
    for (int i = 0; i < texts.size(); ++i)
        makeLabel(this, names[i], texts.at(i), 8, 8 + i * 22, 272, 20);

    BitBtnKillPower = new QPushButton(QStringLiteral("OK"), this);
    BitBtnKillPower->setObjectName(QStringLiteral("BitBtnKillPower"));
    BitBtnKillPower->setGeometry(104, 96, 75, 27);
    // As the default button, OK also answers Enter.
    BitBtnKillPower->setDefault(true);
    connect(BitBtnKillPower, &QPushButton::clicked, this, &QDialog::accept);
}
