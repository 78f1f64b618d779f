#pragma once

#include "base/Error.h"

#include <QDateTime>
#include <QList>
#include <QSslError>
#include <QString>

// What a refused server certificate tells about this system when the user can mend it: no
// trusted certificates at all (the ca-certificates package missing), or a clock outside the
// certificate's validity. Every other refusal is the server's and stays a plain TLS failure.
class CertificateTrouble {
public:
    enum class Kind {
        None = 0,
        NoTrustStore,
        ClockOutsideValidity,
    };

    // errors: those of one handshake; trustedCertificates: how many authorities it trusted; now:
    // this system's clock. A chain whose only faults are dates blames the clock when a certificate
    // is not yet valid (the clock is behind the one that issued it), or when one expired while the
    // clock reads earlier than this program was released.
    static Kind classify(const QList<QSslError>& errors, qsizetype trustedCertificates, const QDateTime& now);

    // The authorities that connections trust unless told otherwise. Reads the system's folders:
    // blocking, any thread.
    static qsizetype systemTrustStoreSize();

    // What the user reads; empty for None.
    static QString text(Kind kind);

    // Where an error keeps the kind (an int), and the kind an error keeps (None without one).
    static constexpr const char* UserInfoKey = "CertificateTrouble";
    static Kind of(const Error& error);

    // The day this version was released (UTC midnight): no correct clock reads earlier.
    static QDateTime releaseDay();
};
