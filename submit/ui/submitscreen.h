#pragma once

#include <QFrame>

#include <memory>

class HttpUploader;
class QLabel;
class QLineEdit;
class QToolButton;

// The log submission screen: a message and Submit, which sends the program's files with it to the maker.
class SubmitScreen : public QFrame
{
    Q_OBJECT
public:
    explicit SubmitScreen(QWidget *parent);
    ~SubmitScreen() override;

    // The screen as its opener shows it: no message, no result.
    void clearEntries();
    // Tests point the upload at a local server.
    void setHttpUploader(std::unique_ptr<HttpUploader> uploader);

    void SpeedButtonSubmitClick();

signals:
    void backClicked();

private:
    std::unique_ptr<HttpUploader> m_uploader;

    QToolButton *SpeedButton1 = nullptr;
    QLabel *StaticText22 = nullptr;
    QLineEdit *EditLogFileMessage = nullptr;
    QToolButton *SpeedButtonSubmit = nullptr;
    QLabel *StaticText26 = nullptr;
    QLabel *StaticTextSubmitResult = nullptr;
};
