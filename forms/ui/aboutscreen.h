#pragma once

#include <QFrame>

class CmuInfoScreen;
class QLabel;
class QLineEdit;
class QToolButton;

// The About screen: the program's version, the maker's address and web page, and the hidden service command
// row, whose commands change the CMU screen's model list.
class AboutScreen : public QFrame
{
    Q_OBJECT
public:
    AboutScreen(QWidget *parent, CmuInfoScreen &cmuInfo);

    // The program and its version as the screen names it, the software line of a report's header.
    QString versionText() const;
    // The row shows an empty command edit when revealed.
    void revealServiceCommandRow();
    void hideServiceCommandRow();
    // The fingerprint of the bench key that seals the test history's records; empty when there is none.
    void showBenchFingerprint(const QString &fingerprint);

    void StaticTextWebsiteClick();
    void SpeedButtonRunSpecialCommandClick();

signals:
    void backClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CmuInfoScreen &m_cmuInfo;

    QToolButton *SpeedButtonAboutBack = nullptr;
    QLabel *StaticTextVersion = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *StaticText7 = nullptr;
    QLabel *StaticTextWebsite = nullptr;
    QLabel *StaticTextBenchKey = nullptr;
    QLabel *StaticTextSpecialCommand = nullptr;
    QLineEdit *EditSpecialCommand = nullptr;
    QToolButton *SpeedButtonRunSpecialCommand = nullptr;
};
