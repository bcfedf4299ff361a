#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <optional>

struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate made by openssl for this run, for the given subjectAltName
// ("IP:127.0.0.1", "DNS:elsewhere.invalid"). Trusted by nothing unless a test says so.
std::optional<TestCertificate> makeTestCertificate(const QString &subjectAltName);
