#include "localhttpsserver.h"

#include <QHostAddress>
#include <QSslSocket>

#include <memory>

LocalHttpsServer::LocalHttpsServer(const TestCertificate &certificate) : m_certificate(certificate) {}

bool LocalHttpsServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

void LocalHttpsServer::setAnswer(int status, const QByteArray &extraHeaders)
{
    m_status = status;
    m_extraHeaders = extraHeaders;
}

void LocalHttpsServer::incomingConnection(qintptr socketDescriptor)
{
    ++m_connections;
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate.certificate);
    socket->setPrivateKey(m_certificate.key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // the client has no certificate
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] { readFrom(socket, buffer.get()); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LocalHttpsServer::readFrom(QSslSocket *socket, QByteArray *buffer)
{
    const QByteArray bytes = socket->readAll();
    m_plaintext += bytes;
    *buffer += bytes;
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    ReceivedRequest request;
    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
    request.requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer->size() < headerEnd + 4 + length)
        return;
    request.body = buffer->mid(headerEnd + 4, length);
    buffer->remove(0, headerEnd + 4 + length);
    m_requests.append(request);
    if (!m_silent)
        answer(socket);
}

void LocalHttpsServer::answer(QSslSocket *socket)
{
    const QByteArray content = "answer";
    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n" + m_extraHeaders +
                  "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(content.size()) +
                  "\r\nConnection: close\r\n\r\n" + content);
    socket->disconnectFromHost();
}
