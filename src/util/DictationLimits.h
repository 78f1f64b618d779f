#pragma once

#include <chrono>

// The limits of one dictation, in one place: the coordinator, the typing order and the live
// send queue derive theirs from these.
namespace DictationLimits {

// The longest dictation: its stream is stopped then, as by a key up.
inline constexpr std::chrono::seconds RecordingLimit{180};
// The shortest press that is a dictation: before it nothing leaves the machine or shows.
inline constexpr std::chrono::milliseconds ShortestPress{500};
// For this long after key down a modifier joining the press makes it a shortcut of the focused
// application (a chord being built; later it ends the press as a release), and a middle press
// released is a click. Another key makes it a shortcut at any time.
inline constexpr std::chrono::milliseconds Grace{300};
// How long a text that is due may wait for the hot keys to go up: a dictation's worth.
inline constexpr std::chrono::seconds HeldKeysWait = RecordingLimit;

static_assert(Grace < ShortestPress, "a chord is told apart before the press is a dictation");

} // namespace DictationLimits
