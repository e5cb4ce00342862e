// Rendering through a SoundFont bank with FluidSynth, and reading banks' tables. The tests that
// play need timgm6mb-soundfont (.ci/setup installs it); without it they are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "sound/bankcheck.h"
#include "sound/bankfile.h"
#include "sound/bankrenderer.h"
#include "sound/soundbank.h"
#include "sound_helpers.h"
#include "temp_dir.h"
#include "test_bank.h"

namespace pictone::test {
namespace {

const std::string kBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kPiano = 0;
constexpr int kFlute = 73;

#define REQUIRE_BANK()                                                                    \
    if (!std::filesystem::exists(kBank)) {                                                \
        GTEST_SKIP() << kBank << " is not installed (Debian package timgm6mb-soundfont)"; \
    }

// One track striking `key` for a second in `program`.
FakeNotes OneNote(int key, int program) {
    FakeNotes notes(1, {{Keys({key})}});
    notes.sounds.tracks = {TrackSound{program, 100, false, false, false}};
    return notes;
}

std::vector<std::int16_t> RenderWhole(const std::unique_ptr<SampleSource>& source,
                                      std::size_t block = 4096) {
    EXPECT_TRUE(source);
    if (!source) {
        return {};
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(source->TotalSamples()));
    for (std::size_t done = 0; done < samples.size();) {
        const std::size_t n = source->Render(
            std::span(samples.data() + done, std::min(block, samples.size() - done)));
        EXPECT_GT(n, 0u);
        if (n == 0) {
            break;
        }
        done += n;
    }
    return samples;
}

std::vector<std::int16_t> RenderBank(NoteSource& notes, const MusicTiming& timing,
                                     std::size_t block = 4096,
                                     std::size_t noteCacheBytes = kNoteCacheBytes) {
    return RenderWhole(MakeSampleSource(notes, timing, kSampleRate, kBank, 0, noteCacheBytes),
                       block);
}

TEST(SoundBankTest, a4WithFluteAndWithPiano_peaksAt440_andTheTwoSoundDifferent) {
    REQUIRE_BANK();
    std::vector<double> harmonics[2];
    for (const int program : {kPiano, kFlute}) {
        SCOPED_TRACE(program);
        FakeNotes notes = OneNote(69, program);
        const std::vector<std::int16_t> samples = RenderBank(notes, Timing("4", 60));
        ASSERT_GT(samples.size(), 44100u);
        const double a4 = GoertzelPower(samples, 2000, 16384, 440.0);
        EXPECT_GT(a4, 1e-4);
        for (const double f : {220.0, 415.3, 466.2, 330.0, 550.0}) {
            EXPECT_LT(GoertzelPower(samples, 2000, 16384, f), a4 / 10) << f << " Hz";
        }
        for (int h = 2; h <= 5; ++h) {
            harmonics[program == kFlute].push_back(GoertzelPower(samples, 2000, 16384, 440.0 * h) /
                                                   a4);
        }
    }
    // Some harmonic stands at least 10 dB apart between the two instruments.
    double widest = 0.0;
    for (std::size_t h = 0; h < harmonics[0].size(); ++h) {
        widest = std::max(
            widest, std::abs(std::log10((harmonics[0][h] + 1e-12) / (harmonics[1][h] + 1e-12))));
    }
    EXPECT_GT(widest, 1.0);
}

// A drum track plays the bank's standard kit on the percussion channel: the kit's keys are
// read, and its bass drum is neither the piano's key 36 nor the built-in drum.
TEST(SoundBankTest, drumTrack_playsTheBanksDrumKit) {
    REQUIRE_BANK();
    SoundBankKeys keys;
    std::string reason;
    ASSERT_EQ(ReadSoundBank(kBank, keys, reason), SoundBankProblem::None);
    for (const int key : {35, 36, 38, 42, 46, 49, 51, 56, 81}) {
        EXPECT_TRUE(keys.percussion.Has(key)) << key;
    }
    const MusicTiming timing = Timing("4", 120);
    FakeNotes kick = OneNote(36, 0);
    kick.sounds.tracks[0].drums = true;
    FakeNotes piano = OneNote(36, kPiano);
    const std::vector<std::int16_t> drum = RenderBank(kick, timing);
    const std::vector<std::int16_t> pianoSamples = RenderBank(piano, timing);
    ASSERT_GT(drum.size(), 22050u);
    EXPECT_GT(*std::max_element(drum.begin(), drum.end()), 1000);
    const std::vector<std::int16_t> builtIn = RenderAll(kick, timing);
    const auto differs = [](const std::vector<std::int16_t>& a,
                            const std::vector<std::int16_t>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            n += std::abs(a[i] - b[i]) > 100 ? 1 : 0;
        }
        return n > 1000;
    };
    EXPECT_TRUE(differs(drum, pianoSamples));
    EXPECT_TRUE(differs(drum, builtIn));
}

// Two tracks, the first holding, with a chosen volume, striking and holding keys in turn.
FakeNotes Tune() {
    std::vector<std::vector<KeySet>> columns;
    for (int c = 0; c < 24; ++c) {
        columns.push_back({Keys({60 + c / 3 % 5}), c % 4 < 2 ? Keys({72, 76}) : KeySet{}});
    }
    FakeNotes notes(2, std::move(columns));
    notes.sounds.tracks = {TrackSound{kFlute, 90, true, false, true},
                           TrackSound{kPiano, 100, false, false, false}};
    return notes;
}

TEST(SoundBankTest, samples_areTheSameWhateverTheBlocksTheyAreAskedIn) {
    REQUIRE_BANK();
    const MusicTiming timing = Timing("16", 240);
    FakeNotes once = Tune();
    const std::vector<std::int16_t> whole = RenderBank(once, timing, 1 << 20);
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](std::int16_t s) { return s > 1000; }));
    for (const std::size_t block : {1u, 333u, 1024u}) {
        SCOPED_TRACE(block);
        FakeNotes notes = Tune();
        EXPECT_EQ(RenderBank(notes, timing, block), whole);
        EXPECT_TRUE(notes.ReadInOrder());
    }
}

TEST(SoundBankTest, startingAtAColumn_givesTheWholeRenderingFromThatColumnsFirstSample) {
    REQUIRE_BANK();
    const MusicTiming timing = Timing("16", 240);
    FakeNotes once = Tune();
    const std::vector<std::int16_t> whole = RenderBank(once, timing);
    // Column 20 lies past the first samples the renderer works out at a time.
    for (const std::int64_t column : {std::int64_t{1}, std::int64_t{7}, std::int64_t{20}}) {
        SCOPED_TRACE(column);
        FakeNotes notes = Tune();
        const std::unique_ptr<SampleSource> source =
            MakeSampleSource(notes, timing, kSampleRate, kBank, column);
        ASSERT_TRUE(source);
        const std::int64_t first = ColumnStartSample(timing, column, kSampleRate);
        EXPECT_EQ(source->Position(), first);
        std::vector<std::int16_t> rest(whole.size() - static_cast<std::size_t>(first));
        EXPECT_EQ(source->Render(rest), rest.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + first));
    }
}

// Pixel art: three tracks repeating a few short notes, two pianos and a flute, and a held
// organ, at a column length that is no whole number of FluidSynth's blocks.
FakeNotes PixelArt() {
    std::vector<std::vector<KeySet>> columns;
    for (int c = 0; c < 60; ++c) {
        columns.push_back({c % 3 == 0 ? Keys({72 + c / 3 % 4 * 2}) : KeySet{},
                           c % 4 == 1 ? Keys({60, 64, 67}) : KeySet{},
                           c % 5 < 2 ? Keys({84 + c % 2 * 5}) : KeySet{},
                           c / 8 % 2 == 0 ? Keys({48}) : KeySet{}});
    }
    FakeNotes notes(4, std::move(columns));
    notes.sounds.tracks = {
        TrackSound{kPiano, 100, false, false, false}, TrackSound{kPiano, 80, true, false, false},
        TrackSound{kFlute, 100, false, false, false}, TrackSound{16, 100, false, false, true}};
    return notes;
}

// FluidSynth 2.3 starts a voice that reuses an earlier voice's slot without the gain ramp of its
// first block (64 samples), so a note played live and the same note played alone differ there,
// as two live notes do. Everything after that block is the same.
TEST(SoundBankTest, notesKeptForTheirRepeats_soundAsThoughPlayedLive) {
    REQUIRE_BANK();
    const MusicTiming timing = Timing("16", 240);
    ASSERT_NE(ColumnStartSample(timing, 1, kSampleRate) % 64, 0);
    std::vector<bool> onset;
    for (std::int64_t c = 0; c < 60; ++c) {
        const std::int64_t start = (ColumnStartSample(timing, c, kSampleRate) + 63) / 64 * 64;
        onset.resize(static_cast<std::size_t>(start + 64));
        std::fill(onset.begin() + start, onset.end(), true);
    }
    FakeNotes liveNotes = PixelArt();
    const std::vector<std::int16_t> live = RenderBank(liveNotes, timing, 4096, 0);
    ASSERT_TRUE(std::any_of(live.begin(), live.end(), [](std::int16_t s) { return s > 1000; }));
    // Every note kept; and a budget that keeps only the first few, the rest played live.
    for (const std::size_t budget : {kNoteCacheBytes, std::size_t{400000}}) {
        SCOPED_TRACE(budget);
        FakeNotes notes = PixelArt();
        const std::vector<std::int16_t> kept = RenderBank(notes, timing, 1000, budget);
        ASSERT_EQ(kept.size(), live.size());
        int widest = 0, widestOnset = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            int& worst = i < onset.size() && onset[i] ? widestOnset : widest;
            worst = std::max(worst, std::abs(kept[i] - live[i]));
        }
        EXPECT_LE(widest, 1);
        EXPECT_LT(widestOnset, 1500);
    }
}

// The threads of this process.
int Threads() {
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// PixelArt with a drum track on the percussion channel: five channels, two of them kept.
FakeNotes Band() {
    std::vector<std::vector<KeySet>> columns;
    for (int c = 0; c < 60; ++c) {
        columns.push_back({c % 3 == 0 ? Keys({72 + c / 3 % 4 * 2}) : KeySet{},
                           c % 4 == 1 ? Keys({60, 64, 67}) : KeySet{},
                           c % 5 < 2 ? Keys({84 + c % 2 * 5}) : KeySet{},
                           c / 8 % 2 == 0 ? Keys({48}) : KeySet{},
                           c % 2 == 0 ? Keys({36, 42}) : Keys({38})});
    }
    FakeNotes notes(5, std::move(columns));
    notes.sounds.tracks = PixelArt().sounds.tracks;
    notes.sounds.tracks.push_back(TrackSound{0, 100, false, false, false});
    notes.sounds.tracks.back().drums = true;
    return notes;
}

TEST(SoundBankTest, channelsRenderedOnSeveralThreads_giveTheSamplesOfOneThreadInAnyBlocks) {
    REQUIRE_BANK();
    const MusicTiming timing = Timing("16", 240);
    FakeNotes once = Band();
    const std::vector<std::int16_t> one = RenderWhole(
        MakeSampleSource(once, timing, kSampleRate, kBank, 0, kNoteCacheBytes, 1), 1 << 20);
    ASSERT_GT(one.size(), 100000u);
    ASSERT_TRUE(std::any_of(one.begin(), one.end(), [](std::int16_t s) { return s > 1000; }));
    const struct {
        int threads;
        std::size_t block;
    } cases[] = {{1, 333}, {2, 4096}, {3, 1000}, {7, 1 << 20}, {7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, blocks of " << c.block);
        FakeNotes notes = Band();
        const int before = Threads();
        const std::unique_ptr<SampleSource> source =
            MakeSampleSource(notes, timing, kSampleRate, kBank, 0, kNoteCacheBytes, c.threads);
        EXPECT_EQ(Threads(), before + c.threads - 1);
        EXPECT_EQ(RenderWhole(source, c.block), one);
    }
}

// Two channels with the same instrument and volume render as one part and share their kept
// notes: split between two such tracks, chords sound as they do from one track.
TEST(SoundBankTest, channelsThatSoundAlike_playTheirNotesAsOneChannelWould) {
    REQUIRE_BANK();
    const MusicTiming timing = Timing("16", 240);
    std::vector<std::vector<KeySet>> split, joined;
    for (int c = 0; c < 40; ++c) {
        const KeySet low = Keys({48 + c % 5, 55}),
                     high = c % 3 == 0 ? Keys({67 + c % 4}) : KeySet{};
        split.push_back({low, high});
        joined.push_back({KeySet{low.low | high.low, low.high | high.high}});
    }
    FakeNotes two(2, std::move(split));
    two.sounds.tracks = {TrackSound{kPiano, 100, false, false, false},
                         TrackSound{kPiano, 100, false, false, false}};
    FakeNotes one(1, std::move(joined));
    one.sounds.tracks = {TrackSound{kPiano, 100, false, false, false}};
    const std::vector<std::int16_t> fromTwo = RenderBank(two, timing);
    const std::vector<std::int16_t> fromOne = RenderBank(one, timing);
    ASSERT_EQ(fromTwo.size(), fromOne.size());
    ASSERT_TRUE(
        std::any_of(fromOne.begin(), fromOne.end(), [](std::int16_t s) { return s > 1000; }));
    int widest = 0;
    for (std::size_t i = 0; i < fromOne.size(); ++i) {
        widest = std::max(widest, std::abs(fromTwo[i] - fromOne[i]));
    }
    EXPECT_LE(widest, 1);
}

std::vector<std::int16_t> ReadSamples(const std::string& name) {
    std::ifstream in(std::string(PICTONE_SOUND_DATA) + "/" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

// The samples made when every channel shared one synthesiser, at 11,025 Hz (data/*.raw, 16-bit
// little-endian): the channels rendered apart differ from them by rounding only, but for the
// first FluidSynth block of the notes whose voices once took over another channel's voice slot
// (see the test above: FluidSynth starts those without the gain ramp).
TEST(SoundBankTest, channelsRenderedApart_matchTheSamplesOfOneSharedSynthesiser) {
    REQUIRE_BANK();
    constexpr int kRate = 11025;
    const MusicTiming timing = Timing("16", 240);
    const struct {
        const char* file;
        FakeNotes (*notes)();
        int onset;  // the widest difference in the first block of a note
    } cases[] = {{"tune-11025.raw", Tune, 1}, {"pixelart-11025.raw", PixelArt, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::int16_t> before = ReadSamples(c.file);
        FakeNotes notes = c.notes();
        const std::vector<std::int16_t> now =
            RenderWhole(MakeSampleSource(notes, timing, kRate, kBank, 0, kNoteCacheBytes, 2));
        ASSERT_EQ(now.size(), before.size());
        std::vector<bool> onset(now.size());
        for (std::int64_t col = 0; col < notes.Columns(); ++col) {
            const std::int64_t start = (ColumnStartSample(timing, col, kRate) + 63) / 64 * 64;
            for (std::int64_t i = start; i < std::min<std::int64_t>(start + 64, now.size()); ++i) {
                onset[static_cast<std::size_t>(i)] = true;
            }
        }
        int widest = 0, widestOnset = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            int& worst = onset[i] ? widestOnset : widest;
            worst = std::max(worst, std::abs(now[i] - before[i]));
        }
        EXPECT_LE(widest, 1);
        EXPECT_LE(widestOnset, c.onset);
    }
}

TEST(SoundBankTest, loadingAndRendering_startNoThread) {
    REQUIRE_BANK();
    const int before = Threads();
    FakeNotes notes = Tune();
    const std::vector<std::int16_t> samples = RenderBank(notes, Timing("16", 240));
    EXPECT_FALSE(samples.empty());
    EXPECT_EQ(Threads(), before);
}

TEST(SoundBankTest, keyAboveThePiano_isPlayedByTheBuiltInSound) {
    REQUIRE_BANK();
    SoundBankKeys keys;
    std::string reason;
    ASSERT_EQ(ReadSoundBank(kBank, keys, reason), SoundBankProblem::None);
    EXPECT_EQ(keys.presets, 128);
    ASSERT_TRUE(keys.program[kPiano].Has(69));
    ASSERT_FALSE(keys.program[kPiano].Has(127));

    FakeNotes notes = OneNote(127, kPiano);
    const std::vector<std::int16_t> samples = RenderBank(notes, Timing("4", 60));
    EXPECT_GT(GoertzelPower(samples, 2000, 16384, KeyFrequency(127)), 1e-3);

    // Just above the piano's top key FluidSynth is silent, as the tables say: what sounds is the
    // built-in piano alone, sample for sample. At the top key it is the bank.
    int top = 127;
    while (!keys.program[kPiano].Has(top)) {
        --top;
    }
    for (const int key : {top, top + 1}) {
        SCOPED_TRACE(key);
        FakeNotes bank = OneNote(key, kPiano);
        FakeNotes builtIn = OneNote(key, kPiano);
        const std::vector<std::int16_t> fromBank = RenderBank(bank, Timing("4", 60));
        const std::vector<std::int16_t> fromSynthesiser = RenderAll(builtIn, Timing("4", 60));
        ASSERT_GT(fromBank.size(), 40000u);
        EXPECT_EQ(std::equal(fromBank.begin(), fromBank.begin() + 40000, fromSynthesiser.begin()),
                  key > top);
    }
}

TEST(SoundBankTest, missingUnreadableAndBrokenBanks_areRefused) {
    TempDir dir;
    std::string riffOnly("RIFF\x04\0\0\0sfbk", 12);
    const struct {
        const char* name;
        std::string path;
        SoundBankProblem problem;
    } cases[] = {
        {"missing", dir.File("none.sf2"), SoundBankProblem::Missing},
        {"a folder", dir.path().string(), SoundBankProblem::Unreadable},
        {"text", dir.Write("text.sf2", "not a sound bank\n"), SoundBankProblem::Broken},
        {"a WAV file", dir.Write("wave.sf2", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)),
         SoundBankProblem::Broken},
        {"no tables", dir.Write("empty.sf2", riffOnly), SoundBankProblem::Broken},
        // A chunk of 4 GiB less 8 bytes: its step to the next chunk once wrapped round to nothing,
        // and the reading never ended.
        {"a chunk of nearly 4 GiB",
         dir.Write("huge.sf2", std::string("RIFF\x20\0\0\0sfbkJUNK\xf8\xff\xff\xff", 20) +
                                   std::string(16, '\0')),
         SoundBankProblem::Broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundBankKeys keys;
        std::string reason;
        EXPECT_EQ(ReadSoundBank(c.path, keys, reason), c.problem);
        FakeNotes notes = OneNote(69, kPiano);
        EXPECT_FALSE(MakeSampleSource(notes, Timing("4", 60), kSampleRate, c.path));
    }
    if (std::filesystem::exists(kBank)) {
        // A real bank cut short loses its tables, which come last.
        std::ifstream in(kBank, std::ios::binary);
        std::string head(1 << 20, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        SoundBankKeys keys;
        std::string reason;
        EXPECT_EQ(ReadSoundBank(dir.Write("cut.sf2", head), keys, reason),
                  SoundBankProblem::Broken);
    }
}

// Each kind of damage in a small bank that is otherwise sound: the bank is refused before
// FluidSynth sees it, however little of it the picture would use.
TEST(SoundBankTest, banksWhoseSamplesOrIndexesLeaveTheirTables_areBroken) {
    TempDir dir;
    SoundBankKeys keys;
    std::string reason;
    ASSERT_EQ(ReadSoundBank(dir.Write("sound.sf2", MakeBank({})), keys, reason),
              SoundBankProblem::None);
    EXPECT_EQ(keys.presets, 1);
    EXPECT_TRUE(keys.program[0].Has(21) && keys.program[0].Has(108) && !keys.program[0].Has(109));
    // Loops FluidSynth plays as they are: none (equal points), one past the sample's end.
    for (const auto& [loopStart, loopEnd] : {std::pair{0u, 0u}, {8u, 128u}, {90u, 100u}}) {
        TestBank bank;
        bank.loopStart = loopStart;
        bank.loopEnd = loopEnd;
        EXPECT_EQ(ReadSoundBank(dir.Write("loop.sf2", MakeBank(bank)), keys, reason),
                  SoundBankProblem::None)
            << loopStart << "-" << loopEnd;
    }

    const struct {
        const char* name;
        void (*change)(TestBank&);
    } cases[] = {
        {"sample end past the data", [](TestBank& b) { b.sampleEnd = 129; }},
        {"sample start past the data", [](TestBank& b) { b.sampleStart = 200, b.sampleEnd = 201; }},
        {"sample end at its start", [](TestBank& b) { b.sampleStart = b.sampleEnd; }},
        {"sample of one point",
         [](TestBank& b) { b.sampleStart = b.loopStart = b.loopEnd = b.sampleEnd - 1; }},
        {"sample end before its start", [](TestBank& b) { b.sampleStart = 90; }},
        {"loop start past the data", [](TestBank& b) { b.loopStart = 129; }},
        {"loop end past the data", [](TestBank& b) { b.loopEnd = 129; }},
        {"loop reversed", [](TestBank& b) { b.loopStart = 72, b.loopEnd = 8; }},
        {"loop starting before the sample",
         [](TestBank& b) { b.sampleStart = 10, b.loopStart = 5; }},
        {"no sample data", [](TestBank& b) { b.sampleData.clear(); }},
        {"sample data of odd size", [](TestBank& b) { b.sampleData.push_back('\0'); }},
        {"a sample in a sound card's memory", [](TestBank& b) { b.sampleType = 0x8001; }},
        {"a compressed sample", [](TestBank& b) { b.sampleType = 0x11; }},
        {"a preset zone's instrument past the table", [](TestBank& b) { b.instrument = 1; }},
        {"an instrument zone's sample past the table", [](TestBank& b) { b.sample = 1; }},
        {"preset bags past their table", [](TestBank& b) { b.presetsEndBag = 2; }},
        {"preset bags falling", [](TestBank& b) { b.presetBag = 1, b.presetsEndBag = 0; }},
        {"preset bags not all used", [](TestBank& b) { b.presetsEndBag = 0; }},
        {"preset generators past their table", [](TestBank& b) { b.presetZoneGenerators = 2; }},
        {"instrument bags past their table", [](TestBank& b) { b.instrumentsEndBag = 2; }},
        {"a generator after the sample", [](TestBank& b) { b.afterSample = 48; }},
        {"a sample in a preset zone", [](TestBank& b) { b.presetGenerator = 53; }},
        {"an instrument's own generator in a preset zone",
         [](TestBank& b) { b.presetGenerator = 57; }},
        {"an unknown generator", [](TestBank& b) { b.presetGenerator = 99; }},
        {"version 1", [](TestBank& b) { b.versionMajor = 1; }},
        {"an unknown INFO chunk", [](TestBank& b) { b.infoChunk = "JUNK"; }},
        {"bytes after the bank", [](TestBank& b) { b.trailing = "junk"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBank bank;
        c.change(bank);
        EXPECT_EQ(ReadSoundBank(dir.Write("broken.sf2", MakeBank(bank)), keys, reason),
                  SoundBankProblem::Broken);
        FakeNotes notes = OneNote(69, kPiano);
        EXPECT_FALSE(MakeSampleSource(notes, Timing("4", 60), kSampleRate, dir.File("broken.sf2")));
    }
}

// A FIFO would wait for a writer for ever and a device is no bank: both are refused at once.
TEST(SoundBankTest, fifoAndDevice_areRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo.sf2").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("fifo.sf2"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        SoundBankKeys keys;
        std::string reason;
        EXPECT_EQ(ReadSoundBank(path, keys, reason), SoundBankProblem::NotAFile);
        FakeNotes notes = OneNote(69, kPiano);
        EXPECT_FALSE(MakeSampleSource(notes, Timing("4", 60), kSampleRate, path));
    }
}

// The bank is read through the file opened for its check, and FluidSynth reads that same file:
// once open, its path may be removed or become a FIFO (which would wait for a writer for ever)
// and the bank still plays as it did.
TEST(SoundBankTest, anOpenBank_playsWhateverItsPathBecomes) {
    REQUIRE_BANK();
    TempDir dir;
    const MusicTiming timing = Timing("16", 240);
    FakeNotes tune = Tune();
    const std::vector<std::int16_t> expected = RenderBank(tune, timing);
    ASSERT_FALSE(expected.empty());
    const std::string path = dir.File("bank.sf2");
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "removed");
        std::filesystem::copy_file(kBank, path);
        BankFile bank;
        std::string reason;
        ASSERT_EQ(bank.Open(path, reason), SoundBankProblem::None);
        // Opened without waiting, it reads blocking again; no program run from here inherits it.
        EXPECT_EQ(fcntl(bank.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(bank.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
        std::filesystem::remove(path);
        if (fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        FakeNotes notes = Tune();
        // A bank read by its path fails here when removed, before it could wait on the FIFO.
        std::unique_ptr<SampleSource> source =
            MakeBankSampleSource(notes, timing, kSampleRate, std::move(bank));
        ASSERT_TRUE(source);
        EXPECT_EQ(RenderWhole(source), expected);
        std::filesystem::remove(path);
    }
}

TEST(SoundBankTest, banksInTheUsualFolders_defaultGmFirstAndEachOnce) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    dir.Write("a/readme.txt", "");
    dir.Write("a/broken.sf2", "nothing");
    if (!std::filesystem::exists(kBank)) {
        EXPECT_TRUE(FindSoundBanks({dir.File("a"), dir.File("none")}).empty());
        return;
    }
    std::filesystem::copy_file(kBank, dir.File("a/Small.sf2"));
    std::filesystem::create_symlink(dir.File("a/Small.sf2"), dir.File("a/default-GM.sf2"));
    std::filesystem::copy_file(kBank, dir.File("b/Other.sf2"));
    EXPECT_EQ(FindSoundBanks({dir.File("a"), dir.File("none"), dir.File("b")}),
              (std::vector<std::string>{dir.File("a/default-GM.sf2"), dir.File("b/Other.sf2")}));
    EXPECT_EQ(DefaultSoundBank({dir.File("b"), dir.File("a")}), dir.File("b/Other.sf2"));
}

// Rows given as PlayedRows gives them, in a bank whose piano sounds C4 to C5 and whose flute
// sounds every key: the rows named, the nearest offset that fits, muted tracks ignored.
TEST(SoundBankTest, gapsOfPlayedRows_nameTheRowsAndTheNearestOffsetThatFits) {
    SoundBankKeys keys;
    for (int key = 60; key <= 72; ++key) {
        keys.program[kPiano].Add(key);
    }
    for (int key = 0; key < 128; ++key) {
        keys.program[kFlute].Add(key);
    }
    const auto rows = [](std::initializer_list<int> ys) {
        RowSet set;
        for (const int y : ys) {
            set.low |= std::uint64_t{1} << y;
        }
        return set;
    };
    // A piano on rows 0 and 2 of three, a flute on row 1. In C major row y at offset o is step
    // 74 - o - y, and C4 to C5 are steps 35 to 42: both piano rows sound at offsets 32 to 37.
    const std::vector<RowSet> played = {rows({0, 2}), rows({1})};
    Arrangement arrangement;
    arrangement.tracks = {TrackSound{kPiano}, TrackSound{kFlute}};
    const struct {
        int offset;
        std::vector<int> rows;
        int fitting;
    } cases[] = {
        {0, {0, 2}, 32}, {31, {0}, 32},    {32, {}, 32},     {37, {}, 37},
        {38, {2}, 37},   {45, {0, 2}, 37}, {72, {0, 2}, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const BankGaps gaps = BankGapsOfRows(played, 3, arrangement, keys, c.offset, 72);
        EXPECT_EQ(gaps.rows, c.rows);
        EXPECT_EQ(gaps.fittingOffset, c.fitting);
    }
    // The piano muted: nothing is missing. A piano that plays row 1 as well fits nowhere with
    // only one key.
    arrangement.tracks[0].mute = true;
    EXPECT_TRUE(BankGapsOfRows(played, 3, arrangement, keys, 0, 72).rows.empty());
    arrangement.tracks = {TrackSound{kPiano}, TrackSound{kPiano}};
    keys.program[kPiano] = KeySet{};
    keys.program[kPiano].Add(60);
    const BankGaps none = BankGapsOfRows(played, 3, arrangement, keys, 40, 72);
    EXPECT_EQ(none.rows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(none.fittingOffset, -1);
}

TEST(SoundBankTest, rowsText_countsFromOneAndJoinsRuns) {
    EXPECT_EQ(RowsText({}), "");
    EXPECT_EQ(RowsText({0}), "1");
    EXPECT_EQ(RowsText({0, 1, 2, 6, 8, 9}), "1-3, 7, 9-10");
}

}  // namespace
}  // namespace pictone::test
