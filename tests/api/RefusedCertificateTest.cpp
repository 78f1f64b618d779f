// A transfer to a server whose certificate is refused: a system without trusted authorities and
// a clock behind the certificate are named, with the kind kept by the services; any other refusal
// stays a plain TLS failure.
#include "api/NetworkSession.h"
#include "api/ServiceErrors.h"
#include "api/URLError.h"
#include "support/ApiTestFixture.h"
#include "support/TestTls.h"
#include "util/CertificateTrouble.h"

#include <QSslServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Serves TLS with this certificate and only shakes hands.
class HandshakeServer {
public:
    HandshakeServer(const TestTls& tls, const QSslCertificate& certificate)
    {
        QSslConfiguration configuration = tls.serverConfiguration();
        configuration.setLocalCertificate(certificate);
        m_server.setSslConfiguration(configuration);
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/user").arg(m_server.serverPort())); }

private:
    QSslServer m_server;
};

} // namespace

TEST(RefusedCertificate, WhatTheUserCanMendIsNamedAndKept)
{
    QString problem;
    const std::optional<TestTls>& tls = TestTls::shared(&problem);
    ASSERT_TRUE(tls) << problem.toStdString();
    const std::optional<QSslCertificate>& future = TestTls::notYetValid(&problem);
    ASSERT_TRUE(future) << problem.toStdString();

    struct Case {
        const char* name;
        QSslCertificate served;
        QList<QSslCertificate> requestTrusts; // none: the system's authorities
        qsizetype systemAuthorities;
        int code;
        QString text;
        CertificateTrouble::Kind kept;
    };
    const QList<Case> cases{
        {"no authorities on the system", tls->certificate, {}, 0, URLError::ServerCertificateHasUnknownRoot,
         QStringLiteral("系统缺少受信任的证书，无法建立安全连接，请安装 ca\u2060-\u2060certificates 软件包"),
         CertificateTrouble::Kind::NoTrustStore},
        {"a clock before the certificate", *future, tls->ca, 140, URLError::ServerCertificateHasBadDate,
         QStringLiteral("系统时间不正确，无法验证服务器证书，请校正时间"), CertificateTrouble::Kind::ClockOutsideValidity},
        // Dates are not all that is wrong: the clock may be right.
        {"a clock before an untrusted certificate", *future, {}, 140, URLError::SecureConnectionFailed,
         QStringLiteral("无法与服务器 127.0.0.1 建立安全连接（SSL 错误），请稍后重试。"), CertificateTrouble::Kind::None},
        {"an authority the system does not know", tls->certificate, {}, 140, URLError::SecureConnectionFailed,
         QStringLiteral("无法与服务器 127.0.0.1 建立安全连接（SSL 错误），请稍后重试。"), CertificateTrouble::Kind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandshakeServer server(*tls, c.served);
        NetworkSession session([authorities = c.systemAuthorities] { return authorities; });
        QNetworkRequest request(server.url());
        if (!c.requestTrusts.isEmpty()) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates(c.requestTrusts);
            request.setSslConfiguration(configuration);
        }
        Outcome<std::optional<Error>> outcome;
        session.start(request, "GET", std::nullopt, 10s,
                      [callback = outcome.callback()](auto, std::optional<Error> error) { callback(std::move(error)); });
        const std::optional<Error>& error = outcome.wait();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, URLError::Domain);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->description, c.text);

        const Error mapped = ServiceErrors::standard(QStringLiteral("Auth")).clientFailure(*error);
        // The user's own machine is to mend, not the network.
        EXPECT_EQ(mapped.description, c.kept == CertificateTrouble::Kind::None ? QStringLiteral("网络请求失败: ") + c.text : c.text);
        EXPECT_EQ(CertificateTrouble::of(mapped), c.kept);
    }
}
