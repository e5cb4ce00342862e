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

#include "music/music.h"
#include "playback/player.h"

namespace pictone {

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
