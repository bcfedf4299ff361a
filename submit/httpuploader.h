#pragma once

#include "uploadendpoint.h"
#include "uploadprogress.h"
#include "uploadrequest.h"

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QStringList>

// Sends an UploadRequest as a multipart/form-data POST over HTTPS with Basic authentication. The call
// blocks its caller but keeps the window alive by pumping through eventPump() while it zips the files
// and while it waits.
class HttpUploader
{
public:
    static constexpr int DefaultTimeLimitMs = 60000;

    explicit HttpUploader(UploadEndpoint endpoint = defaultUploadEndpoint());

    // True on a 2xx answer. Otherwise LastHttpErrorNo() tells why (HTTP status or UploadError).
    bool HttpUpload(const UploadRequest &request);
    int LastHttpErrorNo() const { return m_lastHttpErrorNo; }
    // True while HttpUpload() is waiting; a second call meanwhile is refused.
    bool isBusy() const { return m_busy; }
    // Attachments of the last call that could not be read and were left out (the others were sent).
    QStringList leftOut() const { return m_leftOut; }
    // Told while the files are zipped and while the request is sent.
    void setProgressHandler(UploadProgressHandler handler) { m_progress = std::move(handler); }

    // For tests: certificate authorities trusted besides the system's store, and a shorter bound.
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates);
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }

private:
    QNetworkRequest networkRequest() const;
    int upload(const UploadRequest &request);

    UploadEndpoint m_endpoint;
    QList<QSslCertificate> m_extraCaCertificates;
    int m_timeLimitMs = DefaultTimeLimitMs;
    int m_lastHttpErrorNo = 0;
    bool m_busy = false;
    QStringList m_leftOut;
    UploadProgressHandler m_progress;
};
