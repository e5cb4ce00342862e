// The transport of the wizard: play, stop, seek and loop over the music of the picture, with the
// playhead (the column being heard) timed by the audio clock.
//
// The sound itself comes from a Player: the audio device (MusicPlayer), or in tests one whose
// clock the test moves. The transport turns the player's clock into a column, polls it while the
// music plays, and starts the player again at a column when the user seeks or the music changes.
// A loop (a range of the picture's columns, or all of them) plays on until Stop, wrapping
// sample-exactly; the playhead wraps with it, and the loop stays through seeking, Stop and Play
// and a change of the music.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/playspan.h"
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
    // Makes the music as the settings stand now, playing only `span` (the whole picture once, or
    // a loop); false when it cannot be played (no picture, a note length that cannot be played).
    using MusicMaker = std::function<bool(Music& music, const PlaySpan& span)>;

    // player may be null (nothing can play); it must outlive the transport.
    Transport(Player* player, MusicMaker maker, QObject* parent = nullptr);
    ~Transport() override;

    Player* Output() const { return player_; }
    bool Playing() const { return playing_; }
    // The playhead: the column being heard while playing; where playing starts otherwise.
    std::int64_t Column() const { return column_; }
    // The number of columns of the music last played or set.
    std::int64_t Columns() const { return columns_; }
    // While playing, the sample of the picture's music being heard, in the picture's own time
    // whichever pass of a loop is heard; 0 while stopped.
    std::int64_t HeardPosition() const;

    // Sets the number of columns (the picture's width); the playhead and the loop stay within
    // them (a loop that no longer fits keeps what is left of it, or the last column).
    void SetColumns(std::int64_t columns);

    // Whether a loop plays, and its columns (count -1: on to the last column).
    bool Looping() const { return looping_; }
    int LoopFirst() const { return loop_.first; }
    // The loop's columns within the music now (the whole picture for a loop of it).
    int LoopColumns() const;
    // Loops the columns first to first + count - 1 (count -1: to the last column), clamped to the
    // music; while playing, the music goes on in the loop: from the playhead when it lies inside,
    // else from the loop's first column.
    void SetLoop(int first, int count);
    // Plays the whole music once again, and on to its end.
    void ClearLoop();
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
    // The loop was set, cleared or clamped.
    void loopChanged();
    // Playing ended because the device failed; text says why.
    void failed(const QString& text);

  private:
    bool Start();
    // The picture column that column `played` of the music played sounds.
    std::int64_t PictureColumn(std::int64_t played) const;
    // Restarts the music at the playhead while playing; stops when it cannot be played.
    void Restart();

    Player* player_;
    MusicMaker maker_;
    QTimer timer_;
    MusicTiming timing_;
    std::int64_t columns_ = 0;
    std::int64_t column_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    PlaySpan loop_;                   // first and count as set, clamped to the columns
    std::int64_t playedColumns_ = 0;  // the columns of the notes playing (passes included)
    std::int64_t playedFrom_ = 0;     // the picture column the notes playing start at
    std::int64_t playedRange_ = 0;    // the loop's columns in the notes playing, 0: no loop
};

}  // namespace pictone
