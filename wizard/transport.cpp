#include "wizard/transport.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "sound/synthesiser.h"

namespace pictone {

namespace {

// How often the playhead follows the clock while playing: at the latest after this, and sooner
// when the next column starts earlier, so that the line moves on as its column starts.
constexpr int kPollMilliseconds = 15;

}  // namespace

Transport::Transport(Player* player, MusicMaker maker, QObject* parent)
    : QObject(parent), player_(player), maker_(std::move(maker)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kPollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &Transport::Poll);
}

Transport::~Transport() {
    if (player_ != nullptr) {
        player_->Stop();
    }
}

void Transport::SetColumns(std::int64_t columns) {
    columns_ = std::max<std::int64_t>(columns, 0);
    if (looping_ && columns_ > 0) {
        // A picture that has become narrower keeps what is left of the loop, or its last column.
        const int width = static_cast<int>(std::min<std::int64_t>(columns_, INT_MAX));
        PlaySpan clamped = ClampedSpan(loop_, width);
        clamped.count = loop_.count < 0 ? -1 : clamped.count;
        clamped.repeats = loop_.repeats;
        if (clamped != loop_) {
            loop_ = clamped;
            emit loopChanged();
        }
    }
    const std::int64_t column =
        std::clamp<std::int64_t>(column_, 0, std::max<std::int64_t>(columns_ - 1, 0));
    if (column != column_) {
        column_ = column;
        emit columnChanged(column_);
    }
}

int Transport::LoopColumns() const {
    if (!looping_) {
        return 0;
    }
    const std::int64_t left = std::max<std::int64_t>(columns_ - loop_.first, 0);
    return static_cast<int>(loop_.count < 0 ? std::min<std::int64_t>(left, INT_MAX)
                                            : std::min<std::int64_t>(loop_.count, left));
}

void Transport::SetLoop(int first, int count) {
    PlaySpan loop{std::max(first, 0), count < 0 ? -1 : std::max(count, 1), PlaySpan::kEndless};
    const bool changed = !looping_ || loop != loop_;
    looping_ = true;
    loop_ = loop;
    // Within the music as it is now.
    SetColumns(columns_);
    if (changed) {
        Restart();
        emit loopChanged();
    }
}

void Transport::ClearLoop() {
    if (!looping_) {
        return;
    }
    looping_ = false;
    loop_ = PlaySpan{};
    Restart();
    emit loopChanged();
}

std::int64_t Transport::PictureColumn(std::int64_t played) const {
    return playedRange_ > 0 ? playedFrom_ + played % playedRange_ : played;
}

std::int64_t Transport::HeardPosition() const {
    if (!playing_ || player_ == nullptr) {
        return 0;
    }
    const std::int64_t heard = player_->HeardSample();
    if (playedRange_ <= 0) {
        return heard;
    }
    // The same point of the column in the picture's own time.
    const std::int64_t played = ColumnAtSample(timing_, playedColumns_, heard, kSampleRate);
    return ColumnStartSample(timing_, PictureColumn(played), kSampleRate) + heard -
           ColumnStartSample(timing_, played, kSampleRate);
}

bool Transport::Start() {
    Music music;
    if (player_ == nullptr || !maker_) {
        return false;
    }
    PlaySpan span;
    std::int64_t first = column_;
    const int range = LoopColumns();
    if (range > 0) {
        // A playhead outside the loop starts it from its first column.
        if (column_ < loop_.first || column_ >= loop_.first + range) {
            column_ = loop_.first;
            emit columnChanged(column_);
        }
        span = PlaySpan{loop_.first, range, PlaySpan::kEndless};
        first = column_ - loop_.first;
    }
    if (!maker_(music, span) || !music.notes) {
        return false;
    }
    timing_ = music.timing;
    if (range <= 0) {
        SetColumns(music.notes->Columns());
    }
    playedColumns_ = music.notes->Columns();
    playedFrom_ = range > 0 ? loop_.first : 0;
    playedRange_ = range;
    return player_->Play(std::move(music.notes), timing_, first);
}

bool Transport::Play() {
    if (playing_) {
        return true;
    }
    if (!Start()) {
        return false;
    }
    playing_ = true;
    timer_.start();
    emit playingChanged(true);
    return true;
}

void Transport::Stop() {
    if (!playing_) {
        return;
    }
    // The playhead stays on the column last heard.
    Poll();
    if (player_ != nullptr) {
        player_->Stop();
    }
    timer_.stop();
    if (playing_) {
        playing_ = false;
        emit playingChanged(false);
    }
}

void Transport::Toggle() {
    if (playing_) {
        Stop();
    } else {
        Play();
    }
}

void Transport::Seek(std::int64_t column) {
    const std::int64_t before = column_;
    column_ = std::clamp<std::int64_t>(column, 0, std::max<std::int64_t>(columns_ - 1, 0));
    // Told once the music plays from there (a loop may have moved the playhead to its start).
    Restart();
    if (column_ != before) {
        emit columnChanged(column_);
    }
}

void Transport::Restart() {
    if (playing_ && !Start()) {
        player_->Stop();
        timer_.stop();
        playing_ = false;
        emit playingChanged(false);
    }
}

void Transport::MusicChanged() {
    if (playing_) {
        Poll();
    }
    if (playing_) {
        Seek(column_);
    }
}

void Transport::Poll() {
    if (!playing_ || player_ == nullptr) {
        return;
    }
    if (!player_->Playing()) {
        // Played to its end (the playhead returns to the start, ready to play again; a loop's
        // start for a loop) or failed (it stays where the sound stopped).
        timer_.stop();
        playing_ = false;
        const std::string error = player_->Error();
        const std::int64_t column =
            error.empty() ? playedFrom_
                          : PictureColumn(ColumnAtSample(timing_, playedColumns_,
                                                         player_->HeardSample(), kSampleRate));
        if (column != column_) {
            column_ = column;
            emit columnChanged(column_);
        }
        emit playingChanged(false);
        if (!error.empty()) {
            emit failed(QString::fromStdString(error));
        }
        return;
    }
    const std::int64_t heard = player_->HeardSample();
    const std::int64_t played = ColumnAtSample(timing_, playedColumns_, heard, kSampleRate);
    // Over a loop's wrap the playhead goes back to the loop's first column.
    const std::int64_t column = PictureColumn(played);
    if (column != column_) {
        column_ = column;
        emit columnChanged(column_);
    }
    const std::int64_t untilNext = ColumnStartSample(timing_, played + 1, kSampleRate) - heard;
    const std::int64_t wait = (untilNext * 1000 + kSampleRate - 1) / kSampleRate;
    timer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 1, kPollMilliseconds)));
}

}  // namespace pictone
