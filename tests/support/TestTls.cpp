#include "TestTls.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// Generates the CA and the server certificate with the openssl program.
std::optional<TestTls> make(QString* problem)
{
    const QString folder = TestEnvironment::home() + QStringLiteral("/test-tls");
    QDir().mkpath(folder);
    auto path = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    if (!QFile::exists(path("server.pem"))) {
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return std::nullopt;
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        extensions.close();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        const QList<QStringList> steps{
            QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                              "/CN=Vorlin Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign,cRLSign"},
            QStringList{"req"} + ec
                + QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=localhost"},
            QStringList{"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                        "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", path("server.ext")},
        };
        for (const QStringList& arguments : steps) {
            QString output;
            if (TestEnvironment::run(QStringLiteral("openssl"), arguments, &output) != 0) {
                if (problem)
                    *problem = QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), output);
                return std::nullopt;
            }
        }
    }
    auto read = [&path](const char* name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TestTls tls{
        .ca = QSslCertificate::fromData(read("ca.pem")),
        .certificate = QSslCertificate(read("server.pem")),
        .key = QSslKey(read("server.key"), QSsl::Ec),
    };
    if (tls.ca.isEmpty() || tls.certificate.isNull() || tls.key.isNull()) {
        if (problem)
            *problem = QStringLiteral("the generated test certificates do not load");
        return std::nullopt;
    }
    return tls;
}

} // namespace

QSslConfiguration TestTls::serverConfiguration() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // the client is not asked for a certificate
    return ssl;
}

const std::optional<TestTls>& TestTls::shared(QString* problem)
{
    static const std::optional<TestTls> tls = make(problem);
    return tls;
}
