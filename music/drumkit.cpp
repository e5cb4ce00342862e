/*
 * Builds the kit list at compile time and looks up keys and names in two tables that are ordered
 * differently. The kit runs by row from the bottom, the names by key from 35 up, so a row goes
 * through DrumKeyOfRow first and the key it answers then goes to DrumName.
 */
#include "music/drumkit.h"

namespace pictone {

namespace {

// The common kit first; the mid tom is the low-mid tom (47), so that the toms climb 45, 47, 50.
constexpr std::array<std::uint8_t, 13> kCommonKit = {36, 38, 42, 46, 45, 47, 50,
                                                     49, 51, 39, 37, 54, 56};

constexpr std::array<std::uint8_t, kDrumKitSize> MakeKit() {
    std::array<std::uint8_t, kDrumKitSize> kit{};
    std::size_t n = 0;
    for (const std::uint8_t key : kCommonKit) {
        kit[n++] = key;
    }
    // The 34 keys left follow the common 13, so row 13 is key 35 and row 14 key 40. This adds up
    // to 47 only while the common keys are distinct and within 35..81; otherwise n runs past the
    // array and kKit does not compile.
    for (int key = kFirstDrumKey; key <= kLastDrumKey; ++key) {
        bool used = false;
        for (const std::uint8_t common : kCommonKit) {
            used = used || common == key;
        }
        if (!used) {
            kit[n++] = static_cast<std::uint8_t>(key);
        }
    }
    return kit;
}

constexpr std::array<std::uint8_t, kDrumKitSize> kKit = MakeKit();

// Indexed by key - 35: entry 3 is key 38.
constexpr std::array<std::string_view, kDrumKitSize> kNames = {
    "Acoustic Bass Drum",
    "Bass Drum 1",
    "Side Stick",
    "Acoustic Snare",
    "Hand Clap",
    "Electric Snare",
    "Low Floor Tom",
    "Closed Hi-Hat",
    "High Floor Tom",
    "Pedal Hi-Hat",
    "Low Tom",
    "Open Hi-Hat",
    "Low-Mid Tom",
    "Hi-Mid Tom",
    "Crash Cymbal 1",
    "High Tom",
    "Ride Cymbal 1",
    "Chinese Cymbal",
    "Ride Bell",
    "Tambourine",
    "Splash Cymbal",
    "Cowbell",
    "Crash Cymbal 2",
    "Vibraslap",
    "Ride Cymbal 2",
    "Hi Bongo",
    "Low Bongo",
    "Mute Hi Conga",
    "Open Hi Conga",
    "Low Conga",
    "High Timbale",
    "Low Timbale",
    "High Agogo",
    "Low Agogo",
    "Cabasa",
    "Maracas",
    "Short Whistle",
    "Long Whistle",
    "Short Guiro",
    "Long Guiro",
    "Claves",
    "Hi Wood Block",
    "Low Wood Block",
    "Mute Cuica",
    "Open Cuica",
    "Mute Triangle",
    "Open Triangle",
};

}  // namespace

const std::array<std::uint8_t, kDrumKitSize>& DrumKit() {
    return kKit;
}

int DrumKeyOfRow(int fromBottom) {
    return fromBottom >= 0 && fromBottom < kDrumKitSize ? kKit[static_cast<std::size_t>(fromBottom)]
                                                        : -1;
}

// The key must be in 35..81, as it is not checked here; the -1 of DrumKeyOfRow has no name.
std::string_view DrumName(int key) {
    return kNames[static_cast<std::size_t>(key - kFirstDrumKey)];
}

}  // namespace pictone
