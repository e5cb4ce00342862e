// The drum kit a track that plays drums sounds: its rows, from the bottom row up, strike the keys
// of General MIDI's percussion set on channel 10 in the order of the kit list, the common kit
// first (bass drum, snare, hi-hats, toms, cymbals, clap, side stick, tambourine, cowbell), then
// every other percussion key from 35 to 81 upwards. A picture has more rows than the kit has
// keys: the rows above the last key are silent.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pictone {

// The MIDI channel (0-based) of General MIDI's percussion: channel 10.
constexpr int kDrumChannel = 9;

// The percussion keys of General MIDI, 35 to 81.
constexpr int kFirstDrumKey = 35;
constexpr int kLastDrumKey = 81;
constexpr int kDrumKitSize = kLastDrumKey - kFirstDrumKey + 1;

// The kit list: the key of each row, the bottom row first.
const std::array<std::uint8_t, kDrumKitSize>& DrumKit();

// The key the row `fromBottom` rows above the bottom row (0 = the bottom row) strikes, or -1 for
// a row above the kit.
int DrumKeyOfRow(int fromBottom);

// Whether `key` is one of the percussion keys (35..81).
inline bool IsDrumKey(int key) {
    return key >= kFirstDrumKey && key <= kLastDrumKey;
}

// General MIDI's name of a percussion key (35..81), such as "Acoustic Snare".
std::string_view DrumName(int key);

}  // namespace pictone
