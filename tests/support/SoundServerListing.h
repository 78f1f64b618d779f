#pragma once

#include <QList>
#include <QString>

// What the test environment's sound server lists of this process, read through pactl.
namespace SoundServerListing {

struct PlaybackStream {
    int index = -1;  // the server's sink-input number
    QString gainDb;  // the first channel's gain as the server states it ("-6.02 dB", "-inf dB")
};

// This process's playback streams; empty when there are none or pactl failed.
QList<PlaybackStream> ownPlaybackStreams();
// How many client connections of this process the server has; -1 when pactl failed.
int ownClients();

} // namespace SoundServerListing
