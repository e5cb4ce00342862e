// The tracks of the music: one per colour, in the score's order, each with its MIDI channel, its
// instrument, volume, mute and hold, and the scale and key the rows climb through. Made from the
// user's choices; read by the MIDI writer, the synthesiser and the player.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/musicchoices.h"
#include "music/scale.h"

namespace pictone {

// How one colour track plays.
struct TrackSound {
    int program = -1;           // General MIDI program 0..127; -1: none chosen
    int volume = 100;           // 0..127, as a MIDI channel volume
    bool volumeChosen = false;  // written to the MIDI file only when chosen
    bool mute = false;
    bool hold = false;
    bool drums = false;  // plays the drum kit on the percussion channel (program unused)
};

struct Arrangement {
    ScaleKey scale;
    std::vector<TrackSound> tracks;

    // The track's sound; a track past the chosen ones plays as none were chosen.
    TrackSound Track(int t) const {
        return t < static_cast<int>(tracks.size()) ? tracks[static_cast<std::size_t>(t)]
                                                   : TrackSound{};
    }
    // The MIDI channel (0-based) of track t: the percussion channel for a track that plays drums;
    // otherwise the melodic tracks, in order, take the channels MidiChannelOfTrack gives the
    // first, second, ... of them.
    int Channel(int t) const;
    // The first track on track t's channel: the first drum track for drums, the 15th melodic
    // track for a 16th, t itself otherwise.
    int ChannelLead(int t) const;
    // The sound of track t's channel: the instrument and volume of the channel's first track.
    TrackSound ChannelSound(int t) const;
    // The General MIDI program (0..127) track t's channel plays: program 0, a piano, when none is
    // chosen.
    int ChannelProgram(int t) const;

  private:
    // The number of melodic tracks (those that do not play drums) before track t.
    int MelodicIndex(int t) const;
};

// The arrangement of `tracks` colour tracks from the user's choices.
Arrangement ArrangementOf(const MusicChoices& choices, int tracks);

// The MIDI channel (0-based) of track t (0..15): one channel a track, in order, skipping channel
// index 9 (General MIDI's percussion). There are 15 such channels: the 16th track shares the last
// one with the 15th.
int MidiChannelOfTrack(int track);

// The first track on track t's MIDI channel: t itself, but for the 16th track, which plays on the
// 15th's channel.
inline int ChannelLeadTrack(int track) {
    return track == 15 ? 14 : track;
}

// Reads the command line's per-colour settings into `tracks`: items separated by commas, each a set
// of track letters (A to O and Z, in any case, or * for all), a colon and fields separated by
// colons: an instrument (1..128 or a General MIDI name) or "drums" (the drum kit), "v" and a
// volume 0..127 ("v90"), "mute", "hold". "A:flute:v90,BC:33,D:mute,E:drums". A later item changes
// what an earlier one set. Answers false, leaving tracks as they were, when the text does not read.
bool ParseVoices(std::string_view text, std::array<TrackChoice, 16>& tracks);

// The choices of tracks as ParseVoices reads them, tracks without choices left out ("" when none).
std::string VoicesText(const std::array<TrackChoice, 16>& tracks);

}  // namespace pictone
