/*
 * Turns the columns of keys of a NoteSource into 16-bit samples, a mix block at a time, and hands
 * them on to a sink. The constructor settles beforehand a timbre, envelope and volume for each
 * track, tables for the 128 keys, and the length of the whole piece. Render then pulls: it strikes
 * the columns that start inside the next block, lets the shared voices sound into a float mix,
 * limits that and converts it. Position, next column and held voices carry over from call to call,
 * so output can be taken in pieces of any size but only forwards. RenderMusic drives such a source
 * until it runs dry.
 */
#include "sound/synthesiser.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "music/drumkit.h"

namespace pictone {

namespace {

// Columns read from the note source at a time, and samples mixed at a time.
constexpr std::int64_t kColumnBlock = 256;
constexpr std::size_t kMixBlock = 1024;

// The gain of one column's notes: a single note gets half of full scale, n notes each 1 / √n of
// that, so that a dense column sounds about as loud as a single note (unrelated tones add their
// power, not their amplitude).
constexpr float kColumnGain = 0.5f;

}  // namespace

std::int64_t ShortestColumnSamples(const MusicTiming& timing, int sampleRate) {
    // ColumnStartSample rounds exact start times down, so every column lasts the exact length
    // rounded down or up: this is the exact length of one column rounded down.
    return ColumnStartSample(timing, 1, sampleRate);
}

// Fitted to the shortest column the timing can give, so one envelope serves columns of either
// rounded length.
Envelope MusicEnvelope(const MusicTiming& timing, int sampleRate) {
    return NoteEnvelope(sampleRate, ShortestColumnSamples(timing, sampleRate));
}

// The piece runs to the start of the column after the last one, plus the release that still sounds
// there. The constructor may lengthen this for other envelopes and for drums.
std::int64_t RenderedSamples(const MusicTiming& timing, std::int64_t columns, int sampleRate) {
    if (columns <= 0) {
        return 0;
    }
    return ColumnStartSample(timing, columns, sampleRate) +
           MusicEnvelope(timing, sampleRate).release;
}

// Full scale is 32767 both ways, so -32768 is not produced: 1.0 gives 32767, and -1.5 is held at
// -32767.
void MixToSamples(const float* mix, std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::clamp(mix[i] * 32767.0f, -32767.0f, 32767.0f);
        samples[i] = static_cast<std::int16_t>(std::lrint(scaled));
    }
}

// The track voices point at envelopes held in this same object, so those pointers are good only
// while it stays in place. At 44100 Hz the drum envelope's two times, 0.3 ms and 5 ms, come to 13
// and 220 samples; both are kept at 1 or more for low rates.
Synthesiser::Synthesiser(NoteSource& notes, const MusicTiming& timing, int sampleRate,
                         std::int64_t firstColumn)
    : notes_(notes),
      timing_(timing),
      sampleRate_(sampleRate),
      tracks_(notes.Tracks()),
      columns_(notes.Columns()),
      total_(RenderedSamples(timing, notes.Columns(), sampleRate)),
      chipEnvelope_(MusicEnvelope(timing, sampleRate)),
      drumEnvelope_{std::max(1, sampleRate * 3 / 10000), 1, 1.0f,
                    std::max(1, sampleRate * 5 / 1000)},
      mix_(kMixBlock) {
    const std::int64_t shortest = ShortestColumnSamples(timing, sampleRate);
    for (int family = 0; family < 16; ++family) {
        familyEnvelopes_[static_cast<std::size_t>(family)] =
            FamilyEnvelope(family, sampleRate, shortest);
    }
    const Arrangement& arrangement = notes.Sounds();
    trackVoices_.resize(static_cast<std::size_t>(tracks_));
    for (int track = 0; track < tracks_; ++track) {
        const TrackSound sound = arrangement.Track(track);
        TrackVoice& voice = trackVoices_[static_cast<std::size_t>(track)];
        // A negative program means no instrument was chosen: the track gets a timbre by its
        // number. Otherwise eight neighbouring programs share a family, so program 25 falls in
        // family 3.
        if (sound.program >= 0) {
            const int family = sound.program / 8;
            voice.timbre = TimbreOfFamily(family);
            voice.envelope = &familyEnvelopes_[static_cast<std::size_t>(family)];
        } else {
            voice.timbre = TimbreOfTrack(track);
            voice.envelope = &chipEnvelope_;
        }
        voice.volume = static_cast<float>(sound.volume) / 100.0f;
        voice.allFresh = notes.EveryKeyFresh(track);
        voice.drums = sound.drums;
        if (voice.drums) {
            voice.envelope = &drumEnvelope_;
            // The last column's drums ring on after it.
            if (columns_ > 0) {
                total_ = std::max(total_, ColumnStartSample(timing, columns_ - 1, sampleRate) +
                                              LongestDrumLength(sampleRate));
            }
            continue;
        }
        // The music ends when the longest release of the last column's notes is over.
        if (columns_ > 0) {
            total_ = std::max(
                total_, ColumnStartSample(timing, columns_, sampleRate) + voice.envelope->release);
        }
    }
    for (int key = 0; key < 128; ++key) {
        frequency_[static_cast<std::size_t>(key)] = KeyFrequency(key);
        partials_[static_cast<std::size_t>(key)] = PartialCount(KeyFrequency(key), sampleRate);
    }
    // One block of columns with a key set for each track: 3 tracks need 768 sets. fresh_ has the
    // same layout, so one index serves both.
    keys_.resize(static_cast<std::size_t>(kColumnBlock * std::max(tracks_, 1)));
    fresh_.resize(keys_.size());
    // Starting midway strikes nothing from earlier columns, so a note held across the starting
    // point is not heard from its beginning.
    nextColumn_ = std::clamp<std::int64_t>(firstColumn, 0, columns_);
    nextStart_ = ColumnStartSample(timing, nextColumn_, sampleRate);
    position_ = std::min(nextStart_, total_);
    keysFirst_ = nextColumn_;
}

void Synthesiser::StrikeColumn(std::int64_t column, const KeySet* keys, const KeySet* fresh) {
    const std::int64_t start = nextStart_;
    const std::int64_t end = ColumnStartSample(timing_, column + 1, sampleRate_);
    // Moved on before the early return below, as the next column takes its start from here;
    // columns must therefore be struck in order, without gaps.
    nextStart_ = end;
    int notes = 0;
    for (int track = 0; track < tracks_; ++track) {
        notes += std::popcount(keys[track].low) + std::popcount(keys[track].high);
    }
    // At a very fast tempo a column can round to no samples at all; its notes are left out.
    if (end == start) {
        return;
    }
    // Counts the keys of all tracks, held ones included: 4 notes get 0.25 each, before the track's
    // volume.
    const float gain =
        notes <= 1 ? kColumnGain : kColumnGain / std::sqrt(static_cast<float>(notes));
    for (int track = 0; track < tracks_; ++track) {
        TrackVoice& track_voice = trackVoices_[static_cast<std::size_t>(track)];
        const KeySet now = keys[track];
        const KeySet struck = fresh[track];
        if (now.Empty()) {
            continue;
        }
        if (track_voice.drums) {
            StrikeDrums(column, track, now, struck, start, gain * track_voice.volume);
            continue;
        }
        for (int key = 0; key < 128; ++key) {
            if (!now.Has(key)) {
                continue;
            }
            const auto k = static_cast<std::size_t>(key);
            // The order of the tests matters, since Extend changes the voice: it is asked only for
            // a held key. A held note goes on at the gain it was struck with; if Extend answers
            // false, the key is struck anew.
            if (!track_voice.allFresh && !struck.Has(key) &&
                voices_.Extend(track_voice.voice[k], end - start)) {
                continue;
            }
            const Oscillator oscillator(tables_.Table(track_voice.timbre, partials_[k]),
                                        frequency_[k], sampleRate_);
            track_voice.voice[k] = voices_.Strike(oscillator, *track_voice.envelope, start,
                                                  end - start, gain * track_voice.volume);
        }
    }
}

void Synthesiser::StrikeDrums(std::int64_t column, int track, const KeySet& now,
                              const KeySet& struck, std::int64_t start, float gain) {
    TrackVoice& track_voice = trackVoices_[static_cast<std::size_t>(track)];
    constexpr int kClosedHiHat = 42;
    constexpr int kPedalHiHat = 44;
    constexpr int kOpenHiHat = 46;
    for (int key = kFirstDrumKey; key <= kLastDrumKey; ++key) {
        // A held run of a row is one hit.
        if (!now.Has(key) || (!track_voice.allFresh && !struck.Has(key))) {
            continue;
        }
        // A drum struck again stops its last hit ringing, as a drum machine's pad does; a hi-hat
        // closed by hand or pedal stops the open one, as the cymbals close.
        if (track_voice.drumsStruck.Has(key)) {
            // Must come before the new hit, which overwrites the only handle to the old one.
            voices_.Choke(track_voice.voice[static_cast<std::size_t>(key)], start);
        }
        // Keys are taken upwards, so 42 and 44 come before 46: an open hi-hat in the same column
        // is struck after this and rings on.
        if ((key == kClosedHiHat || key == kPedalHiHat) &&
            track_voice.drumsStruck.Has(kOpenHiHat)) {
            voices_.Choke(track_voice.voice[kOpenHiHat], start);
        }
        const DrumVoice drum(key, DrumSeed(key, column, track), sampleRate_, tables_);
        const std::int64_t length = DrumLength(key, sampleRate_);
        // The release is part of the drum's length: 4410 samples with a release of 220 leave 4190
        // before it. The column's own length plays no part.
        track_voice.voice[static_cast<std::size_t>(key)] =
            voices_.StrikeDrum(drum, drumEnvelope_, start,
                               std::max<std::int64_t>(0, length - drumEnvelope_.release), gain);
        track_voice.drumsStruck.Add(key);
    }
}

void Synthesiser::StrikeColumnsBefore(std::int64_t end) {
    // A column starting exactly at `end` waits for the next call.
    while (nextColumn_ < columns_ && nextStart_ < end) {
        if (nextColumn_ >= keysFirst_ + keysCount_) {
            keysFirst_ = nextColumn_;
            // The last read is shorter: 600 columns come as 256, 256 and 88.
            keysCount_ = std::min(kColumnBlock, columns_ - nextColumn_);
            if (tracks_ > 0) {
                notes_.Read(keysFirst_, static_cast<int>(keysCount_), keys_.data(), fresh_.data());
            }
        }
        // Sets lie column by column: with 3 tracks and a block from column 256, column 258 begins
        // at index 6.
        const std::int64_t at = (nextColumn_ - keysFirst_) * tracks_;
        StrikeColumn(nextColumn_, keys_.data() + at, fresh_.data() + at);
        ++nextColumn_;
    }
}

std::size_t Synthesiser::Render(std::span<std::int16_t> out) {
    std::size_t done = 0;
    while (done < out.size() && position_ < total_) {
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::int64_t>({static_cast<std::int64_t>(out.size() - done),
                                    total_ - position_, static_cast<std::int64_t>(kMixBlock)}));
        // Strikes before mixing, because a column may begin in the middle of this block; each
        // voice is given its exact start sample.
        StrikeColumnsBefore(position_ + static_cast<std::int64_t>(count));
        std::fill_n(mix_.begin(), count, 0.0f);
        voices_.Render(position_, static_cast<int>(count), mix_.data());
        limiter_.Apply(mix_.data(), count);
        MixToSamples(mix_.data(), out.data() + done, count);
        position_ += static_cast<std::int64_t>(count);
        done += count;
    }
    // Less than asked for means the music has ended; a finished source answers 0.
    return done;
}

bool RenderMusic(SampleSource& source, SampleSink& sink, const RenderProgress& progress,
                 std::string& error) {
    std::vector<std::int16_t> block(16384);
    const std::int64_t total = source.TotalSamples();
    for (;;) {
        // An empty piece reports no progress, which also avoids dividing by zero.
        if (progress && total > 0) {
            progress(static_cast<std::int32_t>(source.Position() * 100 / total));
        }
        // Only a count of 0 ends the loop; a short block is still written, cut to its count.
        const std::size_t count = source.Render(block);
        if (count == 0) {
            return true;
        }
        if (!sink.Write(std::span<const std::int16_t>(block.data(), count), error)) {
            return false;
        }
    }
}

}  // namespace pictone
