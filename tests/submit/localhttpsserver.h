#pragma once

#include "testcertificate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

class QSslSocket;

struct ReceivedRequest
{
    QByteArray requestLine;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A one-thread HTTPS/1.1 server on 127.0.0.1 for tests. It records every request it reads and answers
// each with the configured status, or not at all when silent. It runs on the test's event loop, so it
// only makes progress while the code under test pumps events.
class LocalHttpsServer : public QTcpServer
{
public:
    explicit LocalHttpsServer(const TestCertificate &certificate);

    bool start();
    void setAnswer(int status, const QByteArray &extraHeaders = {});
    void setSilent(bool silent) { m_silent = silent; }

    const QList<ReceivedRequest> &requests() const { return m_requests; }
    // Every byte that came out of TLS: stays empty when no handshake completed.
    const QByteArray &plaintextReceived() const { return m_plaintext; }
    int connectionCount() const { return m_connections; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readFrom(QSslSocket *socket, QByteArray *buffer);
    void answer(QSslSocket *socket);

    TestCertificate m_certificate;
    int m_status = 200;
    QByteArray m_extraHeaders;
    bool m_silent = false;
    QList<ReceivedRequest> m_requests;
    QByteArray m_plaintext;
    int m_connections = 0;
};
