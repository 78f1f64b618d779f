#pragma once

#include "base/Error.h"

#include <QString>

#include <optional>

struct TencentRealtimeV2Credentials;

// What in config.json stands between the user and the servers or the cloud engine, in the user's
// words, naming the file and its key or line. Reads the configuration this process loaded at
// start-up (AppConfig::current()); any thread.
namespace ConfigurationStatus {

// The file's own problem (it cannot be read, is no JSON, holds an unknown key or a bad value):
// while it lasts no server is asked.
std::optional<QString> fileProblem();
// The file's problem, else the first credential of the cloud engine that is missing or outside
// its form: dictation cannot start.
std::optional<QString> dictationProblem();
// The same for credentials read from the file at path, with the error its reading gave.
std::optional<QString> dictationProblem(const TencentRealtimeV2Credentials& credentials,
                                        const std::optional<Error>& fileError, const QString& path);
// Logs what dictationProblem() says, at start-up.
void logAtStartup();

} // namespace ConfigurationStatus
