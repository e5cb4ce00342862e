// What plays the music: the interface the window's transport drives, whichever device is behind
// it (the audio device, or in tests one whose clock the test moves), and the column a player's
// clock stands at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/music.h"

namespace pictone {

// What plays the music: the audio side of the transport.
class Player {
  public:
    virtual ~Player() = default;
    // Whether the search for an output is over (never waits).
    virtual bool Ready() const = 0;
    // Whether there is an output to play on; may wait for the search to end.
    virtual bool Available() = 0;
    // Stops what plays, then plays `notes` from the first sample of column `first` on. False when
    // there is no output. Notes that loop a range (MakeScoreNotes with an endless span) play on
    // until Stop, sample-exactly over every wrap; their columns count on across the passes, and
    // notes->PictureColumn tells which picture column one sounds.
    virtual bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
                      std::int64_t first) = 0;
    // Stops at once.
    virtual void Stop() = 0;
    // Whether the music still plays (false once it has played to its end or failed).
    virtual bool Playing() const = 0;
    // The sample of the music that is being heard now, counted from the music's beginning: what
    // the device has played, its output latency included.
    virtual std::int64_t HeardSample() const = 0;
    // Why playing ended early: the device's error text, empty when it did not fail.
    virtual std::string Error() const = 0;
};

// The column whose samples hold `sample` (the last column for samples past the music's end, 0
// for a music without columns).
std::int64_t ColumnAtSample(const MusicTiming& timing, std::int64_t columns, std::int64_t sample,
                            int sampleRate);

}  // namespace pictone
