#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// FFmpeg's container and codec libraries (libavformat, libavcodec), opened when the first file
// is decoded or written instead of at start: they link some seventy more (video codecs, network
// protocols, TLS, image formats) that would otherwise be mapped and relocated in every process,
// while real-time dictation needs only libswresample and libavutil, which are linked.
//
// The functions of theirs that we call are defined in FFmpegCodecFunctions.cpp and forward to
// the opened libraries; before they could be opened, a call fails as FFmpeg's own calls fail
// (AVERROR(ENOSYS), or null). Code that starts a decode or a write asks ensureLoaded() first, so
// that the user learns why. Any thread; the libraries stay open for the rest of the process.
namespace FFmpegCodecs {

// The file names opened: those of the major versions of the headers we are built with.
QStringList libraryFileNames();

// Opens them once; nullopt when they are open, else the reason ("无法载入 FFmpeg: " and the
// loader's message). A failure is tried again at the next call.
std::optional<QString> ensureLoaded();

// The address of one of their functions, opening them first; null when that fails.
void* function(const char* name);

} // namespace FFmpegCodecs
