#pragma once

#include "base/Result.h"
#include "services/LongAudioAIProcessResponse.h"
#include "services/LongAudioDetail.h"
#include "services/LongAudioHistoryResponse.h"
#include "services/RecognizeLongAudioFileResponse.h"

#include <QByteArray>

#include <chrono>
#include <functional>

// The client of the maker's long-audio endpoints: upload for transcription, the paged history,
// one record's detail, its deletion and its AI processing. It builds its own requests on the API
// base address with the login token (read afresh for each request) and reads the reply envelope
// itself. It keeps no state: any instance serves, calls may overlap, nothing is retried.
//
// Each operation returns at once and calls its completion exactly once: on the network thread
// (NetworkSession), never the main thread, or synchronously before it returns with -1 "无效的URL"
// when no sendable address can be formed (nothing is sent then). Errors made here have the domain
// "LongAudioService"; transport, JSON and record errors are passed on unchanged.
class LongAudioService {
public:
    struct Options {
        // The longest time without any data moving before a call fails with a time-out.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    static inline const QString ErrorDomain = QStringLiteral("LongAudioService");

    LongAudioService();
    explicit LongAudioService(Options options);

    using ProgressHandler = std::function<void(double fraction)>;

    // POST "qasr/recognize_long" with a multipart form (a new upper-case UUID as its boundary):
    // "file_type", then "qvice_type", "app_id" and "app_name" when given, "os_type" and the file
    // "audio.<fileType>" with the bytes of the regular file at audioFilePath, read on the network
    // thread as they are sent (a file that does not open there fails with -1 "无法读取音频文件").
    // The progress handler receives 1.0 once when the request ends,
    // whatever its outcome. Only an HTTP 2xx reply that says the file was taken (a "code" of 0, or
    // a record id) succeeds; any other fails with -1 "服务器未确认收到音频".
    void recognizeLongAudioFile(const QString& audioFilePath, const QString& fileType,
                                const std::optional<QString>& qviceType, const std::optional<QString>& appID,
                                const std::optional<QString>& appName, const QString& osType,
                                ProgressHandler progressHandler,
                                std::function<void(Result<RecognizeLongAudioFileResponse>)> completion) const;

    // GET "qasr/long_history/<page>/<pageSize>": the page from "data", else from the top level.
    void getLongAudioHistory(qint64 page, qint64 pageSize,
                             std::function<void(Result<LongAudioHistoryResponse>)> completion) const;

    // GET "qasr/long_audio/<id>": the record in "data".
    void getLongAudioDetail(const QString& id, std::function<void(Result<LongAudioDetail>)> completion) const;

    // DELETE "qasr/long_audio/<id>": true for HTTP 200 or 204; the body is not read.
    void deleteLongAudio(const QString& id, std::function<void(Result<bool>)> completion) const;

    // POST "qasr/long_audio/ai/<id>" without a body: the record read from the whole reply, else
    // the text and summary of a reply whose "success" is true. A non-2xx status or a non-zero
    // "code" fails.
    void processWithAI(const QString& id, std::function<void(Result<LongAudioAIProcessResponse>)> completion) const;

private:
    Options m_options;
};
