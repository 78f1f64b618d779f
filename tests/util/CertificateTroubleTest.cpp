// Which refused certificates the user can mend: the handshake's errors, the authorities trusted
// and the clock.
#include "util/CertificateTrouble.h"

#include <gtest/gtest.h>

using Kind = CertificateTrouble::Kind;

// A kind other than None needs errors that fit one cause alone. An unknown issuer counts when no
// authorities are trusted, and a date error when the clock can be to blame; a wrong host beside
// it, for example, turns the answer to None.
TEST(CertificateTrouble, NamesOnlyWhatTheSystemCanMend)
{
    // Both clocks are set relative to the release day, so the cases do not change as real time
    // passes.
    const QDateTime afterRelease = CertificateTrouble::releaseDay().addDays(30);
    const QDateTime beforeRelease = CertificateTrouble::releaseDay().addYears(-20);
    struct Case {
        const char* name;
        QList<QSslError::SslError> errors;
        qsizetype trusted;
        QDateTime now;
        Kind kind;
    };
    // The two expired cases differ in the clock alone: 30 days after the release the certificate
    // is taken as really expired, 20 years before it the clock is blamed. A certificate not yet
    // valid points to the clock even when that clock is plausible.
    const QList<Case> cases{
        {"no authorities, issuer unknown", {QSslError::UnableToGetLocalIssuerCertificate}, 0, afterRelease, Kind::NoTrustStore},
        {"no authorities, root sent along", {QSslError::SelfSignedCertificateInChain}, 0, afterRelease, Kind::NoTrustStore},
        {"authorities, issuer unknown", {QSslError::UnableToGetLocalIssuerCertificate}, 140, afterRelease, Kind::None},
        {"no authorities, wrong host only", {QSslError::HostNameMismatch}, 0, afterRelease, Kind::None},
        {"not yet valid", {QSslError::CertificateNotYetValid}, 140, afterRelease, Kind::ClockOutsideValidity},
        {"expired, clock plausible", {QSslError::CertificateExpired}, 140, afterRelease, Kind::None},
        {"expired, clock before the release", {QSslError::CertificateExpired}, 140, beforeRelease, Kind::ClockOutsideValidity},
        {"not yet valid and wrong host", {QSslError::CertificateNotYetValid, QSslError::HostNameMismatch}, 140, afterRelease, Kind::None},
        {"not yet valid and issuer unknown", {QSslError::CertificateNotYetValid, QSslError::UnableToGetLocalIssuerCertificate}, 140, afterRelease, Kind::None},
        {"no errors", {}, 0, afterRelease, Kind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases list bare error codes; each is wrapped here without a certificate, so the
        // classification has to rest on the codes.
        QList<QSslError> errors;
        for (QSslError::SslError error : c.errors)
            errors.append(QSslError(error));
        EXPECT_EQ(CertificateTrouble::classify(errors, c.trusted, c.now), c.kind);
    }
}
