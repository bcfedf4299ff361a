#pragma once

#include "overview/checkgrid.h"

#include <QFrame>
#include <QIcon>

class CheckGridView;
class QLabel;
class QToolButton;

// A small grid of passed cells with one failed: the face of the overview's toggle.
QIcon overviewGlyph();

// The run overview as a third view of a run beside the two reports: the grid of checks by laps under a row
// with Save Picture, the colours' legend and where the last picture went.
class RunOverviewPanel : public QFrame
{
    Q_OBJECT
public:
    explicit RunOverviewPanel(QWidget *parent);

    // Lies over `area`, the grid below its header row.
    void place(const QRect &area);
    const CheckGrid &grid() const;
    void setGrid(const CheckGrid &grid);
    void reset(int laps, const QList<PlannedCheck> &checks);
    void record(const CheckResult &result);
    void showPictureSaved(const QString &path);
    void clearPictureSaved();

signals:
    void savePictureClicked();
    // A cell was clicked: the check's row and the lap it opens.
    void cellClicked(int row, int lap);

private:
    QToolButton *SpeedButtonSavePicture = nullptr;
    QLabel *StaticTextPictureSaved = nullptr;
    CheckGridView *CheckGridRunOverview = nullptr;
};
