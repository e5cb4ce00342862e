// A performance: a Piece heard with its timing and arrangement. It gives the key of each row,
// each track's sound and MIDI channel (a 16th melodic track plays on the 15th's channel, with its
// instrument and volume; every drum track on the percussion channel, with the first one's volume),
// and one note stream a track at a time: where its notes are struck and released, with mute,
// hold, the drum kit's silent rows and the shared channels already applied. The MIDI file, the
// sheet music, the synthesiser, the sound bank and the player all hear the piece through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/piece.h"
#include "engine/playspan.h"
#include "music/music.h"
#include "music/scale.h"
#include "music/tracks.h"

namespace pictone {

// What a track does at the start of a column: the rows it releases, then the rows it strikes.
// A note repeated in the next column is released and struck again at the same moment, unless the
// track holds; a key that tracks sharing a channel sound together is struck and released by one of
// them.
struct NoteChange {
    RowSet releases;
    RowSet strikes;
    bool Empty() const { return releases.Empty() && strikes.Empty(); }
};

// How a track shares its MIDI channel: not at all, as the first of the tracks on it (which plays
// a key they sound together), or as a later one.
enum class ChannelShare { None, First, Second };

namespace performance_detail {

// Another track on a track's channel.
struct Partner {
    int track = -1;
    bool hold = false;
    bool earlier = false;  // comes before the track in the score's order
};

// A track's plan: how its notes reach the channel.
struct TrackPlan {
    bool mute = false;
    bool hold = false;
    RowSet audible{~std::uint64_t{0}, ~std::uint64_t{0}};  // the rows that sound a key
    std::vector<Partner> partners;  // the other tracks sounding on the channel, in order
    ChannelShare share = ChannelShare::None;
};

// What the other tracks on a channel sound in one column: all their rows, the rows of those
// before the track, and the rows they strike afresh.
struct OtherRows {
    RowSet all;
    RowSet earlier;
    RowSet fresh;
    RowSet repeatFresh;  // what they strike afresh in a column that repeats this one
};

// The rows a track strikes afresh in a column whose rows are `now` after a column of `before`:
// all it sounds, or, when it holds, those it did not sound before.
inline RowSet FreshRows(bool hold, const RowSet& before, const RowSet& now) {
    return hold ? RowSet{now.low & ~before.low, now.high & ~before.high} : now;
}

// The change at the boundary between a column whose rows were ownBefore (otherBefore for the
// other tracks on the channel) and one whose rows are ownNow (otherNow), for a track that shares
// its channel.
NoteChange SharedChange(const TrackPlan& plan, const RowSet& ownBefore, const RowSet& ownNow,
                        const OtherRows& otherBefore, const OtherRows& otherNow);

// The same for any track. Most tracks do not share their channel; their cases are inline, since
// they run for every column.
inline NoteChange ChangeAt(const TrackPlan& plan, const RowSet& ownBefore, const RowSet& ownNow,
                           const OtherRows& otherBefore, const OtherRows& otherNow) {
    if (plan.share == ChannelShare::None) {
        if (!plan.hold) {
            return {ownBefore, ownNow};
        }
        // A held row goes on sounding: only what stops is released, only what starts is struck.
        return {RowSet{ownBefore.low & ~ownNow.low, ownBefore.high & ~ownNow.high},
                RowSet{ownNow.low & ~ownBefore.low, ownNow.high & ~ownBefore.high}};
    }
    return SharedChange(plan, ownBefore, ownNow, otherBefore, otherNow);
}

inline RowSet Audible(const TrackPlan& plan, const RowSet& rows) {
    return {rows.low & plan.audible.low, rows.high & plan.audible.high};
}

// Collects what the other tracks on a channel sound in the columns a block reads from the
// picture, and in the column before the block.
struct PartnerRows {
    std::vector<OtherRows> columns;
    OtherRows before;
    // Adds one partner's walk of the block.
    struct Adder {
        PartnerRows& rows;
        const Partner& partner;
        const TrackPlan& plan;
        std::size_t next = 0;
        void Column(const RowSet& seen, const RowSet& seenBefore, int /*x*/) {
            const RowSet now = Audible(plan, seen);
            const RowSet previous = Audible(plan, seenBefore);
            if (next == 0) {
                Add(rows.before, previous, RowSet{});
            }
            if (next == rows.columns.size()) {
                rows.columns.emplace_back();
            }
            Add(rows.columns[next++], now, FreshRows(partner.hold, previous, now));
        }
        void Repeat(const RowSet& /*rows*/, int /*count*/) {}
        void Add(OtherRows& to, const RowSet& now, const RowSet& fresh) const {
            const auto join = [](RowSet& a, const RowSet& b) {
                a.low |= b.low;
                a.high |= b.high;
            };
            join(to.all, now);
            if (partner.earlier) {
                join(to.earlier, now);
            }
            join(to.fresh, fresh);
            if (!partner.hold) {
                join(to.repeatFresh, now);
            }
        }
    };
};

// Hands on to `inner` only the columns of a walk block from `from` to `to` − 1, numbered as the
// performance plays them (`shift` added), the range's first column (`start`) as one read afresh,
// with nothing sounding before it.
template <class Inner>
struct SpanAdapter {
    Inner& inner;
    int from;
    int to;
    int start;
    int shift;
    int next = 0;  // the column after the last one the walk handed on

    void Column(const RowSet& rows, const RowSet& previous, int x) {
        next = x + 1;
        if (x >= from && x < to) {
            inner.Column(rows, x == start ? RowSet{} : previous, x + shift);
        }
    }
    void Repeat(const RowSet& rows, int count) {
        const int x = next;
        next += count;
        int low = std::max(x, from);
        const int high = std::min(next, to);
        if (low >= high) {
            return;
        }
        if (low == start) {
            // The range starts inside a run of repeated columns: its first column is read.
            inner.Column(rows, RowSet{}, low + shift);
            ++low;
        }
        if (high > low) {
            inner.Repeat(rows, high - low);
        }
    }
};

}  // namespace performance_detail

class Performance {
  public:
    // piece must outlive the performance. Every row must sound a MIDI key (RowsFit); a row
    // outside them is clamped to the nearest.
    Performance(const Piece& piece, const MusicTiming& timing);
    Performance(const Piece& piece, const MusicTiming& timing, const Arrangement& arrangement);
    // Playing only `span` of the picture's columns (clamped to the picture), as often as it says.
    Performance(const Piece& piece, const MusicTiming& timing, const PlaySpan& span);
    Performance(const Piece& piece, const MusicTiming& timing, const Arrangement& arrangement,
                const PlaySpan& span);

    const Piece& Source() const { return piece_; }
    const MusicTiming& Timing() const { return timing_; }
    int Tracks() const { return piece_.Tracks(); }
    // The columns played: the range's columns times its passes (the picture's width when the
    // whole picture plays once).
    std::int64_t Columns() const { return static_cast<std::int64_t>(rangeColumns_) * repeats_; }

    // The range of picture columns played and how many times (the whole picture once unless a
    // span was given).
    int FirstColumn() const { return firstColumn_; }
    int RangeColumns() const { return rangeColumns_; }
    int Repeats() const { return repeats_; }
    // The picture column that played column p sounds.
    int PictureColumn(std::int64_t p) const {
        return firstColumn_ + static_cast<int>(p % std::max(rangeColumns_, 1));
    }
    // Whether played column p starts a pass after the first: there every note sounding is
    // released and the column's notes are struck afresh, held ones too.
    bool StartsPass(std::int64_t p) const {
        return p > 0 && rangeColumns_ > 0 && p % rangeColumns_ == 0;
    }

    // The played columns come in blocks, Blocks() of them; block b starts at played column
    // BlockStart(b) and holds BlockWidth(b) columns (at most the walk's BlockColumns()).
    int Blocks() const { return passBlocks_ * repeats_; }
    std::int64_t BlockStart(int block) const;
    int BlockWidth(int block) const;
    // The block that holds played column p.
    int BlockOfColumn(std::int64_t p) const;
    // Whether blocks a and b sound the same columns the same way (the same block of two passes):
    // what is read from one is what is read from the other.
    bool BlocksAlike(int a, int b) const {
        return a == b || (!whole_ && a % passBlocks_ == b % passBlocks_);
    }

    // The scale and key, and every track's own sound, as chosen.
    const Arrangement& Sounds() const { return arrangement_; }
    const ScaleKey& Scale() const { return arrangement_.scale; }
    TrackSound Sound(int t) const { return arrangement_.Track(t); }

    // The MIDI channel (0-based) of track t: the percussion channel for drums; for the melodic
    // tracks one a track, in order, skipping the percussion channel, a 16th sharing the 15th's.
    int Channel(int t) const { return arrangement_.Channel(t); }
    // Whether track t plays the drum kit.
    bool Drums(int t) const { return arrangement_.Track(t).drums; }
    // The sound of track t's channel: its instrument and volume are those of the channel's first
    // track.
    TrackSound ChannelSound(int t) const { return arrangement_.ChannelSound(t); }
    // The General MIDI program (0..127) track t's channel plays: program 0, a piano, when none
    // is chosen.
    int ChannelProgram(int t) const { return arrangement_.ChannelProgram(t); }
    // How track t shares its channel with the other tracks on it (none when it or all of them
    // are muted).
    ChannelShare Share(int t) const { return plans_[static_cast<std::size_t>(t)].share; }

    // The MIDI key (0..127) of row y (0 = top) in the scale, and of every row: what a melodic
    // track sounds.
    int KeyOfRow(int y) const { return rowKeys_[static_cast<std::size_t>(y)]; }
    const std::array<std::uint8_t, 128>& RowKeys() const { return rowKeys_; }
    // The same for track t: the drum kit's keys, the bottom row first, for a track that plays
    // drums (a row above the kit is silent: its key is never struck).
    int KeyOfRow(int t, int y) const { return RowKeys(t)[static_cast<std::size_t>(y)]; }
    const std::array<std::uint8_t, 128>& RowKeys(int t) const {
        return Drums(t) ? drumKeys_ : rowKeys_;
    }
    // The rows of the picture above the drum kit's last key, silent for drum tracks.
    RowSet SilentDrumRows() const { return silentDrumRows_; }

    // The note stream of track t, block `block` of Blocks() (blocks may be walked in any order
    // and on any thread). For a column read from the picture it calls
    // visitor.Column(change, rows, x), rows being what the track sounds in played column x
    // (empty when muted); for `count` columns that repeat the one before, visitor.Repeat(change,
    // rows, count), the same change at the start of each. After the last block's last column,
    // visitor.End(releases) releases what still sounds. Where a pass starts, what sounded at the
    // range's end is released and the first column struck afresh.
    template <class Visitor>
    void WalkNotes(int t, int block, Visitor& visitor) const;

    // Whether track t strikes every row it sounds afresh in every column, so that its fresh rows
    // are its rows: true unless it holds (muted or not).
    bool StrikesEveryRow(int t) const { return !plans_[static_cast<std::size_t>(t)].hold; }

    // What track t sounds in block `block` and which of those rows it strikes afresh, each track
    // on its own (the channel it may share aside): visitor.Column(rows, fresh, x) for a column
    // read from the picture, visitor.Repeat(rows, fresh, count) for `count` columns that repeat
    // the one before, fresh being what each of them strikes. A track that holds strikes the rows
    // it did not sound in the column before, any other all it sounds; a muted track nothing.
    template <class Visitor>
    void WalkStrikes(int t, int block, Visitor& visitor) const;

    // What track t sounds in block `block`, without the changes: visitor.Column(rows, x) for a
    // column read from the picture, visitor.Repeat(rows, count) for `count` columns that repeat
    // the one before. A muted track sounds nothing.
    template <class Visitor>
    void WalkSounding(int t, int block, Visitor& visitor) const;

  private:
    // The picture columns of block `block`: [from, to), and its played column less its picture
    // column.
    struct BlockSpan {
        int walkBlock;
        int from;
        int to;
        int shift;
    };
    BlockSpan SpanOfBlock(int block) const;

    // Walks block `block` of track t with the walk's visitor interface, in played columns.
    template <class Visitor>
    void WalkPlayed(int t, int block, Visitor& visitor) const {
        const ColumnWalk& walk = piece_.Walk();
        if (whole_) {
            walk.WalkBlock(t, block, visitor);
            return;
        }
        const BlockSpan span = SpanOfBlock(block);
        performance_detail::SpanAdapter<Visitor> adapter{
            visitor,      span.from,  span.to,
            firstColumn_, span.shift, span.walkBlock * walk.BlockColumns()};
        walk.WalkBlock(t, span.walkBlock, adapter);
    }

    const Piece& piece_;
    MusicTiming timing_;
    Arrangement arrangement_;
    std::array<std::uint8_t, 128> rowKeys_{};
    std::array<std::uint8_t, 128> drumKeys_{};
    RowSet silentDrumRows_;
    std::vector<performance_detail::TrackPlan> plans_;
    bool whole_ = true;  // the whole picture once: blocks are the walk's own
    int firstColumn_ = 0;
    int rangeColumns_ = 0;
    int repeats_ = 1;
    int firstWalkBlock_ = 0;  // the walk's block that holds the range's first column
    int passBlocks_ = 0;      // the walk's blocks that hold the range
};

template <class Visitor>
void Performance::WalkNotes(int t, int block, Visitor& visitor) const {
    using performance_detail::Audible;
    using performance_detail::ChangeAt;
    using performance_detail::OtherRows;
    const performance_detail::TrackPlan& plan = plans_[static_cast<std::size_t>(t)];
    const ColumnWalk& walk = piece_.Walk();
    const bool last = block == Blocks() - 1;
    if (plan.mute) {
        // Silent to the end of the block.
        const int columns = BlockWidth(block);
        if (columns > 0) {
            visitor.Repeat(NoteChange{}, RowSet{}, columns);
        }
        if (last) {
            visitor.End(RowSet{});
        }
        return;
    }
    performance_detail::PartnerRows partners;
    for (const performance_detail::Partner& partner : plan.partners) {
        performance_detail::PartnerRows::Adder adder{
            partners, partner, plans_[static_cast<std::size_t>(partner.track)], 0};
        WalkPlayed(partner.track, block, adder);
    }
    // A pass after the first releases what sounded in the range's last column.
    RowSet wrap;
    if (StartsPass(BlockStart(block))) {
        const int end = firstColumn_ + rangeColumns_ - 1;
        OtherRows otherEnd;
        for (const performance_detail::Partner& partner : plan.partners) {
            const RowSet rows = Audible(plans_[static_cast<std::size_t>(partner.track)],
                                        walk.RowsAt(partner.track, end));
            otherEnd.all = RowSet{otherEnd.all.low | rows.low, otherEnd.all.high | rows.high};
            if (partner.earlier) {
                otherEnd.earlier =
                    RowSet{otherEnd.earlier.low | rows.low, otherEnd.earlier.high | rows.high};
            }
        }
        wrap = ChangeAt(plan, Audible(plan, walk.RowsAt(t, end)), RowSet{}, otherEnd, OtherRows{})
                   .releases;
    }
    struct Adapter {
        const performance_detail::TrackPlan& plan;
        const performance_detail::PartnerRows& partners;
        Visitor& visitor;
        RowSet wrap;
        std::size_t next = 0;
        RowSet own;
        OtherRows other;
        bool started = false;

        void Column(const RowSet& seen, const RowSet& seenBefore, int x) {
            const RowSet rows = Audible(plan, seen);
            OtherRows otherNow;
            if (!plan.partners.empty()) {
                if (!started) {
                    other = partners.before;
                }
                otherNow = partners.columns[next++];
            }
            NoteChange change = ChangeAt(plan, Audible(plan, seenBefore), rows, other, otherNow);
            if (!started && !wrap.Empty()) {
                change.releases =
                    RowSet{change.releases.low | wrap.low, change.releases.high | wrap.high};
            }
            started = true;
            visitor.Column(change, rows, x);
            own = rows;
            other = otherNow;
        }
        void Repeat(const RowSet& /*seen*/, int count) {
            OtherRows repeated = other;
            repeated.fresh = other.repeatFresh;
            visitor.Repeat(ChangeAt(plan, own, own, other, repeated), own, count);
        }
    };
    Adapter adapter{plan, partners, visitor, wrap, 0, {}, {}, false};
    WalkPlayed(t, block, adapter);
    if (last) {
        visitor.End(ChangeAt(plan, adapter.own, RowSet{}, adapter.other, OtherRows{}).releases);
    }
}

template <class Visitor>
void Performance::WalkStrikes(int t, int block, Visitor& visitor) const {
    const performance_detail::TrackPlan& plan = plans_[static_cast<std::size_t>(t)];
    if (plan.mute) {
        const int columns = BlockWidth(block);
        if (columns > 0) {
            visitor.Repeat(RowSet{}, RowSet{}, columns);
        }
        return;
    }
    struct Adapter {
        Visitor& visitor;
        const performance_detail::TrackPlan& plan;
        RowSet rows;
        void Column(const RowSet& seen, const RowSet& seenBefore, int x) {
            rows = performance_detail::Audible(plan, seen);
            visitor.Column(rows,
                           performance_detail::FreshRows(
                               plan.hold, performance_detail::Audible(plan, seenBefore), rows),
                           x);
        }
        void Repeat(const RowSet& /*seen*/, int count) {
            visitor.Repeat(rows, performance_detail::FreshRows(plan.hold, rows, rows), count);
        }
    };
    Adapter adapter{visitor, plan, {}};
    WalkPlayed(t, block, adapter);
}

template <class Visitor>
void Performance::WalkSounding(int t, int block, Visitor& visitor) const {
    const performance_detail::TrackPlan& plan = plans_[static_cast<std::size_t>(t)];
    if (plan.mute) {
        const int columns = BlockWidth(block);
        if (columns > 0) {
            visitor.Repeat(RowSet{}, columns);
        }
        return;
    }
    struct Adapter {
        Visitor& visitor;
        const performance_detail::TrackPlan& plan;
        RowSet rows;
        void Column(const RowSet& seen, const RowSet& /*previous*/, int x) {
            rows = performance_detail::Audible(plan, seen);
            visitor.Column(rows, x);
        }
        void Repeat(const RowSet& /*seen*/, int count) { visitor.Repeat(rows, count); }
    };
    Adapter adapter{visitor, plan, {}};
    WalkPlayed(t, block, adapter);
}

}  // namespace pictone
