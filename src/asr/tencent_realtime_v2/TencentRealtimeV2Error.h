#pragma once

#include "base/Error.h"

#include <QString>

#include <optional>

// The one error type of the real-time engine. errorDescription() is the technical text (what
// Error::description carries), displayMessage() the text a dictation failure shows the user.
// Platform errors (audio engine, socket sends) are not wrapped: they travel as plain Error values.
class TencentRealtimeV2Error {
public:
    // Values are stable: they are the code of the Error form.
    enum class Kind {
        InvalidConfiguration = 1,
        InvalidRequest,
        SignatureFailed,
        InvalidResponse,
        Network,
        Server,
        Timeout,
        SessionClosed,
    };

    static constexpr const char* Domain = "TencentRealtimeV2Error";
    // userInfo key of the Error form that holds displayMessage().
    static constexpr const char* DisplayMessageKey = "displayMessage";

    static TencentRealtimeV2Error invalidConfiguration(const QString& text);
    static TencentRealtimeV2Error invalidRequest(const QString& text);
    static TencentRealtimeV2Error signatureFailed(const QString& text);
    static TencentRealtimeV2Error invalidResponse(const QString& text);
    static TencentRealtimeV2Error network(const QString& text);
    static TencentRealtimeV2Error server(qint64 code, const QString& message);
    static TencentRealtimeV2Error timeout(const QString& text);
    static TencentRealtimeV2Error sessionClosed();

    Kind kind() const { return m_kind; }
    // The text payload; for Server the server's message.
    QString text() const { return m_text; }
    qint64 serverCode() const { return m_serverCode; }

    QString errorDescription() const;
    QString displayMessage() const;
    static QString serverDisplayMessage(qint64 code, const QString& message);

    // The form in which the error reaches callbacks that take any error.
    Error toError() const;
    // The real-time error an Error carries, when it is one.
    static std::optional<TencentRealtimeV2Error> fromError(const Error& error);

    bool operator==(const TencentRealtimeV2Error&) const = default;

private:
    TencentRealtimeV2Error(Kind kind, QString text, qint64 serverCode = 0);

    Kind m_kind;
    QString m_text;
    qint64 m_serverCode = 0;
};
