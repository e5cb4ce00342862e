/*
 * Turns per-track choices into the sounds and MIDI channels of an Arrangement, and converts those
 * choices from and to command-line text. ParseVoices splits the text into items and lets
 * ParseFields apply each one to the tracks its letters choose; VoicesText writes the choices out
 * again. ArrangementOf then makes the TrackSound entries. The channel methods work from these:
 * MelodicIndex counts the tracks that are not drums, and the channel and its lead track follow
 * from that count.
 */
#include "music/tracks.h"

#include <algorithm>

#include "engine/converterstate.h"
#include "music/drumkit.h"
#include "music/instruments.h"

namespace pictone {

namespace {

// The track of a letter, or -1.
int TrackOfLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 32);
    }
    const auto* found = std::find(TrackLetters.begin(), TrackLetters.end(), letter);
    return found == TrackLetters.end() ? -1 : static_cast<int>(found - TrackLetters.begin());
}

// Takes one to three digits, so the sum cannot pass 999 before the range check. `volume` is left
// alone on failure.
bool ParseVolume(std::string_view text, int& volume) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    if (value > 127) {
        return false;
    }
    volume = value;
    return true;
}

// "drums" in any case; "steel-drums" and the like name the instrument.
bool IsDrums(std::string_view field) {
    constexpr std::string_view kDrums = "drums";
    if (field.size() != kDrums.size()) {
        return false;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c =
            field[i] >= 'A' && field[i] <= 'Z' ? static_cast<char>(field[i] + 32) : field[i];
        if (c != kDrums[i]) {
            return false;
        }
    }
    return true;
}

// Applies one item's fields to `choice`.
bool ParseFields(std::string_view fields, TrackChoice& choice) {
    // These flags last for one item, so "A:flute:drums" fails, but "A:flute,A:drums" reads and
    // leaves the drums. Repeating "mute" or "hold" within an item is allowed.
    bool instrument = false;
    bool volume = false;
    while (true) {
        const std::size_t colon = fields.find(':');
        const std::string_view field = fields.substr(0, colon);
        if (IsDrums(field)) {
            // The kit takes the instrument's place.
            if (instrument) {
                return false;
            }
            choice.drums = true;
            choice.program = 0;
            instrument = true;
        } else if (field == "mute") {
            choice.mute = true;
        } else if (field == "hold") {
            choice.hold = true;
        } else if (field.size() > 1 && (field[0] == 'v' || field[0] == 'V') &&
                   ParseVolume(field.substr(1), choice.volume)) {
            // ParseVolume has already stored the value here, even for a second volume that is
            // refused. ParseVoices applies fields to a copy, which it drops on failure.
            if (volume) {
                return false;
            }
            volume = true;
        } else {
            // Words that start with v but are no volume, such as "violin", also arrive here to be
            // tried as instruments.
            const int program = ParseInstrument(field);
            if (program == 0 || instrument) {
                return false;
            }
            choice.program = program;
            choice.drums = false;
            instrument = true;
        }
        if (colon == std::string_view::npos) {
            return true;
        }
        fields.remove_prefix(colon + 1);
    }
}

}  // namespace

Arrangement ArrangementOf(const MusicChoices& choices, int tracks) {
    Arrangement arrangement;
    arrangement.scale = {choices.scale, choices.tonic};
    for (int t = 0; t < tracks && t < static_cast<int>(choices.tracks.size()); ++t) {
        const TrackChoice& choice = choices.tracks[static_cast<std::size_t>(t)];
        TrackSound sound;
        // Choices count programs from 1, with 0 for none; sounds count from 0, with -1 for none.
        // Choice 128 becomes program 127.
        sound.program = choice.program - 1;
        sound.volumeChosen = choice.volume >= 0;
        sound.volume = sound.volumeChosen ? choice.volume : 100;
        sound.mute = choice.mute;
        sound.hold = choice.hold;
        sound.drums = choice.drums;
        arrangement.tracks.push_back(sound);
    }
    return arrangement;
}

int Arrangement::Channel(int t) const {
    if (Track(t).drums) {
        return kDrumChannel;
    }
    return MidiChannelOfTrack(MelodicIndex(t));
}

int Arrangement::ChannelLead(int t) const {
    if (Track(t).drums) {
        // Track t itself plays drums, so the search ends at t at the latest.
        int first = 0;
        while (!Track(first).drums) {
            ++first;
        }
        return first;
    }
    const int melodic = MelodicIndex(t);
    if (ChannelLeadTrack(melodic) == melodic) {
        return t;
    }
    // A 16th melodic track: only without drums, so the 15th is the track before.
    return t - 1;
}

// Drum tracks take no melodic place: with drums on track 0, track 1 has index 0 and so gets
// channel 0.
int Arrangement::MelodicIndex(int t) const {
    int index = 0;
    for (int u = 0; u < t; ++u) {
        index += Track(u).drums ? 0 : 1;
    }
    return index;
}

TrackSound Arrangement::ChannelSound(int t) const {
    return Track(ChannelLead(t));
}

int Arrangement::ChannelProgram(int t) const {
    // A program of -1, none chosen, becomes 0.
    return std::max(ChannelSound(t).program, 0);
}

int MidiChannelOfTrack(int track) {
    if (track < 9) {
        return track;
    }
    // Tracks 9 to 14 move up one to channels 10 to 15, past the percussion channel. Track 15 would
    // get 16, so the limit puts it on 15 as well.
    return std::min(track + 1, 15);
}

bool ParseVoices(std::string_view text, std::array<TrackChoice, 16>& tracks) {
    // All items are applied to this copy, so an error in a late item leaves `tracks` untouched.
    // Starting from the present choices keeps whatever the text does not mention.
    std::array<TrackChoice, 16> result = tracks;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t colon = item.find(':');
        // An item needs at least one letter before its colon. An empty text or a trailing comma
        // gives an item without a colon and fails here.
        if (colon == 0 || colon == std::string_view::npos) {
            return false;
        }
        // Collecting the letters first applies the fields once to each chosen track, even for "AA"
        // or "*A".
        std::array<bool, 16> chosen{};
        for (const char letter : item.substr(0, colon)) {
            if (letter == '*') {
                chosen.fill(true);
                continue;
            }
            const int t = TrackOfLetter(letter);
            if (t < 0) {
                return false;
            }
            chosen[static_cast<std::size_t>(t)] = true;
        }
        for (std::size_t t = 0; t < chosen.size(); ++t) {
            if (chosen[t] && !ParseFields(item.substr(colon + 1), result[t])) {
                return false;
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    tracks = result;
    return true;
}

std::string VoicesText(const std::array<TrackChoice, 16>& tracks) {
    std::string text;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const TrackChoice& choice = tracks[t];
        // Only tracks that differ from the default are written. A program of 74 with volume 90 on
        // track A and a mute on track D give "A:74:v90,D:mute".
        if (choice == TrackChoice{}) {
            continue;
        }
        text += text.empty() ? "" : ",";
        text += TrackLetters[t];
        // Drums come before the program because ParseFields accepts only one of the two in an
        // item.
        if (choice.drums) {
            text += ":drums";
        } else if (choice.program > 0) {
            text += ':';
            text += std::to_string(choice.program);
        }
        // Volume 0 is a choice of its own and is written as "v0"; a negative volume means none was
        // chosen.
        if (choice.volume >= 0) {
            text += ":v";
            text += std::to_string(choice.volume);
        }
        if (choice.mute) {
            text += ":mute";
        }
        if (choice.hold) {
            text += ":hold";
        }
    }
    return text;
}

}  // namespace pictone
