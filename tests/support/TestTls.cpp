/*
 * Makes a throwaway certificate authority and a localhost server certificate by running openssl,
 * loads them into Qt's types, and can sign a second certificate that is not valid yet. make() runs
 * once, behind the static in shared(). notYetValid() calls shared() first because it signs with
 * the key, request, extension and serial files that make() leaves in the folder. Both results are
 * kept for the life of the process, failures included, so a problem text is written only by the
 * call that does the work.
 */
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
    // The last step writes server.pem, so this file stands for the whole set.
    if (!QFile::exists(path("server.pem"))) {
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return std::nullopt;
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        // Closing flushes the text, which openssl has to find in the file.
        extensions.close();
        // With -nodes the keys are stored without a passphrase, so openssl has nothing to prompt
        // for.
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // The order matters: first the self-signed CA, then the server's key and request, then the
        // CA's signature on that request. -CAcreateserial also leaves ca.srl behind, which
        // notYetValid() names as its serial file.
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
                // The first argument is the openssl command, so a failed signature reads "openssl
                // x509 failed: " followed by the program's output.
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
    // A file that cannot be read gives empty bytes and so a null certificate or key, which the
    // check below turns into a failure. QSslKey must be told the algorithm; Ec matches the curve
    // keys made above.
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
    // Starting from the default keeps Qt's choice of protocols and ciphers; only the server's
    // identity and the peer check are set here.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // the client is not asked for a certificate
    return ssl;
}

const std::optional<QSslCertificate>& TestTls::notYetValid(QString* problem)
{
    // The lambda runs on the first call only; later calls return the same certificate, or the same
    // nothing, without running openssl again.
    static const std::optional<QSslCertificate> certificate = [problem]() -> std::optional<QSslCertificate> {
        if (!shared(problem))
            return std::nullopt;
        const QString folder = TestEnvironment::home() + QStringLiteral("/test-tls");
        auto path = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
        // openssl ca is the command that takes a start date; it keeps a database of what it signed.
        QFile config(path("future.cnf"));
        // openssl ca wants its database file to exist already; an empty one means that nothing has
        // been signed yet.
        QFile(path("future-index.txt")).open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return std::nullopt;
        // The policy asks for a common name only, which is all that the request's subject,
        // /CN=localhost, holds.
        config.write(QStringLiteral("[ca]\ndefault_ca = future\n[future]\ndatabase = %1\nnew_certs_dir = %2\n"
                                    "serial = %3\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                                    "[any]\ncommonName = supplied\n")
                         .arg(path("future-index.txt"), folder, path("ca.srl"))
                         .toUtf8());
        config.close();
        QString output;
        // Both dates lie in 2099, in the form YYYYMMDDHHMMSSZ. Signing the same server.csr with
        // the same server.ext keeps the key and the names, so the key in shared() fits this
        // certificate too. -batch answers the questions that openssl ca would otherwise ask, and
        // -notext keeps the readable dump out of future.pem.
        if (TestEnvironment::run(QStringLiteral("openssl"),
                                 {"ca", "-batch", "-config", path("future.cnf"), "-cert", path("ca.pem"), "-keyfile",
                                  path("ca.key"), "-in", path("server.csr"), "-out", path("future.pem"), "-startdate",
                                  "20990101000000Z", "-enddate", "20991231000000Z", "-extfile", path("server.ext"),
                                  "-notext"},
                                 &output) != 0) {
            if (problem)
                *problem = QStringLiteral("openssl ca failed: ") + output;
            return std::nullopt;
        }
        QFile pem(path("future.pem"));
        if (!pem.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QSslCertificate made(pem.readAll());
        // Bytes that do not parse as a certificate count as a failure, so callers never get a null
        // one.
        return made.isNull() ? std::nullopt : std::optional(made);
    }();
    return certificate;
}

const std::optional<TestTls>& TestTls::shared(QString* problem)
{
    static const std::optional<TestTls> tls = make(problem);
    return tls;
}
