#include "CertificateTrouble.h"

#include <QSslConfiguration>

#include <algorithm>

namespace {

bool contains(const QList<QSslError>& errors, std::initializer_list<QSslError::SslError> kinds)
{
    return std::any_of(errors.begin(), errors.end(), [kinds](const QSslError& error) {
        return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
    });
}

} // namespace

CertificateTrouble::Kind CertificateTrouble::classify(const QList<QSslError>& errors, qsizetype trustedCertificates,
                                                      const QDateTime& now)
{
    // With nothing to trust every chain ends at an issuer that cannot be found.
    if (trustedCertificates == 0
        && contains(errors, {QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
                             QSslError::UnableToVerifyFirstCertificate, QSslError::SelfSignedCertificateInChain}))
        return Kind::NoTrustStore;
    // The clock is to blame only for a chain whose every fault is a date.
    const bool onlyDates = !errors.isEmpty() && std::all_of(errors.begin(), errors.end(), [](const QSslError& error) {
        return error.error() == QSslError::CertificateNotYetValid || error.error() == QSslError::CertificateExpired;
    });
    if (onlyDates && (contains(errors, {QSslError::CertificateNotYetValid}) || now < releaseDay()))
        return Kind::ClockOutsideValidity;
    return Kind::None;
}

qsizetype CertificateTrouble::systemTrustStoreSize()
{
    return QSslConfiguration::systemCaCertificates().size();
}

QString CertificateTrouble::text(Kind kind)
{
    switch (kind) {
    case Kind::NoTrustStore:
        // Word joiners keep the package name on one line: a line may otherwise break after "ca-".
        return QStringLiteral("系统缺少受信任的证书，无法建立安全连接，请安装 ca\u2060-\u2060certificates 软件包");
    case Kind::ClockOutsideValidity:
        return QStringLiteral("系统时间不正确，无法验证服务器证书，请校正时间");
    case Kind::None:
        break;
    }
    return {};
}

CertificateTrouble::Kind CertificateTrouble::of(const Error& error)
{
    switch (error.userInfo.value(QLatin1String(UserInfoKey)).toInt()) {
    case int(Kind::NoTrustStore):
        return Kind::NoTrustStore;
    case int(Kind::ClockOutsideValidity):
        return Kind::ClockOutsideValidity;
    default:
        return Kind::None;
    }
}

QDateTime CertificateTrouble::releaseDay()
{
    return QDateTime(QDate::fromString(QStringLiteral(VORLIN_RELEASE_DATE), Qt::ISODate), QTime(0, 0), Qt::UTC);
}
