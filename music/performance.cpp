#include "music/performance.h"

#include <algorithm>
#include <climits>

#include "music/drumkit.h"

namespace pictone {

namespace performance_detail {

namespace {

RowSet Both(const RowSet& a, const RowSet& b) {
    return RowSet{a.low & b.low, a.high & b.high};
}
RowSet Either(const RowSet& a, const RowSet& b) {
    return RowSet{a.low | b.low, a.high | b.high};
}
RowSet Without(const RowSet& a, const RowSet& b) {
    return RowSet{a.low & ~b.low, a.high & ~b.high};
}

}  // namespace

NoteChange SharedChange(const TrackPlan& plan, const RowSet& ownBefore, const RowSet& ownNow,
                        const OtherRows& otherBefore, const OtherRows& otherNow) {
    // The rows this track strikes afresh.
    const RowSet ownFresh = FreshRows(plan.hold, ownBefore, ownNow);
    // The channel sounds the rows of all its tracks. Each row struck afresh is struck by one track
    // (the first in order that sounds it), which also releases it if it sounded before; a row that
    // stops is released by a track that had it (the first in order that had it); a row that goes
    // on sounding is left alone.
    const RowSet before = Either(ownBefore, otherBefore.all);
    const RowSet now = Either(ownNow, otherNow.all);
    const RowSet fresh = Either(ownFresh, otherNow.fresh);
    const RowSet mineNow = Without(Both(fresh, ownNow), otherNow.earlier);  // the rows it strikes
    const RowSet mineBefore = Without(ownBefore, otherBefore.earlier);
    return {Either(Both(before, mineNow), Both(Without(before, now), mineBefore)), mineNow};
}

}  // namespace performance_detail

Performance::Performance(const Piece& piece, const MusicTiming& timing)
    : Performance(piece, timing, ArrangementOf(piece.Chosen().music, piece.Tracks())) {}

Performance::Performance(const Piece& piece, const MusicTiming& timing,
                         const Arrangement& arrangement)
    : Performance(piece, timing, arrangement, PlaySpan{}) {}

Performance::Performance(const Piece& piece, const MusicTiming& timing, const PlaySpan& span)
    : Performance(piece, timing, ArrangementOf(piece.Chosen().music, piece.Tracks()), span) {}

Performance::Performance(const Piece& piece, const MusicTiming& timing,
                         const Arrangement& arrangement, const PlaySpan& span)
    : piece_(piece), timing_(timing), arrangement_(arrangement) {
    const ColumnWalk& walk = piece.Walk();
    const int width = piece.Width();
    passBlocks_ = walk.BlocksPerTrack();
    rangeColumns_ = width;
    whole_ = width <= 0 || span.Whole(width);
    if (!whole_) {
        const PlaySpan clamped = ClampedSpan(span, width);
        firstColumn_ = clamped.first;
        rangeColumns_ = clamped.count;
        firstWalkBlock_ = firstColumn_ / walk.BlockColumns();
        passBlocks_ =
            (firstColumn_ + rangeColumns_ - 1) / walk.BlockColumns() - firstWalkBlock_ + 1;
        repeats_ = std::min(clamped.repeats, INT_MAX / passBlocks_);
    }
    for (int y = 0; y < piece.Height() && y < 128; ++y) {
        rowKeys_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(
            std::clamp(KeyOfStep(arrangement_.scale, piece.StepOfRow(y)), 0, 127));
    }
    // A drum track's rows climb the kit from the bottom row; rows above it are silent.
    RowSet audible;
    for (int y = 0; y < piece.Height() && y < 128; ++y) {
        const int key = DrumKeyOfRow(piece.Height() - 1 - y);
        drumKeys_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(std::max(key, 0));
        RowSet& set = key < 0 ? silentDrumRows_ : audible;
        (y < 64 ? set.low : set.high) |= std::uint64_t{1} << (y % 64);
    }
    const int tracks = piece.Tracks();
    plans_.resize(static_cast<std::size_t>(tracks));
    for (int t = 0; t < tracks; ++t) {
        performance_detail::TrackPlan& plan = plans_[static_cast<std::size_t>(t)];
        const TrackSound sound = arrangement_.Track(t);
        plan.mute = sound.mute;
        plan.hold = sound.hold;
        if (sound.drums) {
            plan.audible = audible;
        }
    }
    // Tracks on one channel (the drum tracks, a 16th melodic track and the 15th) share its keys.
    // A muted track sounds nothing, so the channel is the others' alone.
    for (int t = 0; t < tracks; ++t) {
        performance_detail::TrackPlan& plan = plans_[static_cast<std::size_t>(t)];
        if (plan.mute) {
            continue;
        }
        bool firstSounding = true;
        for (int u = 0; u < tracks; ++u) {
            const performance_detail::TrackPlan& other = plans_[static_cast<std::size_t>(u)];
            if (u == t || other.mute || arrangement_.Channel(u) != arrangement_.Channel(t)) {
                continue;
            }
            plan.partners.push_back({u, other.hold, u < t});
            firstSounding = firstSounding && u > t;
        }
        if (!plan.partners.empty()) {
            plan.share = firstSounding ? ChannelShare::First : ChannelShare::Second;
        }
    }
}

Performance::BlockSpan Performance::SpanOfBlock(int block) const {
    const int columns = piece_.Walk().BlockColumns();
    const int pass = block / passBlocks_;
    const int walkBlock = firstWalkBlock_ + block % passBlocks_;
    const int from = std::max(firstColumn_, walkBlock * columns);
    const int to = std::min(firstColumn_ + rangeColumns_, (walkBlock + 1) * columns);
    return {walkBlock, from, to, pass * rangeColumns_ - firstColumn_};
}

std::int64_t Performance::BlockStart(int block) const {
    if (whole_) {
        return static_cast<std::int64_t>(block) * piece_.Walk().BlockColumns();
    }
    const BlockSpan span = SpanOfBlock(block);
    return static_cast<std::int64_t>(span.from) + span.shift;
}

int Performance::BlockWidth(int block) const {
    const ColumnWalk& walk = piece_.Walk();
    if (whole_) {
        const int x0 = block * walk.BlockColumns();
        return std::max(0, std::min(walk.Width(), x0 + walk.BlockColumns()) - x0);
    }
    const BlockSpan span = SpanOfBlock(block);
    return span.to - span.from;
}

int Performance::BlockOfColumn(std::int64_t p) const {
    const int columns = piece_.Walk().BlockColumns();
    if (whole_) {
        return static_cast<int>(p / columns);
    }
    const auto pass = static_cast<int>(p / rangeColumns_);
    const int x = PictureColumn(p);
    return pass * passBlocks_ + x / columns - firstWalkBlock_;
}

}  // namespace pictone
