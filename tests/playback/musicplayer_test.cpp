// Playing through ALSA's default device with no sound card and no sound server: each test points
// the default device at ALSA's `file` plugin (or at a card that does not exist) through an
// .asoundrc in a temporary HOME, so what Play plays can be read back.
#include "playback/musicplayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "music/walknotes.h"
#include "sound/audiofile.h"
#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"
#include "sound_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

class MusicPlayerTest : public ::testing::Test {
  protected:
    // Makes dir the HOME whose .asoundrc holds `config`.
    void UseAlsaConfig(const std::string& config) {
        dir.Write(".asoundrc", config);
        setenv("HOME", dir.path().c_str(), 1);
    }
    // The default device writes what it plays, as raw 16-bit samples, to OUT.raw.
    void UseFileDevice() {
        UseAlsaConfig("pcm.!default { type file; slave.pcm \"null\"; file \"" +
                      dir.File("OUT.raw") + "\"; format \"raw\" }\n");
    }
    std::vector<std::int16_t> Recorded() const {
        const std::string bytes = ReadFile(dir.File("OUT.raw"));
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        }
        return samples;
    }
    static bool WaitUntilDone(const MusicPlayer& player) {
        for (int i = 0; i < 600 && player.Playing(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !player.Playing();
    }

    TempDir dir;
    const char* savedHome = std::getenv("HOME");
    ~MusicPlayerTest() override {
        if (savedHome != nullptr) {
            setenv("HOME", savedHome, 1);
        }
    }
};

// Where `expected` starts in `recorded`, after nothing but silence; npos when it is not there.
std::size_t FindAfterSilence(const std::vector<std::int16_t>& recorded,
                             const std::vector<std::int16_t>& expected) {
    for (std::size_t at = 0; at + expected.size() <= recorded.size(); ++at) {
        if (std::equal(expected.begin(), expected.end(), recorded.begin() + at)) {
            return at;
        }
        if (recorded[at] != 0) {
            break;
        }
    }
    return std::string::npos;
}

FakeNotes Tune(int columns) {
    std::vector<std::vector<KeySet>> table;
    for (int c = 0; c < columns; ++c) {
        table.push_back({Keys({60 + c % 12}), c % 3 == 0 ? Keys({72, 79}) : KeySet{}});
    }
    return FakeNotes(2, std::move(table));
}

TEST_F(MusicPlayerTest, play_writesToTheDeviceExactlyTheSamplesOfTheRendering) {
    UseFileDevice();
    AudioOutput output;
    ASSERT_TRUE(output.Available());
    MusicPlayer player(output);
    const MusicTiming timing = Timing("16", 240);
    ASSERT_TRUE(player.Play(std::make_unique<FakeNotes>(Tune(24)), timing));
    ASSERT_TRUE(WaitUntilDone(player));
    EXPECT_EQ(player.Error(), "");
    EXPECT_EQ(player.PlayedSamples(), player.TotalSamples());

    FakeNotes notes = Tune(24);
    const std::vector<std::int16_t> expected = RenderAll(notes, timing);
    const std::vector<std::int16_t> recorded = Recorded();
    const std::size_t at = FindAfterSilence(recorded, expected);
    ASSERT_NE(at, std::string::npos) << recorded.size() << " samples recorded";
    // Anything after the music is silence.
    EXPECT_TRUE(std::all_of(recorded.begin() + static_cast<std::ptrdiff_t>(at + expected.size()),
                            recorded.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(MusicPlayerTest, playThroughASoundBank_writesExactlyTheSamplesOfTheFile) {
    const std::string bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(bank)) {
        GTEST_SKIP() << bank << " is not installed (Debian package timgm6mb-soundfont)";
    }
    UseFileDevice();
    AudioOutput output;
    ASSERT_TRUE(output.Available());
    MusicPlayer player(output);
    const MusicTiming timing = Timing("16", 240);
    // A flute that holds its notes, and a piano, one of whose keys the bank has no sound for.
    const auto tune = [] {
        std::vector<std::vector<KeySet>> table;
        for (int c = 0; c < 24; ++c) {
            table.push_back({Keys({60 + c / 2 % 12}), c % 3 == 0 ? Keys({72, 127}) : KeySet{}});
        }
        FakeNotes notes(2, std::move(table));
        notes.sounds.tracks = {TrackSound{73, 90, true, false, true}, TrackSound{}};
        return notes;
    };
    player.SetBank(bank);
    ASSERT_TRUE(player.Play(std::make_unique<FakeNotes>(tune()), timing));
    ASSERT_TRUE(WaitUntilDone(player));
    EXPECT_EQ(player.Error(), "");
    EXPECT_EQ(player.PlayedSamples(), player.TotalSamples());

    // The samples an audio file of the same notes holds.
    FakeNotes notes = tune();
    std::string error;
    const std::string wav = dir.File("file.wav");
    ASSERT_EQ(WriteAudioFile(wav, AudioFormat::Wav, notes, timing, bank, {}, error),
              AudioWriteResult::Written);
    const std::string bytes = ReadFile(wav);
    std::vector<std::int16_t> expected((bytes.size() - 44) / 2);
    std::memcpy(expected.data(), bytes.data() + 44, expected.size() * 2);
    EXPECT_EQ(static_cast<std::int64_t>(expected.size()), player.TotalSamples());
    const std::vector<std::int16_t> recorded = Recorded();
    EXPECT_NE(FindAfterSilence(recorded, expected), std::string::npos)
        << recorded.size() << " samples recorded";
}

TEST_F(MusicPlayerTest, stop_endsPlayingBeforeTheEndWithWhatWasPlayedSoFar) {
    UseFileDevice();
    AudioOutput output;
    MusicPlayer player(output);
    // 240 s a column, 40 hours: the file device takes samples as fast as they come, but not
    // that many before Stop.
    const MusicTiming timing = Timing("1", 1);
    ASSERT_TRUE(player.Play(std::make_unique<FakeNotes>(Tune(600)), timing));
    while (player.PlayedSamples() < 20000) {
        ASSERT_TRUE(player.Playing());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.Stop();
    EXPECT_FALSE(player.Playing());
    EXPECT_LT(player.PlayedSamples(), player.TotalSamples());

    // What reached the device is the start of the rendering.
    FakeNotes notes = Tune(600);
    Synthesiser synthesiser(notes, timing);
    std::vector<std::int16_t> expected(10000);
    ASSERT_EQ(synthesiser.Render(expected), expected.size());
    const std::vector<std::int16_t> recorded = Recorded();
    ASSERT_GE(recorded.size(), 10000u);
    EXPECT_NE(FindAfterSilence(recorded, expected), std::string::npos);

    // It plays again from the start.
    ASSERT_TRUE(player.Play(std::make_unique<FakeNotes>(Tune(2)), timing));
    EXPECT_TRUE(WaitUntilDone(player));
    EXPECT_EQ(player.PlayedSamples(), player.TotalSamples());
}

TEST_F(MusicPlayerTest, playFromAColumn_writesTheRenderingFromThereAndItsClockStartsThere) {
    UseFileDevice();
    AudioOutput output;
    MusicPlayer player(output);
    const MusicTiming timing = Timing("16", 240);
    const std::int64_t start = ColumnStartSample(timing, 9, kSampleRate);
    ASSERT_TRUE(player.Play(std::make_unique<FakeNotes>(Tune(24)), timing, 9));
    // The clock never shows a sample before the start, nor one not yet handed to the device.
    EXPECT_GE(player.HeardSample(), start);
    EXPECT_LE(player.HeardSample(), std::max(player.PlayedSamples(), start));
    ASSERT_TRUE(WaitUntilDone(player));
    EXPECT_EQ(player.PlayedSamples(), player.TotalSamples());
    EXPECT_LE(player.HeardSample(), player.TotalSamples());

    FakeNotes notes = Tune(24);
    notes.StartAt(9);
    Synthesiser synthesiser(notes, timing, kSampleRate, 9);
    std::vector<std::int16_t> expected(
        static_cast<std::size_t>(synthesiser.TotalSamples() - synthesiser.Position()));
    ASSERT_EQ(synthesiser.Render(expected), expected.size());
    EXPECT_TRUE(notes.ReadInOrder());
    EXPECT_NE(FindAfterSilence(Recorded(), expected), std::string::npos);
}

// Columns 2 to 4 of a picture looped: what reaches the device over three wraps is, sample for
// sample, what the batch path renders for those columns played three times; a held note is struck
// afresh at every wrap and the release of the others rings on across it. Play from a column
// inside the loop gives the batch rendering from there.
TEST_F(MusicPlayerTest, aLoopedRange_playsOverEveryWrapWhatTheBatchRendersForItsRepeats) {
    UseFileDevice();
    AudioOutput output;
    ASSERT_TRUE(output.Available());
    MusicPlayer player(output);
    const MusicTiming timing = Timing("16", 240);
    // Three colours of distinct brightness on three rows; the first (the brightest, track A)
    // holds its runs, which cross the range's ends.
    const Colour a = 0xE0E0E0, b = 0x808080, c = 0x202020;
    const std::vector<Colour> pixels = {a, a, a, a, a, a, b, b,  //
                                        b, c, b, c, c, a, a, c,  //
                                        c, b, c, b, b, c, b, a};
    Bitmap picture;
    picture.Assign(8, 3, pixels);
    const std::vector<Colour> palette = {a, b, c};
    Settings settings;
    settings.topOffset = 30;
    settings.music.tracks[0].hold = true;
    const PlaySpan loop{2, 3, PlaySpan::kEndless};
    std::unique_ptr<NoteSource> looping = MakeScoreNotes(picture, palette, settings, timing, loop);
    EXPECT_EQ(looping->PictureColumn(7), 3);
    ASSERT_TRUE(player.Play(std::move(looping), timing));

    // The batch path: the range three times.
    const Piece piece(picture, palette, settings);
    const Performance three(piece, timing, PlaySpan{2, 3, 3});
    const auto batch = [&](std::int64_t first) {
        PerformanceNotes notes(three);
        const std::unique_ptr<SampleSource> source =
            MakeSampleSource(notes, timing, kSampleRate, "", first);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(
            ColumnStartSample(timing, 9, kSampleRate) - source->Position()));
        EXPECT_EQ(source->Render(samples), samples.size());
        return samples;
    };
    const std::vector<std::int16_t> expected = batch(0);
    while (player.PlayedSamples() < static_cast<std::int64_t>(expected.size()) + 4096) {
        ASSERT_TRUE(player.Playing());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.Stop();
    const std::vector<std::int16_t> recorded = Recorded();
    EXPECT_NE(FindAfterSilence(recorded, expected), std::string::npos)
        << recorded.size() << " samples recorded";
    // The third pass sounds, not only the release of the second.
    EXPECT_FALSE(
        std::all_of(expected.begin() + 2 * static_cast<std::ptrdiff_t>(expected.size()) / 3,
                    expected.end(), [](std::int16_t s) { return s == 0; }));

    // From column 4, inside the second pass.
    std::unique_ptr<NoteSource> again = MakeScoreNotes(picture, palette, settings, timing, loop);
    const std::unique_ptr<SampleSource> source =
        MakeSampleSource(*again, timing, kSampleRate, "", 4);
    const std::vector<std::int16_t> fromFour = batch(4);
    std::vector<std::int16_t> heard(fromFour.size());
    ASSERT_EQ(source->Render(heard), heard.size());
    EXPECT_TRUE(heard == fromFour);
}

// Through a sound bank the looped notes give what the batch path renders for the range repeated,
// over three wraps, though the notes never end.
TEST_F(MusicPlayerTest, aLoopedRangeThroughASoundBank_rendersWhatTheBatchRendersForItsRepeats) {
    const std::string bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(bank)) {
        GTEST_SKIP() << bank << " is not installed (Debian package timgm6mb-soundfont)";
    }
    const MusicTiming timing = Timing("16", 240);
    const Colour a = 0xE0E0E0, b = 0x202020;
    Bitmap picture;
    picture.Assign(6, 2, std::vector<Colour>{a, a, b, a, a, b, b, b, a, b, a, a});
    const std::vector<Colour> palette = {a, b};
    Settings settings;
    settings.topOffset = 40;
    settings.music.tracks[0] = {74, 90, false, true};  // a flute, held
    const std::unique_ptr<NoteSource> looping =
        MakeScoreNotes(picture, palette, settings, timing, PlaySpan{1, 4, PlaySpan::kEndless});
    const std::unique_ptr<SampleSource> loop =
        MakeSampleSource(*looping, timing, kSampleRate, bank);
    ASSERT_NE(loop, nullptr);
    const Piece piece(picture, palette, settings);
    const Performance three(piece, timing, PlaySpan{1, 4, 3});
    PerformanceNotes notes(three);
    const std::unique_ptr<SampleSource> batch = MakeSampleSource(notes, timing, kSampleRate, bank);
    ASSERT_NE(batch, nullptr);
    std::vector<std::int16_t> expected(
        static_cast<std::size_t>(ColumnStartSample(timing, 12, kSampleRate)));
    std::vector<std::int16_t> heard(expected.size());
    ASSERT_EQ(batch->Render(expected), expected.size());
    ASSERT_EQ(loop->Render(heard), heard.size());
    EXPECT_FALSE(
        std::all_of(expected.begin(), expected.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(heard == expected);
}

TEST_F(MusicPlayerTest, noOutputDevice_isNotAvailableAndPlaysNothing) {
    UseAlsaConfig("pcm.!default { type hw; card 99 }\n");
    AudioOutput output;
    EXPECT_FALSE(output.Available());
    MusicPlayer player(output);
    EXPECT_FALSE(player.Play(std::make_unique<FakeNotes>(Tune(2)), Timing("4", 120)));
    EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace pictone::test
