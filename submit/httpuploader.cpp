/*
 * Posts an UploadRequest over HTTPS and reduces the outcome to one number: UploadError::None for a
 * 2xx answer, the HTTP status for any other answer, or an UploadError code when no status came
 * back. HttpUpload refuses re-entry through BusyFlag, then upload builds the multipart body, posts
 * it with the request from networkRequest, and pumps events in short sleeps until the reply
 * finishes or the time limit runs out. A reply without a status is classified by
 * errorWithoutAnswer.
 */
#include "httpuploader.h"

#include "core/eventpump.h"
#include "multipartbody.h"
#include "uploaderror.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <memory>

namespace {
const char *const EndpointPath = "/voduzedazazo-veko.php";
const char *const Account = "voduzedazazo";
const char *const Password = "wq7&Lpz!Rb4#ke";
// Short enough that the window stays responsive, long enough not to spin.
constexpr int PumpSleepMs = 5;

// Sets the flag for its own lifetime, so m_busy is cleared on every return path of HttpUpload;
// copying is deleted so only one object clears it.
class BusyFlag
{
public:
    explicit BusyFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &m_flag;
};

// Timeout is checked first, so an abort by the local time limit reads as TimedOut although abort
// itself reports an operation-cancelled error; a TLS refusal comes next, then connection-level
// failures, and everything else is NoAnswer.
int errorWithoutAnswer(QNetworkReply::NetworkError error, bool tlsRejected, bool timedOut)
{
    if (timedOut || error == QNetworkReply::TimeoutError)
        return UploadError::TimedOut;
    if (tlsRejected || error == QNetworkReply::SslHandshakeFailedError)
        return UploadError::TlsRefused;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return UploadError::NoConnection;
    default:
        return UploadError::NoAnswer;
    }
}
} // namespace

HttpUploader::HttpUploader(UploadEndpoint endpoint) : m_endpoint(std::move(endpoint)) {}

void HttpUploader::setExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCaCertificates = certificates;
}

bool HttpUploader::HttpUpload(const UploadRequest &request)
{
    m_leftOut.clear();
    if (m_busy) {
        m_lastHttpErrorNo = UploadError::Busy;
        return false;
    }
    BusyFlag busy(m_busy);
    m_lastHttpErrorNo = upload(request);
    return m_lastHttpErrorNo == UploadError::None;
}

QNetworkRequest HttpUploader::networkRequest() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_endpoint.host);
    url.setPort(m_endpoint.port);
    url.setPath(QLatin1String(EndpointPath));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The extra authorities are added to the system store rather than replacing it, and only when
    // any were given.
    if (!m_extraCaCertificates.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_extraCaCertificates);

    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // Sent pre-emptively: a refused account comes back as a plain 401 instead of a challenge round trip.
    request.setRawHeader("Authorization", "Basic " + (QByteArray(Account) + ':' + QByteArray(Password)).toBase64());
    // A redirect is a failure: following it would resend the files and credentials elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

int HttpUploader::upload(const UploadRequest &request)
{
    if (!QSslSocket::supportsSsl())
        return UploadError::NoAnswer;
    MultipartBody body;
    if (!body.build(request, m_progress))
        return UploadError::NoAnswer;
    m_leftOut = body.leftOut();
    // The time limit bounds the exchange with the server; zipping large files is local and shows progress.
    QElapsedTimer clock;
    clock.start();

    bool tlsRejected = false;
    // A fresh manager per upload: no connection, session or credential is carried between presses.
    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is deleted before the manager that created it goes
    // out of scope.
    const std::unique_ptr<QNetworkReply> reply(manager.post(networkRequest(), body.multiPart()));
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, [&tlsRejected] { tlsRejected = true; });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, [this](qint64 sent, qint64 total) {
        if (m_progress && total > 0)
            m_progress({UploadProgress::Sending, QString(), int(sent * 100 / total)});
    });

    bool timedOut = false;
    while (!reply->isFinished()) {
        // Checked once per pump round, so the abort can come up to one round past the limit; the
        // clock starts only after the body is built.
        if (clock.elapsed() >= m_timeLimitMs) {
            timedOut = true;
            reply->abort();
            break;
        }
        eventPump().processEvents();
        if (!reply->isFinished())
            eventPump().sleep(PumpSleepMs);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP answer arrived at all; any status that did arrive,
    // redirects included since they are not followed, becomes the error number itself, e.g. 401
    // for a refused account.
    if (!status.isValid())
        return errorWithoutAnswer(reply->error(), tlsRejected, timedOut);
    const int code = status.toInt();
    return code >= 200 && code <= 299 ? UploadError::None : code;
}
