#include "wizard/transport.h"

#include <algorithm>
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
    const std::int64_t column =
        std::clamp<std::int64_t>(column_, 0, std::max<std::int64_t>(columns_ - 1, 0));
    if (column != column_) {
        column_ = column;
        emit columnChanged(column_);
    }
}

bool Transport::Start() {
    Music music;
    if (player_ == nullptr || !maker_ || !maker_(music) || !music.notes) {
        return false;
    }
    timing_ = music.timing;
    SetColumns(music.notes->Columns());
    return player_->Play(std::move(music.notes), timing_, column_);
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
    column = std::clamp<std::int64_t>(column, 0, std::max<std::int64_t>(columns_ - 1, 0));
    const bool moved = column != column_;
    column_ = column;
    if (playing_ && !Start()) {
        player_->Stop();
        timer_.stop();
        playing_ = false;
        emit playingChanged(false);
    }
    if (moved) {
        emit columnChanged(column_);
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
        // Played to its end (the playhead returns to the start, ready to play again) or failed
        // (it stays where the sound stopped).
        timer_.stop();
        playing_ = false;
        const std::string error = player_->Error();
        const std::int64_t column =
            error.empty() ? 0
                          : ColumnAtSample(timing_, columns_, player_->HeardSample(), kSampleRate);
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
    const std::int64_t column = ColumnAtSample(timing_, columns_, heard, kSampleRate);
    if (column != column_) {
        column_ = column;
        emit columnChanged(column_);
    }
    const std::int64_t untilNext = ColumnStartSample(timing_, column + 1, kSampleRate) - heard;
    const std::int64_t wait = (untilNext * 1000 + kSampleRate - 1) / kSampleRate;
    timer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 1, kPollMilliseconds)));
}

}  // namespace pictone
