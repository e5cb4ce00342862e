// The transport of the wizard: play, stop and seek over the music of the picture, with the
// playhead (the column being heard) timed by the audio clock.
//
// The sound itself comes from a Player: the audio device (MusicPlayer), or in tests one whose
// clock the test moves. The transport turns the player's clock into a column, polls it while the
// music plays, and starts the player again at a column when the user seeks or the music changes.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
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
    // there is no output.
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

// The music to play: its notes (made anew each time playing starts) and timing.
struct Music {
    std::unique_ptr<NoteSource> notes;
    MusicTiming timing;
};

class Transport : public QObject {
    Q_OBJECT

  public:
    // Makes the music as the settings stand now; false when it cannot be played (no picture, a
    // note length that cannot be played).
    using MusicMaker = std::function<bool(Music& music)>;

    // player may be null (nothing can play); it must outlive the transport.
    Transport(Player* player, MusicMaker maker, QObject* parent = nullptr);
    ~Transport() override;

    Player* Output() const { return player_; }
    bool Playing() const { return playing_; }
    // The playhead: the column being heard while playing; where playing starts otherwise.
    std::int64_t Column() const { return column_; }
    // The number of columns of the music last played or set.
    std::int64_t Columns() const { return columns_; }

    // Sets the number of columns (the picture's width); the playhead stays within them.
    void SetColumns(std::int64_t columns);
    // Plays from the playhead. False when nothing could be played.
    bool Play();
    // Stops; the playhead stays where the music was.
    void Stop();
    // Plays when stopped, stops when playing.
    void Toggle();
    // Moves the playhead to `column` (clamped to the music); while playing, the music jumps
    // there, starting at the column's first sample.
    void Seek(std::int64_t column);
    // The music has changed (another picture, other settings): while playing it goes on from the
    // playhead with the new music.
    void MusicChanged();
    // Reads the player's clock now (the timer does it while playing).
    void Poll();

  signals:
    void columnChanged(qint64 column);
    void playingChanged(bool playing);
    // Playing ended because the device failed; text says why.
    void failed(const QString& text);

  private:
    bool Start();

    Player* player_;
    MusicMaker maker_;
    QTimer timer_;
    MusicTiming timing_;
    std::int64_t columns_ = 0;
    std::int64_t column_ = 0;
    bool playing_ = false;
};

}  // namespace pictone
