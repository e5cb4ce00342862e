// What the user chose for the music that MIDI and audio files play, beyond the score's own
// settings: the scale and key that the rows climb through, and per track an instrument, a volume,
// mute and hold; and the sound bank that plays them. The score text never depends on them. Plain
// values; the music layer gives them their meaning (names of scales and instruments, keys,
// timbres).
#pragma once

#include <array>
#include <string>

namespace pictone {

// One colour track's choices; the defaults choose nothing.
struct TrackChoice {
    int program = 0;     // General MIDI instrument 1..128; 0: none chosen
    int volume = -1;     // 0..127 as a MIDI channel volume; -1: none chosen (plays as 100)
    bool mute = false;   // plays nothing
    bool hold = false;   // a run of one row's pixels is one held note
    bool drums = false;  // plays the drum kit on the percussion channel instead of an instrument
    bool operator==(const TrackChoice&) const = default;
};

struct MusicChoices {
    int scale = 0;  // an index into the music layer's scale table; 0 is major
    int tonic = 0;  // the key's pitch class, 0 (C) to 11 (B)
    std::array<TrackChoice, 16> tracks{};  // by track, in the score's order (A to O, Z)
    std::string soundBank;  // the SoundFont bank that plays audio and Play; empty: built-in
    bool operator==(const MusicChoices&) const = default;
};

}  // namespace pictone
