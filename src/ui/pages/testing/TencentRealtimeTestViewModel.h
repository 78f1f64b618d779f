#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Environment.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2SessionResult.h"
#include "base/Error.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TencentRealtimeV2LiveRecognizer;

// The model of the real-time recognition test page: one live session straight from the
// microphone, outside the dictation flow, shown as status, partial and final text, voice id,
// stable sentence count, elapsed time and the last error. Nothing is persisted.
//
// Main thread only. The recogniser belongs to the view model; when the view model goes, so does
// the session (the microphone stops, no callback reaches anyone).
class TencentRealtimeTestViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString engineModelType READ engineModelType WRITE setEngineModelType NOTIFY engineModelTypeChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString partialText READ partialText NOTIFY partialTextChanged)
    Q_PROPERTY(QString finalText READ finalText NOTIFY finalTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString voiceId READ voiceId NOTIFY voiceIdChanged)
    Q_PROPERTY(int stableSentenceCount READ stableSentenceCount NOTIFY stableSentenceCountChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QStringList availableEngines READ availableEngines CONSTANT)
    Q_PROPERTY(QString credentialSummary READ credentialSummary CONSTANT)

public:
    // Where the configured credentials and the session's surroundings come from.
    struct Dependencies {
        std::function<TencentRealtimeV2Credentials()> credentials; // read afresh for every use
        std::function<TencentRealtimeV2Environment()> environment;
        static Dependencies standard(); // config.json and the application's environment
    };

    explicit TencentRealtimeTestViewModel(QObject* parent = nullptr);
    TencentRealtimeTestViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~TencentRealtimeTestViewModel() override;

    QString engineModelType() const { return m_engineModelType; }
    void setEngineModelType(const QString& engineModelType);
    bool isRunning() const { return m_isRunning; }
    QString statusText() const { return m_statusText; }
    QString partialText() const { return m_partialText; }
    QString finalText() const { return m_finalText; }
    QString errorText() const { return m_errorText; }
    QString voiceId() const { return m_voiceId; }
    int stableSentenceCount() const { return m_stableSentenceCount; }
    QString elapsedText() const { return m_elapsedText; }
    QStringList availableEngines() const;
    // "appId=<id>, secretId=<first 4>****<last 4>" ("****" alone for fewer than 9 characters).
    QString credentialSummary() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void reset();

    static QString maskedSecretId(const QString& secretId);

Q_SIGNALS:
    void engineModelTypeChanged();
    void isRunningChanged();
    void statusTextChanged();
    void partialTextChanged();
    void finalTextChanged();
    void errorTextChanged();
    void voiceIdChanged();
    void stableSentenceCountChanged();
    void elapsedTextChanged();

private:
    void runSession();
    void handleFinalResult(const TencentRealtimeV2SessionResult& result);
    void handleError(const Error& error);
    void endSession();

    void setRunning(bool running);
    void setStatusText(const QString& text);
    void setPartialText(const QString& text);
    void setFinalText(const QString& text);
    void setErrorText(const QString& text);
    void setVoiceId(const QString& id);
    void setStableSentenceCount(int count);
    void setElapsedText(const QString& text);

    const Dependencies m_dependencies;
    QString m_engineModelType = QStringLiteral("16k_zh_en_2.0");
    bool m_isRunning = false;
    QString m_statusText = QStringLiteral("未开始");
    QString m_partialText;
    QString m_finalText;
    QString m_errorText;
    QString m_voiceId;
    int m_stableSentenceCount = 0;
    QString m_elapsedText = QStringLiteral("--");
    std::shared_ptr<TencentRealtimeV2LiveRecognizer> m_recognizer;
    std::optional<QElapsedTimer> m_startedAt;
};
