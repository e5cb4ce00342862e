// The MIDI writer's ways of making the same file: on one thread or two, with the track lengths
// patched in afterwards or counted first; and a sink that fails part way.
#include "formats/midifile.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

class MemorySink final : public MidiSink {
  public:
    explicit MemorySink(bool canPatch, std::size_t limit = std::string::npos)
        : canPatch_(canPatch), limit_(limit) {}
    bool Write(std::string_view bytes) override {
        if (bytes_.size() + bytes.size() > limit_) {
            return false;
        }
        bytes_.append(bytes);
        return true;
    }
    bool CanPatch() const override { return canPatch_; }
    bool Patch(std::uint64_t offset, std::string_view bytes) override {
        EXPECT_TRUE(canPatch_);
        EXPECT_LE(offset + bytes.size(), bytes_.size());
        bytes_.replace(offset, bytes.size(), bytes);
        return true;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    bool canPatch_;
    std::size_t limit_;
    std::string bytes_;
};

class MidiFileTest : public test::EngineTest {
  protected:
    // A picture of 16 colours in runs, wide enough for a second thread, with repeated columns.
    void WidePicture(int width, int height) {
        std::mt19937 random(5);
        std::vector<Colour> column(static_cast<std::size_t>(height));
        std::vector<Colour> pixels(static_cast<std::size_t>(width) * height);
        for (int x = 0; x < width; ++x) {
            if (x == 0 || random() % 3 != 0) {
                for (Colour& c : column) {
                    c = static_cast<Colour>(random() % 16) * 0x0F0F0F;
                }
            }
            for (int y = 0; y < height; ++y) {
                pixels[static_cast<std::size_t>(y) * width + x] =
                    column[static_cast<std::size_t>(y)];
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 75 - height;
        ASSERT_TRUE(CountColours(engine));
    }
    std::string Write(bool threads, bool canPatch) {
        const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr, threads);
        EXPECT_EQ(piece.Walk().WorthThreads(), threads);
        const Performance performance(piece, MusicTiming{{1, 16}, 100}, Arrangement{});
        MemorySink sink(canPatch);
        EXPECT_TRUE(WriteMidi(performance, "wide.bmp", sink));
        return sink.Bytes();
    }
};

TEST_F(MidiFileTest, everyWayOfMakingTheFileGivesTheSameBytes) {
    WidePicture(40000, 12);
    const std::string file = Write(true, true);
    ASSERT_GT(file.size(), 14U);
    EXPECT_EQ(file.substr(0, 14),
              std::string("MThd\0\0\0\6\0\1\0\21\1\340", 14));  // 17 tracks, 480
    EXPECT_EQ(Write(true, false), file);
    EXPECT_EQ(Write(false, true), file);
    EXPECT_EQ(Write(false, false), file);
    // Each track chunk's length is what follows it up to the next chunk.
    std::size_t at = 14;
    int chunks = 0;
    while (at + 8 <= file.size()) {
        ASSERT_EQ(file.substr(at, 4), "MTrk");
        std::size_t length = 0;
        for (int i = 4; i < 8; ++i) {
            length =
                length << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
        }
        at += 8 + length;
        ASSERT_LE(at, file.size());
        EXPECT_EQ(file.substr(at - 3, 3), std::string("\xFF\x2F\0", 3));  // end of track
        ++chunks;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(chunks, 17);
}

TEST_F(MidiFileTest, aSinkThatFailsStopsTheFileOnEitherPath) {
    WidePicture(40000, 12);
    const std::size_t size = Write(false, true).size();
    ASSERT_GT(size, std::size_t{2} << 20);  // several buffers
    for (const bool threads : {false, true}) {
        for (const std::size_t limit : {std::size_t{0}, std::size_t{100}, size / 2, size - 1}) {
            const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr,
                              threads);
            const Performance performance(piece, MusicTiming{{1, 16}, 100}, Arrangement{});
            MemorySink sink(true, limit);
            EXPECT_FALSE(WriteMidi(performance, "wide.bmp", sink)) << threads << " " << limit;
            EXPECT_LE(sink.Bytes().size(), limit);
        }
    }
}

// Tracks encoded block by block on several threads and joined give the bytes of one thread, for
// every way a track can begin a block: drums and shared channels, held notes, mute, a range played
// more than once, and silences long enough for filler events across block boundaries.
TEST_F(MidiFileTest, blocksEncodedOnManyThreadsJoinToTheBytesOfOne) {
    WidePicture(40000, 12);
    // A colour kept only near the start and the end leaves its track silent over many blocks.
    std::vector<Colour> pixels(static_cast<std::size_t>(40000) * 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 40000; ++x) {
            const Colour c = state.Picture->Pixel(x, y);
            const bool kept = x < 10 || x >= 39990 || c != 15 * 0x0F0F0F;
            pixels[static_cast<std::size_t>(y) * 40000 + x] = kept ? c : 0;
        }
    }
    state.Picture->Assign(40000, 12, pixels);
    ASSERT_TRUE(CountColours(engine));

    Arrangement drumsAndHold;
    drumsAndHold.tracks.resize(16);
    for (const int t : {1, 4, 9}) {
        drumsAndHold.tracks[static_cast<std::size_t>(t)].drums = true;
    }
    for (const int t : {0, 4, 14, 15}) {
        drumsAndHold.tracks[static_cast<std::size_t>(t)].hold = true;
    }
    drumsAndHold.tracks[2].mute = true;
    drumsAndHold.tracks[3].volumeChosen = true;
    struct Case {
        const char* name;
        MusicTiming timing;
        Arrangement arrangement;
        PlaySpan span;
    };
    const std::vector<Case> cases = {
        {"plain, shared channel", {{1, 16}, 100}, Arrangement{}, PlaySpan{}},
        {"drums, hold, mute", {{1, 16}, 100}, drumsAndHold, PlaySpan{}},
        {"range in a run, repeated", {{1, 8}, 120}, drumsAndHold, PlaySpan{5001, 20000, 3}},
        {"fillers", {{64, 1}, 1}, Arrangement{}, PlaySpan{}},
    };
    bool sawFiller = false;
    for (const Case& c : cases) {
        std::string files[2];
        for (const bool threads : {false, true}) {
            const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr,
                              threads);
            ASSERT_EQ(piece.Walk().WorthThreads(), threads);
            const Performance performance(piece, c.timing, c.arrangement, c.span);
            ASSERT_GT(performance.Blocks(), 2) << c.name;
            MemorySink sink(true);
            EXPECT_TRUE(WriteMidi(performance, "wide.bmp", sink)) << c.name;
            files[threads ? 1 : 0] = sink.Bytes();
        }
        EXPECT_GT(files[0].size(), std::size_t{1000}) << c.name;
        EXPECT_TRUE(files[0] == files[1]) << c.name;
        sawFiller = sawFiller || files[0].find(std::string("\xFF\x01\0", 3)) != std::string::npos;
    }
    EXPECT_TRUE(sawFiller);
}

TEST(MidiFile, midiTimingMakesEveryColumnWholeTicks) {
    struct Case {
        MusicTiming music;
        int division;
        std::int64_t columnTicks;
        std::uint32_t tempo;
    };
    const std::vector<Case> cases = {
        {{{1, 32}, 125}, 480, 60, 480000},
        {{{3, 16}, 90}, 480, 360, 666667},
        {{{1, 7}, 120}, 3360, 1920, 500000},
        // Tempo 1 to 3: the file's quarter is a half or a quarter of the music's.
        {{{1, 4}, 1}, 480, 1920, 15000000},
        {{{1, 4}, 2}, 480, 960, 15000000},
        {{{1, 4}, 3}, 480, 960, 10000000},
        {{{85, 42624}, 999}, 10656, 85, 60060},
    };
    for (const Case& c : cases) {
        const MidiTiming timing = MidiTimingOf(c.music);
        EXPECT_EQ(timing.division, c.division);
        EXPECT_EQ(timing.columnTicks, c.columnTicks);
        EXPECT_EQ(timing.tempo, c.tempo);
        // The same music: µs a column from the file equal to 240 s / tempo × the length, but for
        // the tempo field's rounding to whole µs (at most 0.5 in 60,060).
        const double fileMicros =
            static_cast<double>(timing.columnTicks) * timing.tempo / timing.division;
        const double musicMicros = 240e6 / c.music.tempo *
                                   static_cast<double>(c.music.column.numerator) /
                                   static_cast<double>(c.music.column.denominator);
        EXPECT_NEAR(fileMicros, musicMicros, musicMicros * 1e-5);
    }
}

}  // namespace
}  // namespace pictone
