#pragma once

#include <QString>
#include <QUrl>

// The folders the system keeps its files in, after the XDG base directories.
namespace AppPaths {

// The user's documents folder (log files, recordings, the long-recording journal).
QString documents();
// Application support: the shared data folder + "/vorlin" (models, caches).
QString applicationSupport();
// Configuration: the configuration folder + "/vorlin" (settings.json, config.json, secrets.json).
QString configuration();

// Bundled resources are compiled into the program; these name one by its relative path
// ("qasr.json", "web/recording_history.html").
QString resourcePath(const QString& relativePath);
QUrl resourceUrl(const QString& relativePath);

} // namespace AppPaths
