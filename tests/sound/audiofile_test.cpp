/*
 * Writes short tunes to sound files in a temporary directory, then checks the result code, the
 * bytes on disk and the samples read back. Where content is compared, the expected samples come
 * from RenderAll on a new FakeNotes with the same timing, so the file path is tested against the
 * plain rendering. A note source remembers how far it has been read, so a second rendering needs a
 * source of its own. The later tests cover refusal, write failures and progress reports.
 */
#include "sound/audiofile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "sound/wavwriter.h"
#include "sound_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

// Three columns of A4 and a silent one on two tracks, as -l 4 -p 120 plays them.
FakeNotes ShortTune() {
    // The outer list holds columns and each column holds one KeySet per track: 69 against 76, then
    // silence, then 69 and 72 together on the first track only.
    return FakeNotes(2,
                     {{Keys({69}), Keys({76})}, {KeySet{}, KeySet{}}, {Keys({69, 72}), KeySet{}}});
}

// A quarter note at 120 a minute lasts 0.5 s, which is 22050 samples at 44100 Hz; the sample
// offsets in the tests below rest on this.
const MusicTiming kTiming = Timing("4", 120);

// The samples of a sound file read back through libsndfile; frames < 0 when it does not open.
struct ReadBack {
    // Zeroed because libsndfile expects the format field to be 0 when a file is opened for
    // reading.
    SF_INFO info{};
    std::vector<std::int16_t> samples;
};

ReadBack ReadSoundFile(const std::string& path) {
    ReadBack result;
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &result.info);
    if (sound == nullptr) {
        result.info.frames = -1;
        return result;
    }
    // The buffer counts single samples while sf_readf_short counts frames, hence the factor of
    // channels here and after the read.
    result.samples.resize(static_cast<std::size_t>(result.info.frames * result.info.channels));
    const sf_count_t read = sf_readf_short(sound, result.samples.data(), result.info.frames);
    // Cut down to what was really decoded, so a file that ends early shows up as a size mismatch
    // instead of as trailing zeros.
    result.samples.resize(static_cast<std::size_t>(read * result.info.channels));
    sf_close(sound);
    return result;
}

// The bytes must be at least a header long, since the subtraction is unsigned and would wrap; the
// WAV test asserts the exact size before it calls this.
std::vector<std::int16_t> WavSamples(const std::string& bytes) {
    std::vector<std::int16_t> samples((bytes.size() - kWavHeaderBytes) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Going through unsigned char stops sign extension: a low byte of 0x80 taken as a negative
        // char would set all the bits above it in the OR.
        const auto low = static_cast<unsigned char>(bytes[kWavHeaderBytes + 2 * i]);
        const auto high = static_cast<unsigned char>(bytes[kWavHeaderBytes + 2 * i + 1]);
        // The shift binds tighter than the OR, so bytes 34 12 (hex) give 0x1234, and FF FF give
        // 65535, which the cast turns into -1.
        samples[i] = static_cast<std::int16_t>(low | high << 8);
    }
    return samples;
}

AudioWriteResult Write(const std::string& path, AudioFormat format, NoteSource& notes,
                       std::string& error) {
    return WriteAudioFile(path, format, notes, kTiming, "", {}, error);
}

TEST(AudioFileTest, wav_isTheRenderingBehindAHeaderAndTheSameEachTime) {
    TempDir dir;
    std::string error;
    FakeNotes first = ShortTune();
    FakeNotes second = ShortTune();
    ASSERT_EQ(Write(dir.File("one.wav"), AudioFormat::Wav, first, error), AudioWriteResult::Written)
        << error;
    // A second source and a name in other case must give identical bytes, so nothing that varies
    // from run to run may get into the file.
    ASSERT_EQ(Write(dir.File("two.WAV"), AudioFormat::Wav, second, error),
              AudioWriteResult::Written)
        << error;
    const std::string bytes = ReadFile(dir.File("one.wav"));
    EXPECT_EQ(ReadFile(dir.File("two.WAV")), bytes);

    // Three columns of half a second and the release tail.
    const std::int64_t samples = 3 * 22050 + 882;
    // That is 67032 samples of two bytes each, so 134064 bytes of data and 134108 with the header.
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), 44 + 2 * samples);
    EXPECT_EQ(bytes.substr(0, 44), WavHeader(samples, 44100));
    FakeNotes again = ShortTune();
    EXPECT_EQ(WavSamples(bytes), RenderAll(again, kTiming));

    // Any WAV reader agrees.
    const ReadBack read = ReadSoundFile(dir.File("one.wav"));
    EXPECT_EQ(read.info.samplerate, 44100);
    EXPECT_EQ(read.info.channels, 1);
    EXPECT_EQ(read.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(read.samples, WavSamples(bytes));
}

TEST(AudioFileTest, flac_readsBackAsTheSameSamples) {
    TempDir dir;
    std::string error;
    FakeNotes notes = ShortTune();
    ASSERT_EQ(Write(dir.File("tune.flac"), AudioFormat::Flac, notes, error),
              AudioWriteResult::Written)
        << error;
    const ReadBack read = ReadSoundFile(dir.File("tune.flac"));
    EXPECT_EQ(read.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(read.info.samplerate, 44100);
    EXPECT_EQ(read.info.channels, 1);
    FakeNotes again = ShortTune();
    // FLAC is lossless, so the samples are compared exactly, unlike in the Ogg test.
    EXPECT_EQ(read.samples, RenderAll(again, kTiming));
}

TEST(AudioFileTest, ogg_readsBackAsVorbisWithTheTuneInIt) {
    TempDir dir;
    std::string error;
    FakeNotes notes = ShortTune();
    ASSERT_EQ(Write(dir.File("tune.ogg"), AudioFormat::Ogg, notes, error),
              AudioWriteResult::Written)
        << error;
    const ReadBack read = ReadSoundFile(dir.File("tune.ogg"));
    EXPECT_EQ(read.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(read.info.channels, 1);
    // This has to stop the test on a mismatch, because GoertzelPower indexes the samples without a
    // bounds check.
    ASSERT_EQ(read.samples.size(), 3u * 22050u + 882u);
    // Lossy, but A4 and E5 sound in the first column and A4, C5 in the third; the second is
    // silent once the release is over.
    const double a4 = GoertzelPower(read.samples, 0, 22050, 440.0);
    EXPECT_GT(a4, 1e-3);
    EXPECT_GT(GoertzelPower(read.samples, 0, 22050, KeyFrequency(76)), 1e-3);
    // C5 is not played in the first column, so it must lie at least 30 dB below A4 there; the next
    // check finds it in the third column, which starts at sample 44100.
    EXPECT_LT(GoertzelPower(read.samples, 0, 22050, KeyFrequency(72)), a4 * 1e-3);
    EXPECT_GT(GoertzelPower(read.samples, 44100, 22050, KeyFrequency(72)), 1e-3);
    // Starting 1500 samples into the silent column skips the 882 of the release with some margin,
    // and the window ends at 43550, before the third column begins.
    EXPECT_LT(GoertzelPower(read.samples, 22050 + 1500, 20000, 440.0), a4 * 1e-4);
}

// Columns that are never read: the render must be refused or fail before reading them.
class EndlessNotes : public NoteSource {
  public:
    explicit EndlessNotes(std::int64_t columns) : columns_(columns) {}
    int Tracks() const override { return 1; }
    std::int64_t Columns() const override { return columns_; }
    // Leaves both output arrays unfilled and only counts the call, so this source suits only tests
    // in which no rendering takes place.
    void Read(std::int64_t, int, KeySet*, KeySet*) override { ++reads; }
    int reads = 0;

  private:
    std::int64_t columns_;
};

TEST(AudioFileTest, wavPast4GiB_isRefusedBeforeAnythingIsWritten) {
    // 4 GiB hold (2^32 - 1 - 44) / 2 samples.
    const std::int64_t most = (std::int64_t{0xFFFFFFFF} - 44) / 2;
    // The division rounds down to 2147483625 samples, which make 4294967294 bytes with the header;
    // one sample more makes 4294967296, which no longer fits in 32 bits.
    EXPECT_TRUE(WavFits(most));
    EXPECT_FALSE(WavFits(most + 1));

    TempDir dir;
    // An existing file with known content shows that a refusal neither truncates nor replaces the
    // target.
    const std::string path = dir.Write("big.wav", "keep me");
    // 200,000 whole notes at 60 a minute: 800,000 s.
    EndlessNotes notes(200000);
    std::string error;
    EXPECT_EQ(WriteAudioFile(path, AudioFormat::Wav, notes, Timing("1", 60), "", {}, error),
              AudioWriteResult::TooLargeForWav);
    EXPECT_EQ(notes.reads, 0);
    EXPECT_EQ(ReadFile(path), "keep me");
    // The old file must be the sole entry, so no temporary file may be left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(AudioFileTest, unwritablePath_failsNamingTheFileInEveryFormat) {
    TempDir dir;
    // std::pair deduces const char* for the names, so the three entries share one type although
    // the literals differ in length.
    for (const auto& [name, format] : {std::pair{"no/such/dir/x.wav", AudioFormat::Wav},
                                       std::pair{"no/such/dir/x.flac", AudioFormat::Flac},
                                       std::pair{"no/such/dir/x.ogg", AudioFormat::Ogg}}) {
        FakeNotes notes = ShortTune();
        std::string error;
        EXPECT_EQ(Write(dir.File(name), format, notes, error), AudioWriteResult::Failed);
        EXPECT_NE(error.find(dir.File(name)), std::string::npos) << error;
    }
}

TEST(AudioFileTest, fullDevice_failsWithTheWriteErrorAndProgressStops) {
    // /dev/full is written straight through (never replaced), and every write fails. Formats that
    // stream stop rendering at the first failed write; FLAC and MP3, whose encoders go back to
    // their headers, are made whole in a temporary file first and fail when it is passed on.
    for (const AudioFormat format : {AudioFormat::Wav, AudioFormat::Aiff, AudioFormat::Ogg,
                                     AudioFormat::Opus, AudioFormat::Flac, AudioFormat::Mp3}) {
        FakeNotes notes = ShortTune();
        std::string error;
        // Starts below any percentage, so a format that fails before its first report also passes
        // the check against 100.
        int lastPercent = -1;
        EXPECT_EQ(WriteAudioFile(
                      "/dev/full", format, notes, kTiming, "",
                      [&](std::int32_t percent) { lastPercent = percent; }, error),
                  AudioWriteResult::Failed);
        EXPECT_EQ(error, "Unable to write file \"/dev/full\" (No space left on device)");
        if (format != AudioFormat::Flac && format != AudioFormat::Mp3) {
            EXPECT_LT(lastPercent, 100);
        }
    }
}

TEST(AudioFileTest, progress_countsUpTo100) {
    TempDir dir;
    std::vector<std::int32_t> seen;
    // Forty columns of half a second on one track, long enough for many separate progress reports.
    FakeNotes notes(1, std::vector<std::vector<KeySet>>(40, {Keys({69})}));
    std::string error;
    ASSERT_EQ(WriteAudioFile(
                  dir.File("p.wav"), AudioFormat::Wav, notes, kTiming, "",
                  [&](std::int32_t percent) { seen.push_back(percent); }, error),
              AudioWriteResult::Written);
    // Guards front() and back() against an empty list and keeps the order check from passing on
    // just a few values; equal neighbours are still allowed.
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
}  // namespace pictone::test
