#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares. Before the first input the process is made quiet and private:
// the logger's lines go nowhere (no log file; standard output is /dev/null, libFuzzer reports on
// standard error), FFmpeg logs nothing, and inputs that must be files go to a fresh folder of
// this process (in /dev/shm where it exists).
namespace FuzzSupport {

QByteArray bytes(const uint8_t* data, size_t size);

// A folder of this process alone, emptied by clear().
QString folder();
void clear();
// Writes the input to folder()/name and returns the path.
QString writeFile(const QString& name, const QByteArray& content);

// Call at the end of each input: waits until the logger has written what the input logged, so
// its queue does not grow with the run.
void settle();

} // namespace FuzzSupport
