#include "engine/scorebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string_view>
#include <thread>

#include "bmp_writer.h"
#include "engine/bitmaploader.h"
#include "engine/scoreoutput.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

std::vector<std::string> Lines(const TextList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        lines.emplace_back(list[i]);
    }
    return lines;
}

class BuildScoreTest : public test::EngineTest {
  protected:
    // Sets up a loaded picture as LoadBitmap leaves it: picture, palette and offset range.
    void Picture(const std::vector<std::string>& rows, const std::string& keys,
                 const std::vector<Colour>& colours) {
        const int width = static_cast<int>(rows.front().size());
        const int height = static_cast<int>(rows.size());
        state.Picture->Assign(width, height, test::PixelsFromRows(rows, keys, colours));
        state.MaxTopOffset = 75 - height;
        ASSERT_TRUE(CountColours(engine));
    }
    // The track lines of the score (those that start with '#').
    std::vector<std::string> Tracks() {
        std::vector<std::string> tracks;
        for (const auto& line : Lines(*state.ScoreLines)) {
            if (!line.empty() && line[0] == '#') {
                tracks.push_back(line);
            }
        }
        return tracks;
    }
    // Every line between the header and the trailer: the track lines with their continuations.
    std::vector<std::string> Body() {
        const auto lines = Lines(*state.ScoreLines);
        return std::vector<std::string>(lines.begin() + 7, lines.end() - 4);
    }
};

TEST_F(BuildScoreTest, producesTheWorkedExampleWithItsProgress) {
    Picture({"RRRR", "KKRR"}, "RK", {kRed, kBlack});
    state.TopOffset = 4;
    std::vector<std::int32_t> progress;
    state.OnProgress = [&](std::int32_t percent) { progress.push_back(percent); };
    BuildScore(state);
    const std::vector<std::string> expected = {
        "*COLR\"A(FF0000) B(000000)\"",
        "",
        "*MARK\"\"",
        "@AB T0",
        "\\=%%125",
        "*FING\"v0?0p0q0x1\"",
        "",
        "#A0 o9c32c[o8bo9c],",
        "#B0 o8b32b__",
        "",
        "%",
        "*FING\"v100o4\"",
        "*MARK\"\"",
    };
    EXPECT_EQ(Lines(*state.ScoreLines), expected);
    EXPECT_EQ(progress, (std::vector<std::int32_t>{12, 25, 37, 50, 62, 75, 87, 100}));
}

TEST_F(BuildScoreTest, withoutNoteColoursWritesOnlyHeaderAndTrailer) {
    Picture({"RR"}, "R", {kRed});
    state.UseTransparentColour = true;
    int calls = 0;
    state.OnProgress = [&](std::int32_t) { ++calls; };
    BuildScore(state);
    const std::vector<std::string> expected = {
        "*COLR\"\"", "",  "*MARK\"\"",       "@ T0",      "\\=%%125", "*FING\"v0?0p0q0x1\"", "",
        "",          "%", "*FING\"v100o4\"", "*MARK\"\"",
    };
    EXPECT_EQ(Lines(*state.ScoreLines), expected);
    EXPECT_EQ(calls, 0);
}

TEST_F(BuildScoreTest, writesRepeatsChordsAndRestsByTheTokenRules) {
    // Columns of track A (white): c, c, c, rest, [c e], [c e], c, c (with the chord containing c),
    // then a single note that differs only in its name: e. Track B (black) fills the rest.
    // Rows, top first: row 0 = e (two steps above c), row 1 = d, row 2 = c.
    Picture(
        {
            "KKKKWWKKW",
            "KKKKKKKKK",
            "WWWKWWWWK",
        },
        "WK", {kWhite, kBlack});
    state.TopOffset = 72 - 35;  // bottom row at pitch step 35: octave 5, c
    BuildScore(state);
    const auto tracks = Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0], "#A0 o4c32cc_[o4ce],o4cco4e");
    EXPECT_EQ(tracks[1], "#B0 [o4de]32,,[o4cde]o4dd[o4de],[o4cd]");
}

TEST_F(BuildScoreTest, placesTheTopRowByTheOffsetUnderEachNoteType) {
    struct Case {
        std::int32_t noteType;
        bool lowest;  // TopOffset = MaxTopOffset instead of 0
        std::string track;
        std::string noteTypeLine;
    };
    const std::vector<Case> cases = {
        {0, false, "#A0 o9s32", "*FING\"v0?0p0q0x0\""},
        {1, false, "#A0 o9g32", "*FING\"v0?0p0q0x1\""},
        {2, false, "#A0 o9g32", "*FING\"v0?0p0q0x2\""},
        {0, true, "#A0 o-d32", "*FING\"v0?0p0q0x0\""},
        {1, true, "#A0 o-c32", "*FING\"v0?0p0q0x1\""},
        {2, true, "#A0 o-c32", "*FING\"v0?0p0q0x2\""},
    };
    Picture({"R"}, "R", {kRed});
    for (const Case& c : cases) {
        state.NoteType = c.noteType;
        state.TopOffset = c.lowest ? state.MaxTopOffset : 0;
        BuildScore(state);
        EXPECT_EQ(Tracks(), std::vector<std::string>{c.track});
        EXPECT_EQ((*state.ScoreLines)[5], c.noteTypeLine);
    }
}

TEST_F(BuildScoreTest, seventhDegreeIsNamedByTheNoteType) {
    // Two rows: the bottom row at step 6 (degree 6), the top row at step 7 (octave 1, degree 0).
    Picture({"RK", "KR"}, "RK", {kRed, kBlack});
    state.TopOffset = 67;
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "#A0 o0d32o-c"}, {1, "#A0 o0c32o-b"}, {2, "#A0 o0c32o-h"}};
    for (const auto& [noteType, track] : cases) {
        state.NoteType = noteType;
        BuildScore(state);
        EXPECT_EQ(Tracks().front(), track);
    }
}

TEST_F(BuildScoreTest, appendsNoteLengthAndTempoUnchanged) {
    Picture({"KRR"}, "RK", {kRed, kBlack});
    state.NoteLength = "";
    state.Tempo = 999;
    BuildScore(state);
    EXPECT_EQ((*state.ScoreLines)[4], "\\=%%999");
    EXPECT_EQ(Tracks(), (std::vector<std::string>{"#A0 _o9gg", "#B0 o9g__"}));

    state.NoteLength = "8.";
    BuildScore(state);
    EXPECT_EQ(Tracks(), (std::vector<std::string>{"#A0 _8.o9gg", "#B0 o9g8.__"}));
}

TEST_F(BuildScoreTest, sixteenColoursMakeTracksAToOAndZ) {
    std::string row;
    std::string keys;
    std::vector<Colour> colours;
    for (int i = 0; i < 16; ++i) {
        keys += static_cast<char>('a' + i);
        row += keys.back();
        colours.push_back(static_cast<Colour>((15 - i) * 0x101010));  // brightest first
    }
    Picture({row}, keys, colours);
    BuildScore(state);
    EXPECT_EQ((*state.ScoreLines)[5], "@ABCDEFGHIJKLMNOZ T0");
    const auto tracks = Tracks();
    ASSERT_EQ(tracks.size(), 16u);
    EXPECT_EQ(tracks[15], "#Z0 _32______________o9g");
    EXPECT_EQ((*state.ScoreLines)[0],
              "*COLR\"A(F0F0F0) B(E0E0E0) C(D0D0D0) D(C0C0C0) E(B0B0B0) F(A0A0A0) G(909090)");
}

// The score as the rules describe it, built the slow and obvious way, to check the fast one.
std::vector<std::string> ReferenceTracks(const ConverterState& state) {
    std::vector<std::string> tracks;
    const Bitmap& picture = *state.Picture;
    for (int i = 0; i < state.NoteColourCount; ++i) {
        const Colour c = state.NoteColours[static_cast<std::size_t>(i)];
        std::string line = std::string("#") + TrackLetters[static_cast<std::size_t>(i)] + "0 ";
        bool first = true;
        std::string previous;
        for (int x = 0; x < picture.Width(); ++x) {
            std::string column;
            int count = 0;
            int lastOctave = -1;
            for (int j = 0; j < picture.Height(); ++j) {
                if (picture.Pixel(x, picture.Height() - 1 - j) != c) {
                    continue;
                }
                const int step = j + state.MaxTopOffset - state.TopOffset;
                if (step / 7 != lastOctave) {
                    column += 'o';
                    column += OctaveTexts[static_cast<std::size_t>(step / 7)];
                    lastOctave = step / 7;
                }
                column += NoteNames[static_cast<std::size_t>(state.NoteType)]
                                   [static_cast<std::size_t>(step % 7)];
                ++count;
            }
            if (count == 0) {
                line += "_";
            } else if (count == 1) {
                line += column == previous ? column.substr(2) : column;
            } else {
                line += column == previous ? "," : "[" + column + "]";
            }
            if (first) {
                line += state.NoteLength;
                first = false;
            }
            previous = column;
        }
        TextList wrapped;
        AddWrappedLine(line, wrapped);
        for (std::size_t k = 0; k < wrapped.Count(); ++k) {
            tracks.emplace_back(wrapped[k]);
        }
    }
    return tracks;
}

TEST_F(BuildScoreTest, matchesTheReferenceOnRandomPicturesOfEveryHeight) {
    std::mt19937 random(12345);
    for (const int height : {1, 2, 15, 16, 17, 31, 48, 63, 64, 65, 74, 75}) {
        for (const bool direct : {false, true}) {
            // One case is wider than the block of columns the tracks share.
            const int width = height == 16 ? 5000 : 40;
            const int colourCount = direct ? 6 : 5;
            std::vector<Colour> pixels(static_cast<std::size_t>(width * height));
            std::uniform_int_distribution<int> pick(0, colourCount - 1);
            std::bernoulli_distribution repeat(0.5);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Repeated columns are common in pixel art: copy the left neighbour often.
                    const std::size_t i = static_cast<std::size_t>(y * width + x);
                    pixels[i] = x > 0 && repeat(random)
                                    ? pixels[i - 1]
                                    : static_cast<Colour>(pick(random) * 0x334455);
                }
            }
            if (direct) {
                // More than 256 colours elsewhere make the picture hold colour values directly;
                // simulate that storage by adopting the colours column by column.
                ColourStorage columns(pixels.size());
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        columns[static_cast<std::size_t>(x * height + y)] =
                            pixels[static_cast<std::size_t>(y * width + x)];
                    }
                }
                state.Picture->AdoptColours(width, height, std::move(columns));
            } else {
                state.Picture->Assign(width, height, pixels);
            }
            ASSERT_EQ(state.Picture->IsIndexed(), !direct);
            state.MaxTopOffset = 75 - height;
            state.TopOffset = state.MaxTopOffset / 2;
            state.UseTransparentColour = true;
            state.TransparentIndex = 1;
            ASSERT_TRUE(CountColours(engine));
            // Without a progress hook the tracks are built side by side, with one track by
            // track: both give the same score.
            state.OnProgress = nullptr;
            BuildScore(state);
            EXPECT_EQ(Body(), ReferenceTracks(state)) << "height " << height;
            int calls = 0;
            state.OnProgress = [&calls](std::int32_t) { ++calls; };
            BuildScore(state);
            EXPECT_EQ(Body(), ReferenceTracks(state)) << "height " << height;
            EXPECT_EQ(calls, width * state.NoteColourCount);
        }
    }
}

// Collects the streamed bytes; can refuse them after a number of writes.
class StringSink final : public ScoreSink {
  public:
    bool Write(std::string_view lines) override {
        EXPECT_FALSE(lines.empty());
        EXPECT_TRUE(lines.ends_with("\r\n"));
        if (writes++ == failAfter) {
            return false;
        }
        text += lines;
        return true;
    }
    std::string text;
    int writes = 0;
    int failAfter = -1;
};

// The lines of a score between its header and its trailer, whatever the colour line's length.
std::vector<std::string> BodyOf(const TextList& score) {
    const auto lines = Lines(score);
    const auto noteType = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("*FING\"v0?0p0q0");
    });
    EXPECT_NE(noteType, lines.end());
    return std::vector<std::string>(noteType + 2, lines.end() - 4);
}

// A random picture of `colourCount` colours in blocks a few pixels wide, as pixel art has them;
// a column repeats the one before it whole with the chance `columnRepeat`.
std::vector<Colour> RandomPixels(std::mt19937& random, int width, int height, int colourCount,
                                 double columnRepeat = 0) {
    std::vector<Colour> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uniform_int_distribution<int> pick(0, colourCount - 1);
    std::bernoulli_distribution repeat(0.6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x);
            const bool fromAbove = y > 0 && repeat(random);
            pixels[i] = x > 0 && repeat(random) ? pixels[i - 1]
                        : fromAbove             ? pixels[i - static_cast<std::size_t>(width)]
                                                : static_cast<Colour>(pick(random) * 0x0F0B07);
        }
    }
    std::bernoulli_distribution repeatColumn(columnRepeat);
    for (int x = 1; x < width; ++x) {
        if (repeatColumn(random)) {
            for (int y = 0; y < height; ++y) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x);
                pixels[i] = pixels[i - 1];
            }
        }
    }
    // Every colour at least once, so that the count is exact.
    for (int k = 0; k < colourCount && k < width * height; ++k) {
        pixels[static_cast<std::size_t>(k) * pixels.size() /
               static_cast<std::size_t>(colourCount)] = static_cast<Colour>(k * 0x0F0B07);
    }
    return pixels;
}

void AdoptDirect(Bitmap& picture, int width, int height, const std::vector<Colour>& rowMajor) {
    // More than 256 colours make a picture hold colour values directly; give it that storage.
    ColourStorage columns(rowMajor.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            columns[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) +
                    static_cast<std::size_t>(y)] =
                rowMajor[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)];
        }
    }
    picture.AdoptColours(width, height, std::move(columns));
}

TEST_F(BuildScoreTest, streamedScoreMatchesTheReferenceOnEveryHeightAndColourCount) {
    std::mt19937 random(2024);
    for (int height = 1; height <= 75; ++height) {
        for (const bool direct : {false, true}) {
            // Every colour count from 1 to 17, with and without a transparent colour, for both
            // kinds of storage.
            const int colourCount = 1 + (height - 1) % 17;
            const bool transparent = (((height - 1) / 17) % 2 == 1) != direct;
            std::uniform_int_distribution<int> widths(1, 120);
            const int width = widths(random);
            // Pixel art where most columns repeat the one before, every other height.
            const auto pixels =
                RandomPixels(random, width, height, colourCount, height % 2 == 0 ? 0.85 : 0.0);
            if (direct) {
                AdoptDirect(*state.Picture, width, height, pixels);
            } else {
                state.Picture->Assign(width, height, pixels);
            }
            ASSERT_EQ(state.Picture->IsIndexed(), !direct);
            state.MaxTopOffset = 75 - height;
            state.TopOffset = std::uniform_int_distribution<int>(0, state.MaxTopOffset)(random);
            state.NoteType = height % 3;
            state.UseTransparentColour = transparent;
            state.TransparentIndex = transparent ? colourCount / 2 : 0;
            ASSERT_TRUE(CountColours(engine));
            const std::string where =
                "height " + std::to_string(height) + ", " + std::to_string(colourCount) +
                " colours" + (direct ? ", direct" : "") + (transparent ? ", transparent" : "");

            StringSink sink;
            ASSERT_TRUE(StreamScore(state, sink)) << where;
            EXPECT_TRUE(state.ScoreLines->Empty()) << where;
            TextList streamed;
            streamed.AppendLines(sink.text);
            EXPECT_EQ(BodyOf(streamed), ReferenceTracks(state)) << where;

            // The lines the wizard shows are the same bytes.
            state.OnProgress = [](std::int32_t) {};
            BuildScore(state);
            state.OnProgress = nullptr;
            EXPECT_EQ(state.ScoreLines->Contents(), sink.text) << where;
        }
    }
}

// A busy picture: every row is runs of 1 to 8 pixels of random colours among `colourCount`, so
// that nearly every column differs from the one before and chords change all the time.
std::vector<Colour> BusyPixels(std::mt19937& random, int width, int height, int colourCount) {
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uniform_int_distribution<int> pick(0, colourCount - 1);
    std::uniform_int_distribution<int> runs(1, 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const auto c = static_cast<Colour>(pick(random) * 0x0F0B07);
            for (int end = std::min(width, x + runs(random)); x < end; ++x) {
                pixels.push_back(c);
            }
        }
    }
    // Every colour at least once, so that the count is exact.
    for (int k = 0; k < colourCount && k < width * height; ++k) {
        pixels[static_cast<std::size_t>(k) * pixels.size() /
               static_cast<std::size_t>(colourCount)] = static_cast<Colour>(k * 0x0F0B07);
    }
    return pixels;
}

TEST_F(BuildScoreTest, streamedBusyScoreMatchesTheReferenceOnEveryHeight) {
    std::mt19937 random(18);
    for (int height = 1; height <= 75; ++height) {
        for (const bool direct : {false, true}) {
            const int colourCount = 1 + (height * 7 + (direct ? 3 : 0)) % 17;
            // Wide enough for several blocks of columns and two threads on some heights.
            const int width = height % 10 == 0 ? 20000 : 150;
            const auto pixels = BusyPixels(random, width, height, colourCount);
            if (direct) {
                AdoptDirect(*state.Picture, width, height, pixels);
            } else {
                state.Picture->Assign(width, height, pixels);
            }
            state.MaxTopOffset = 75 - height;
            state.TopOffset = std::uniform_int_distribution<int>(0, state.MaxTopOffset)(random);
            state.NoteType = height % 3;
            state.UseTransparentColour = colourCount == 17 || height % 4 == 0;
            state.TransparentIndex = state.UseTransparentColour ? colourCount / 3 : 0;
            ASSERT_TRUE(CountColours(engine));
            const std::string where = "height " + std::to_string(height) + ", " +
                                      std::to_string(colourCount) + " colours" +
                                      (direct ? ", direct" : "");
            StringSink sink;
            ASSERT_TRUE(StreamScore(state, sink)) << where;
            TextList streamed;
            streamed.AppendLines(sink.text);
            EXPECT_EQ(BodyOf(streamed), ReferenceTracks(state)) << where;
        }
    }
}

TEST_F(BuildScoreTest, aSeventeenthColourFirstInTheLastColumnIsLoadedAndScored) {
    // Read from a file wide enough to be decoded in two bands and scored on two threads: the
    // 17th colour, in the last column only, takes the last place in the colour table and
    // becomes the transparent colour there. Some rows repeat the row above.
    std::mt19937 random(1717);
    const int width = 20011;
    const int height = 75;
    auto pixels = BusyPixels(random, width, height, 16);
    const Colour late = 0x123456;
    for (int y = 0; y < height; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        if (y % 3 == 0) {
            row[width - 1] = late;
        } else if (y % 3 == 1) {
            // Rows that repeat the row above, as pixel art has them.
            std::copy(row - width, row, row);
        }
    }
    const std::string path = dir.Write("late.bmp", test::MakeBmp24(width, height, pixels));
    ASSERT_TRUE(LoadBitmap(engine, path));
    ASSERT_EQ(state.PaletteCount, 17);
    EXPECT_EQ(state.Palette[16], late);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(state.Picture->Pixel(x, y),
                      pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)])
                << x << ", " << y;
        }
    }
    for (const int transparent : {16, 0}) {
        state.UseTransparentColour = true;
        state.TransparentIndex = transparent;
        ASSERT_TRUE(CountColours(engine));
        StringSink sink;
        ASSERT_TRUE(StreamScore(state, sink));
        TextList streamed;
        streamed.AppendLines(sink.text);
        EXPECT_EQ(BodyOf(streamed), ReferenceTracks(state)) << "transparent " << transparent;
    }
}

TEST_F(BuildScoreTest, largePicturesStreamTheSameScoreInBlocksAndOnTwoThreads) {
    std::mt19937 random(7);
    // Wide enough for several blocks of columns, and for a second thread; with columns that
    // mostly differ, and with columns that mostly repeat.
    for (const auto& [width, columnRepeat] :
         {std::pair{16385, 0.0}, {40000, 0.0}, {16385, 0.9}, {40000, 0.85}, {70001, 0.95}}) {
        const int height = 75;
        state.Picture->Assign(width, height, RandomPixels(random, width, height, 16, columnRepeat));
        state.MaxTopOffset = 0;
        state.TopOffset = 0;
        ASSERT_TRUE(CountColours(engine));
        StringSink sink;
        ASSERT_TRUE(StreamScore(state, sink));
        TextList streamed;
        streamed.AppendLines(sink.text);
        EXPECT_EQ(BodyOf(streamed), ReferenceTracks(state)) << width << " " << columnRepeat;
    }
}

TEST_F(BuildScoreTest, largePicturesBuildTheStreamedLinesAndReportEveryColumnOnTheCaller) {
    std::mt19937 random(11);
    // Large enough for a second thread to make tokens ahead, with columns that mostly differ and
    // with columns that mostly repeat (which the walk skips over).
    for (const auto& [width, columnRepeat] : {std::pair{40000, 0.0}, {70001, 0.9}}) {
        const int height = 75;
        state.Picture->Assign(width, height, RandomPixels(random, width, height, 16, columnRepeat));
        state.MaxTopOffset = 0;
        state.TopOffset = 0;
        ASSERT_TRUE(CountColours(engine));
        StringSink sink;
        ASSERT_TRUE(StreamScore(state, sink));

        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::int32_t> progress;
        bool elsewhere = false;
        state.OnProgress = [&](std::int32_t percent) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            progress.push_back(percent);
        };
        BuildScore(state);
        state.OnProgress = nullptr;
        EXPECT_EQ(state.ScoreLines->Contents(), sink.text) << width;
        EXPECT_FALSE(elsewhere) << width;
        const std::int64_t total = std::int64_t{width} * state.NoteColourCount;
        ASSERT_EQ(std::ssize(progress), total) << width;
        for (std::int64_t done = 1; done <= total; ++done) {
            ASSERT_EQ(progress[static_cast<std::size_t>(done - 1)], done * 100 / total)
                << width << " column " << done;
        }
    }
}

TEST_F(BuildScoreTest, anErrorFromTheProgressHookEndsALargeBuildWithNoLines) {
    std::mt19937 random(13);
    state.Picture->Assign(40000, 75, RandomPixels(random, 40000, 75, 16));
    state.MaxTopOffset = 0;
    ASSERT_TRUE(CountColours(engine));
    int calls = 0;
    state.OnProgress = [&](std::int32_t percent) {
        ++calls;
        if (percent >= 30) {
            throw std::bad_alloc();
        }
    };
    EXPECT_THROW(BuildScore(state), std::bad_alloc);
    EXPECT_TRUE(state.ScoreLines->Empty());
    EXPECT_GT(calls, 1);

    // The threads of the interrupted build are gone; the next build is whole.
    state.OnProgress = [](std::int32_t) {};
    BuildScore(state);
    state.OnProgress = nullptr;
    const std::string built = state.ScoreLines->Contents();
    StringSink sink;
    ASSERT_TRUE(StreamScore(state, sink));
    EXPECT_EQ(built, sink.text);
}

TEST_F(BuildScoreTest, streamingStopsAtTheFirstRefusedWrite) {
    std::mt19937 random(9);
    state.Picture->Assign(40000, 75, RandomPixels(random, 40000, 75, 16));
    state.MaxTopOffset = 0;
    ASSERT_TRUE(CountColours(engine));
    StringSink sink;
    sink.failAfter = 2;
    EXPECT_FALSE(StreamScore(state, sink));
    EXPECT_EQ(sink.writes, 3);
}

}  // namespace
}  // namespace pictone
