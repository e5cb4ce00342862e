// The performance: keys and channels of the tracks, and the note stream with hold, mute and the
// channel that the 16th track shares with the 15th.
#include "music/performance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "music/drumkit.h"
#include "music/walknotes.h"

namespace pictone::test {

namespace {

RowSet Or(const RowSet& a, const RowSet& b) {
    return {a.low | b.low, a.high | b.high};
}
RowSet And(const RowSet& a, const RowSet& b) {
    return {a.low & b.low, a.high & b.high};
}
RowSet Minus(const RowSet& a, const RowSet& b) {
    return {a.low & ~b.low, a.high & ~b.high};
}

// A track's note stream, one entry a column, and what it releases at the end.
struct Stream {
    std::vector<NoteChange> changes;
    std::vector<RowSet> rows;
    RowSet end;
    int ends = 0;
    void Column(const NoteChange& change, const RowSet& sounding, int x) {
        EXPECT_EQ(x, static_cast<int>(changes.size()));
        changes.push_back(change);
        rows.push_back(sounding);
    }
    void Repeat(const NoteChange& change, const RowSet& sounding, int count) {
        for (int i = 0; i < count; ++i) {
            changes.push_back(change);
            rows.push_back(sounding);
        }
    }
    void End(const RowSet& releases) {
        end = releases;
        ++ends;
    }
};

class PerformanceTest : public EngineTest {
  protected:
    // A picture of `width` columns and 6 rows whose 17 colours appear in random runs of up to
    // `longestRun` equal columns; with transparency the first colour met is silent and 16 tracks
    // remain.
    void RandomPicture(int width, unsigned seed, int longestRun = 4) {
        std::mt19937 random(seed);
        const int height = 6;
        std::vector<Colour> pixels(static_cast<std::size_t>(width) * height);
        // Every colour once in the first columns, so that there are 17.
        for (int i = 0; i < 17; ++i) {
            pixels[static_cast<std::size_t>(i % height) * width + i / height] = ColourOf(i);
        }
        for (int x = 3; x < width;) {
            const int run = 1 + static_cast<int>(random() % static_cast<unsigned>(longestRun));
            std::vector<Colour> column(height);
            for (Colour& c : column) {
                // Mostly the two tracks that share a channel, so that they meet often.
                const unsigned pick = random() % 6;
                c = ColourOf(pick < 2 ? 0 : pick < 4 ? 15 : pick < 5 ? 16 : 1 + random() % 14);
            }
            for (int k = 0; k < run && x < width; ++k, ++x) {
                for (int y = 0; y < height; ++y) {
                    pixels[static_cast<std::size_t>(y) * width + x] =
                        column[static_cast<std::size_t>(y)];
                }
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = kMaxRows - height;
        ASSERT_TRUE(CountColours(engine));
        state.UseTransparentColour = true;
        state.TransparentIndex = 0;
    }
    // Colour i of 17: distinct brightnesses, so that track order follows i (brightest first).
    static Colour ColourOf(int i) { return static_cast<Colour>(16 - i) * 0x0F0F0F; }

    Stream Walk(const Performance& performance, int t) {
        Stream stream;
        for (int block = 0; block < performance.Blocks(); ++block) {
            performance.WalkNotes(t, block, stream);
        }
        EXPECT_EQ(stream.ends, 1);
        return stream;
    }
};

TEST_F(PerformanceTest, aTrackStrikesEachColumnAfreshUnlessItHolds_andAMutedTrackIsSilent) {
    RandomPicture(300, 1);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 16);
    Arrangement arrangement = ArrangementOf({}, 16);
    arrangement.tracks[1].hold = true;
    arrangement.tracks[2].mute = true;
    const Performance performance(piece, MusicTiming{}, arrangement);
    const Stream plain = Walk(performance, 0);
    const Stream held = Walk(performance, 1);
    const Stream muted = Walk(performance, 2);
    ASSERT_EQ(plain.changes.size(), 300U);
    RowSet plainBefore;
    RowSet heldBefore;
    for (std::size_t x = 0; x < 300; ++x) {
        EXPECT_EQ(plain.changes[x].releases, plainBefore) << x;
        EXPECT_EQ(plain.changes[x].strikes, plain.rows[x]) << x;
        EXPECT_EQ(held.changes[x].releases, Minus(heldBefore, held.rows[x])) << x;
        EXPECT_EQ(held.changes[x].strikes, Minus(held.rows[x], heldBefore)) << x;
        EXPECT_TRUE(muted.changes[x].Empty() && muted.rows[x].Empty()) << x;
        plainBefore = plain.rows[x];
        heldBefore = held.rows[x];
    }
    EXPECT_EQ(plain.end, plain.rows.back());
    EXPECT_EQ(held.end, held.rows.back());
    EXPECT_TRUE(muted.end.Empty());
}

// The channel of the 15th and 16th tracks sounds exactly the rows of both, whichever holds, and
// each row's events at a column come from one track only, so no merge order ends a note early.
TEST_F(PerformanceTest, theSharedChannelSoundsBothTracksAndEachRowHasOneOwnerAtATime) {
    RandomPicture(40000, 2);  // more than one block of the walk
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 16);
    for (const auto& [hold14, hold15] : {std::pair{false, false}, std::pair{true, false},
                                         std::pair{false, true}, std::pair{true, true}}) {
        Arrangement arrangement = ArrangementOf({}, 16);
        arrangement.tracks[14].hold = hold14;
        arrangement.tracks[15].hold = hold15;
        const Performance performance(piece, MusicTiming{}, arrangement);
        EXPECT_EQ(performance.Share(14), ChannelShare::First);
        EXPECT_EQ(performance.Share(15), ChannelShare::Second);
        const Stream first = Walk(performance, 14);
        const Stream second = Walk(performance, 15);
        ASSERT_EQ(first.changes.size(), 40000U);
        RowSet sounding;
        for (std::size_t x = 0; x < first.changes.size(); ++x) {
            const NoteChange& a = first.changes[x];
            const NoteChange& b = second.changes[x];
            EXPECT_TRUE(And(Or(a.releases, a.strikes), Or(b.releases, b.strikes)).Empty()) << x;
            // A row is released only while it sounds, and struck again only after a release.
            EXPECT_EQ(Minus(Or(a.releases, b.releases), sounding), RowSet{}) << x;
            const RowSet released = Minus(sounding, Or(a.releases, b.releases));
            EXPECT_TRUE(And(released, Or(a.strikes, b.strikes)).Empty()) << x;
            sounding = Or(released, Or(a.strikes, b.strikes));
            ASSERT_EQ(sounding, Or(first.rows[x], second.rows[x])) << x << hold14 << hold15;
            // A track that does not hold strikes every row it sounds, on its own or through
            // the other.
            if (!hold14 && !hold15) {
                EXPECT_EQ(Or(a.strikes, b.strikes), sounding) << x;
            }
        }
        EXPECT_EQ(Or(first.end, second.end), sounding);
        EXPECT_TRUE(And(first.end, second.end).Empty());
    }
}

TEST_F(PerformanceTest,
       theSixteenthTrackPlaysOnTheFifteenthsChannelAndSound_orAloneWhenOneIsMuted) {
    RandomPicture(50, 3);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    Arrangement arrangement = ArrangementOf({}, 16);
    arrangement.tracks[14].program = 73;  // a flute
    arrangement.tracks[14].volumeChosen = true;
    arrangement.tracks[14].volume = 90;
    arrangement.tracks[15].program = 0;
    arrangement.tracks[15].mute = true;
    const Performance performance(piece, MusicTiming{}, arrangement);
    EXPECT_EQ(performance.Channel(8), 8);
    EXPECT_EQ(performance.Channel(9), 10);  // never the percussion channel
    EXPECT_EQ(performance.Channel(15), performance.Channel(14));
    EXPECT_EQ(performance.ChannelProgram(15), 73);
    EXPECT_EQ(performance.ChannelSound(15).volume, 90);
    EXPECT_EQ(performance.Sound(15).program, 0);
    EXPECT_EQ(performance.Share(14), ChannelShare::None);
    // Alone on the channel, the 15th track plays as any other.
    const Stream alone = Walk(performance, 14);
    RowSet before;
    for (std::size_t x = 0; x < alone.changes.size(); ++x) {
        EXPECT_EQ(alone.changes[x].releases, before);
        EXPECT_EQ(alone.changes[x].strikes, alone.rows[x]);
        before = alone.rows[x];
    }
}

// The notes the synthesiser reads: per track the keys it sounds and those it strikes afresh, a
// held key struck again only after a column without it, and every key of the column where
// reading starts struck, a held one that runs into it too. Each track on its own: the shared
// channel changes nothing here.
TEST_F(PerformanceTest, notesStrikeHeldKeysOnceAndEveryKeyWhereReadingStarts) {
    const int width = 40000;  // more than one block of the walk
    RandomPicture(width, 5);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 16);
    Arrangement arrangement = ArrangementOf({}, 16);
    arrangement.tracks[1].hold = true;
    arrangement.tracks[2].mute = true;
    arrangement.tracks[3].mute = true;
    arrangement.tracks[3].hold = true;
    arrangement.tracks[15].hold = true;  // shares its channel with the 15th track, which strikes
    const Performance performance(piece, MusicTiming{}, arrangement);
    const std::vector<int> holding = {1, 3, 15};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(PerformanceNotes(performance).EveryKeyFresh(t),
                  std::find(holding.begin(), holding.end(), t) == holding.end())
            << t;
    }
    // What each track sounds, column by column, as keys.
    std::vector<std::vector<KeySet>> sounding(16);
    for (int t = 0; t < 16; ++t) {
        for (const RowSet& rows : Walk(performance, t).rows) {
            KeySet keys;
            rows.ForEachBottomUp([&](int y) { keys.Add(performance.KeyOfRow(y)); });
            sounding[static_cast<std::size_t>(t)].push_back(keys);
        }
    }
    // Column 1 and a column where the held 16th track sounds a key it sounded before.
    std::int64_t runningOn = 20000;
    const auto held = [&](std::int64_t x) {
        const KeySet& now = sounding[15][static_cast<std::size_t>(x)];
        const KeySet& was = sounding[15][static_cast<std::size_t>(x - 1)];
        return ((now.low & was.low) | (now.high & was.high)) != 0;
    };
    while (!held(runningOn)) {
        ++runningOn;
    }
    ASSERT_LT(runningOn, width);
    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{1}, runningOn}) {
        PerformanceNotes notes(performance);
        std::vector<KeySet> keys(16 * 700), fresh(16 * 700);
        std::vector<KeySet> before(16);
        for (std::int64_t first = start; first < width;) {
            // Blocks of uneven sizes, across the walk's blocks.
            const int count =
                static_cast<int>(std::min<std::int64_t>(width - first, 1 + first % 700));
            notes.Read(first, count, keys.data(), fresh.data());
            for (int c = 0; c < count; ++c) {
                const auto x = static_cast<std::size_t>(first + c);
                for (int t = 0; t < 16; ++t) {
                    const auto k = static_cast<std::size_t>(t);
                    const KeySet& now = keys[static_cast<std::size_t>(c * 16 + t)];
                    ASSERT_EQ(now, sounding[k][x]) << start << " " << x << " " << t;
                    if (!notes.EveryKeyFresh(t)) {
                        const KeySet expected{now.low & ~before[k].low, now.high & ~before[k].high};
                        ASSERT_EQ(fresh[static_cast<std::size_t>(c * 16 + t)], expected)
                            << start << " " << x << " " << t;
                    }
                    before[k] = now;
                }
            }
            first += count;
        }
    }
    // The held note running into runningOn is struck there when reading starts there.
    PerformanceNotes notes(performance);
    std::vector<KeySet> keys(16), fresh(16);
    notes.Read(runningOn, 1, keys.data(), fresh.data());
    EXPECT_EQ(fresh[15], keys[15]);
    EXPECT_FALSE(keys[15].Empty());
    EXPECT_TRUE(keys[2].Empty() && keys[3].Empty() && fresh[3].Empty());
}

// A range played n times sounds as the range's columns would as a picture of their own, over
// and over: every pass after the first releases what sounded at the range's end (a held note
// too) and strikes its first column afresh. Ranges within one block of the walk, across blocks,
// starting inside a run of repeated columns and running to the picture's end; every kind of
// track (plain, held, muted, the two on one channel in each way of holding).
TEST_F(PerformanceTest, aRangePlayedNTimesIsTheRangeAsAPictureOfItsOwnOverAndOver) {
    const int width = 40000;
    for (const int longestRun : {4, 16})  // long runs: the walk keeps a copy of fresh columns
    {
        RandomPicture(width, 6, longestRun);
        const Bitmap& picture = *state.Picture;
        const Piece piece(picture, PaletteOf(state), SettingsOf(state));
        ASSERT_EQ(piece.Tracks(), 16);
        struct Case {
            PlaySpan span;
            int first;  // the range as it plays
            int count;
            int repeats;
        };
        const std::vector<Case> cases = {
            {{0, 5, 3}, 0, 5, 3},
            {{16380, 10, 4}, 16380, 10, 4},    // across the walk's first block boundary
            {{100, 20000, 2}, 100, 20000, 2},  // over three blocks
            {{39990, -1, 3}, 39990, 10, 3},    // to the end
            {{1, width - 1, 1}, 1, width - 1, 1},
            {{width + 5, 50, 2}, width - 1, 1, 2},  // clamped to the picture
        };
        for (const bool hold : {false, true}) {
            Arrangement arrangement = ArrangementOf({}, 16);
            arrangement.tracks[1].hold = true;
            arrangement.tracks[2].mute = true;
            arrangement.tracks[14].hold = hold;
            arrangement.tracks[15].hold = !hold;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.first << "+" << c.count << "x" << c.repeats << " hold " << hold);
                // The range as a picture of its own, with the same tracks.
                std::vector<Colour> pixels;
                for (int y = 0; y < picture.Height(); ++y) {
                    for (int x = c.first; x < c.first + c.count; ++x) {
                        pixels.push_back(picture.Pixel(x, y));
                    }
                }
                Bitmap part;
                part.Assign(c.count, picture.Height(), pixels);
                const Piece partPiece(part, PaletteOf(state), SettingsOf(state));
                ASSERT_EQ(partPiece.Tracks(), 16);
                const Performance once(partPiece, MusicTiming{}, arrangement);
                const Performance played(piece, MusicTiming{}, arrangement, c.span);
                ASSERT_EQ(played.Columns(), std::int64_t{c.count} * c.repeats);
                EXPECT_EQ(played.PictureColumn(played.Columns() - 1), c.first + c.count - 1);
                for (int t = 0; t < 16; ++t) {
                    const Stream one = Walk(once, t);
                    Stream expected;
                    for (int pass = 0; pass < c.repeats; ++pass) {
                        for (std::size_t x = 0; x < one.changes.size(); ++x) {
                            NoteChange change = one.changes[x];
                            if (x == 0 && pass > 0) {
                                change.releases = one.end;
                            }
                            expected.changes.push_back(change);
                            expected.rows.push_back(one.rows[x]);
                        }
                    }
                    const Stream got = Walk(played, t);
                    ASSERT_EQ(got.changes.size(), expected.changes.size()) << t;
                    for (std::size_t x = 0; x < got.changes.size(); ++x) {
                        ASSERT_EQ(got.rows[x], expected.rows[x]) << t << " " << x;
                        ASSERT_EQ(got.changes[x].releases, expected.changes[x].releases)
                            << t << " " << x;
                        ASSERT_EQ(got.changes[x].strikes, expected.changes[x].strikes)
                            << t << " " << x;
                    }
                    EXPECT_EQ(got.end, one.end) << t;
                }
                // What the synthesiser reads: the range's own notes pass after pass, read in uneven
                // blocks.
                PerformanceNotes onceNotes(once);
                PerformanceNotes playedNotes(played);
                std::vector<KeySet> keys(16 * 700), fresh(16 * 700);
                std::vector<KeySet> onceKeys(16), onceFresh(16);
                for (std::int64_t first = 0; first < played.Columns();) {
                    const int count = static_cast<int>(
                        std::min<std::int64_t>(played.Columns() - first, 1 + first % 700));
                    playedNotes.Read(first, count, keys.data(), fresh.data());
                    for (int k = 0; k < count; ++k) {
                        const std::int64_t x = (first + k) % c.count;
                        onceNotes.Read(x, 1, onceKeys.data(), onceFresh.data());
                        for (std::size_t t = 0; t < 16; ++t) {
                            const std::size_t at = static_cast<std::size_t>(k) * 16 + t;
                            ASSERT_EQ(keys[at], onceKeys[t]) << first + k << " " << t;
                            if (!playedNotes.EveryKeyFresh(static_cast<int>(t))) {
                                ASSERT_EQ(fresh[at], onceFresh[t]) << first + k << " " << t;
                            }
                        }
                    }
                    first += count;
                }
            }
        }
    }
}

TEST_F(PerformanceTest, rowsSoundTheKeysOfTheirStepsInTheScale) {
    RandomPicture(20, 4);
    Settings settings = SettingsOf(state);
    settings.topOffset = 34;  // the top row is step 40, A4 in C major
    const Piece piece(*state.Picture, PaletteOf(state), settings);
    const Performance plain(piece, MusicTiming{});
    EXPECT_EQ(plain.KeyOfRow(0), 69);
    EXPECT_EQ(plain.KeyOfRow(1), 67);
    Arrangement dorian = ArrangementOf({}, piece.Tracks());
    ASSERT_TRUE(ParseScale("D-dorian", dorian.scale));
    const Performance shifted(piece, MusicTiming{}, dorian);
    EXPECT_EQ(shifted.KeyOfRow(0), KeyOfStep(dorian.scale, 40));
    EXPECT_NE(shifted.KeyOfRow(0), 69);
}

// Three drum tracks share the percussion channel: it sounds the rows of all of them, whichever
// hold, and each row's events at a column come from one track only.
TEST_F(PerformanceTest, drumTracksShareThePercussionChannelAndEachRowHasOneOwnerAtATime) {
    RandomPicture(40000, 6);  // more than one block of the walk
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 16);
    const std::vector<int> drums = {3, 14, 15};
    for (const auto& holds : {std::vector<bool>{false, false, false},
                              {true, false, true},
                              {false, true, false},
                              {true, true, true}}) {
        Arrangement arrangement = ArrangementOf({}, 16);
        for (std::size_t i = 0; i < drums.size(); ++i) {
            arrangement.tracks[static_cast<std::size_t>(drums[i])].drums = true;
            arrangement.tracks[static_cast<std::size_t>(drums[i])].hold = holds[i];
        }
        const Performance performance(piece, MusicTiming{}, arrangement);
        EXPECT_EQ(performance.Share(3), ChannelShare::First);
        EXPECT_EQ(performance.Share(14), ChannelShare::Second);
        std::vector<Stream> streams;
        for (const int t : drums) {
            EXPECT_EQ(performance.Channel(t), 9);
            streams.push_back(Walk(performance, t));
        }
        RowSet sounding;
        for (std::size_t x = 0; x < streams[0].changes.size(); ++x) {
            RowSet released, struck, all, touched;
            for (const Stream& stream : streams) {
                const NoteChange& change = stream.changes[x];
                const RowSet mine = Or(change.releases, change.strikes);
                ASSERT_TRUE(And(touched, mine).Empty()) << x;
                touched = Or(touched, mine);
                released = Or(released, change.releases);
                struck = Or(struck, change.strikes);
                all = Or(all, stream.rows[x]);
            }
            ASSERT_EQ(Minus(released, sounding), RowSet{}) << x;
            const RowSet kept = Minus(sounding, released);
            ASSERT_TRUE(And(kept, struck).Empty()) << x;
            sounding = Or(kept, struck);
            ASSERT_EQ(sounding, all) << x;
        }
        RowSet ends;
        for (const Stream& stream : streams) {
            EXPECT_TRUE(And(ends, stream.end).Empty());
            ends = Or(ends, stream.end);
        }
        EXPECT_EQ(ends, sounding);
    }
}

// Drum rows climb the kit from the bottom row; melodic tracks keep the channels in order around
// the percussion channel, so that with a drum track no two melodic tracks share one.
TEST_F(PerformanceTest, drumRowsPlayTheKitBottomUp_andMelodicTracksTakeTheOtherChannelsInOrder) {
    RandomPicture(50, 7);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    Arrangement arrangement = ArrangementOf({}, 16);
    arrangement.tracks[2].drums = true;
    arrangement.tracks[2].volumeChosen = true;
    arrangement.tracks[2].volume = 70;
    arrangement.tracks[5].drums = true;
    const Performance performance(piece, MusicTiming{}, arrangement);
    const std::vector<int> channels = {0, 1, 9, 2, 3, 9, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(performance.Channel(t), channels[static_cast<std::size_t>(t)]) << t;
    }
    // The drum tracks play the first one's volume, as tracks sharing a channel do.
    EXPECT_EQ(performance.ChannelSound(5).volume, 70);
    EXPECT_EQ(performance.Share(15), ChannelShare::None);
    // Six rows: bass drum, snare, closed and open hi-hat, low and mid tom from the bottom up.
    const std::vector<int> kit = {47, 45, 46, 42, 38, 36};
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(performance.KeyOfRow(2, y), kit[static_cast<std::size_t>(y)]) << y;
        EXPECT_EQ(performance.KeyOfRow(0, y), performance.KeyOfRow(y));
    }
    EXPECT_TRUE(performance.SilentDrumRows().Empty());
}

TEST(DrumKit, theKitListsEveryPercussionKeyOnce_theCommonKitFirst) {
    const auto& kit = DrumKit();
    const std::vector<int> common = {36, 38, 42, 46, 45, 47, 50, 49, 51, 39, 37, 54, 56, 35, 40};
    for (std::size_t i = 0; i < common.size(); ++i) {
        EXPECT_EQ(kit[i], common[i]) << i;
    }
    std::vector<int> sorted(kit.begin(), kit.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kDrumKitSize; ++i) {
        EXPECT_EQ(sorted[static_cast<std::size_t>(i)], kFirstDrumKey + i);
    }
    EXPECT_EQ(DrumKeyOfRow(kDrumKitSize - 1), 81);
    EXPECT_EQ(DrumKeyOfRow(kDrumKitSize), -1);
    EXPECT_EQ(DrumName(38), "Acoustic Snare");
    EXPECT_EQ(DrumName(81), "Open Triangle");
}

}  // namespace

}  // namespace pictone::test
