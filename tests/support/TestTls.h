#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

// A test CA and a server certificate for localhost and 127.0.0.1 signed by it, made with the
// openssl program once per test binary (in its home folder): what the local fake servers serve
// TLS with, and what a client under test is given to trust.
struct TestTls {
    QList<QSslCertificate> ca;
    QSslCertificate certificate;
    QSslKey key;

    // The server's side: its certificate and key; no client certificate is asked for.
    QSslConfiguration serverConfiguration() const;

    // Nothing (with the reason in *problem, on the first call) when the certificates cannot be made.
    static const std::optional<TestTls>& shared(QString* problem = nullptr);

    // The shared server certificate's twin (same names, key and CA) whose validity starts in 2099:
    // what a client with a clock far behind sees. Made with openssl ca on first use.
    static const std::optional<QSslCertificate>& notYetValid(QString* problem = nullptr);
};
