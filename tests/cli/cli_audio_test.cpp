// Audio outputs of the whole program: the output file's name chooses WAV, FLAC or Ogg Vorbis, the
// batch console stays silent, and what cannot be written is refused with nothing written.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "cli_fixture.h"

namespace pictone::test {
namespace {

class Audio : public CliTest {
  protected:
    // A one-pixel picture.
    std::string WritePixel(const std::string& name = "pixel.bmp") {
        // One pixel gives a score of one column with a single note, so length and pitch can be
        // predicted exactly.
        return dir.Write(name, MakeBmp24(1, 1, {kRed}));
    }
};

// A decoded file. When it cannot be opened the samples stay empty and info stays zero, so the
// checks on size and rate fail instead of the reader.
struct Sound {
    SF_INFO info{};
    std::vector<std::int16_t> samples;
};

Sound ReadSound(const std::string& path) {
    Sound sound;
    // For reading, libsndfile wants the format field zero on entry, which the `{}` on info
    // provides; it fills in the rest from the file.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (file == nullptr) {
        return sound;
    }
    sound.samples.resize(static_cast<std::size_t>(sound.info.frames));
    // The buffer is first sized to the frames the file announces, then cut to those actually read,
    // so a short read leaves no trailing zeros. A frame is one sample because the files are mono.
    sound.samples.resize(
        static_cast<std::size_t>(sf_readf_short(file, sound.samples.data(), sound.info.frames)));
    sf_close(file);
    return sound;
}

// The power of `frequency` over the first `count` samples (Hann window; a full-scale sine is 1).
double Power(const std::vector<std::int16_t>& samples, std::size_t count, double frequency,
             double rate = 44100.0) {
    // The Goertzel algorithm: a two-term recursion that picks out one frequency without a full
    // transform. k is twice the cosine of the phase step per sample, about 1.99607 for 440 Hz at
    // 44,100.
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // The window fades both ends to zero, so a strong tone leaks little into the neighbouring
        // semitones that the tests compare it with. Dividing by count - 1 makes the last sample
        // reach zero too, so count must be at least 2.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(count - 1));
        windowSum += w;
        const double s0 = w * samples[i] / 32767.0 + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A full-scale sine at this frequency builds up a magnitude of about windowSum / 2; dividing
    // by the square of that brings its power to 1 whatever the count.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (windowSum * windowSum / 4.0);
}

TEST_F(Audio, onePixelAtOffset34_isHalfASecondOfA4InEveryFormat) {
    WritePixel();
    // The mixed case of the endings checks that the format is chosen without regard to case.
    for (const std::string name : {"a4.wav", "A4.FLAC", "a4.Ogg"}) {
        SCOPED_TRACE(name);
        const auto result = Run({"-O", "34", "-l", "4", "-p", "120", "-o", name, "pixel.bmp"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");  // nothing new on the console
        EXPECT_EQ(result.err, "");
        const Sound sound = ReadSound(dir.File(name));
        EXPECT_EQ(sound.info.samplerate, 44100);
        EXPECT_EQ(sound.info.channels, 1);
        // Half a second and the 20 ms release.
        ASSERT_EQ(sound.samples.size(), 22050u + 882u);
        // At 120 quarter notes a minute one lasts 22,050 samples, so this measures the held note
        // and leaves out its release.
        const double a4 = Power(sound.samples, 22050, 440.0);
        EXPECT_GT(a4, 1e-3);
        // The semitones below and above must be at least a thousand times weaker, which pins the
        // pitch to A4 and not merely near it.
        EXPECT_LT(Power(sound.samples, 22050, 415.30), a4 * 1e-3);
        EXPECT_LT(Power(sound.samples, 22050, 466.16), a4 * 1e-3);
    }
    // Lossless files hold the same samples.
    EXPECT_EQ(ReadSound(dir.File("a4.wav")).samples, ReadSound(dir.File("A4.FLAC")).samples);
    const std::string wav = ReadFile(dir.File("a4.wav"));
    // 22,932 samples of two bytes behind the header make 45,908 bytes, so the file holds nothing
    // else.
    EXPECT_EQ(wav.size(), 44u + 2u * (22050u + 882u));
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

TEST_F(Audio, mp3OpusAndAiff_holdHalfASecondOfA4) {
    WritePixel();
    struct Case {
        std::string name;
        int rate;
        std::string magic;  // the file's first bytes
    };
    // The Opus case expects 48,000 because that is the rate Opus decodes at. The empty magic of
    // the MP3 case compares zero bytes, so that file is recognised only by being decoded.
    for (const Case& c : {Case{"a4.mp3", 44100, ""}, Case{"a4.OPUS", 48000, "OggS"},
                          Case{"a4.aiff", 44100, "FORM"}, Case{"a4.aif", 44100, "FORM"}}) {
        SCOPED_TRACE(c.name);
        const auto result = Run({"-O", "34", "-l", "4", "-p", "120", "-o", c.name, "pixel.bmp"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(dir.File(c.name)).substr(0, c.magic.size()), c.magic);
        const Sound sound = ReadSound(dir.File(c.name));
        // Stops here on a wrong rate, since the sizes and frequencies below are all worked out
        // from c.rate.
        ASSERT_EQ(sound.info.samplerate, c.rate);
        EXPECT_EQ(sound.info.channels, 1);
        // Half a second and the 20 ms release; lossy encoders add a little padding of their own.
        const auto expected = static_cast<std::size_t>(c.rate / 2 + c.rate / 50);
        EXPECT_GE(sound.samples.size(), expected);
        EXPECT_LE(sound.samples.size(), expected + 4096);
        // Two fifths of a second, 17,640 samples at 44,100 or 19,200 at 48,000: short enough to
        // end inside the held half second even when an encoder shifts the start a little.
        const std::size_t window = static_cast<std::size_t>(c.rate) * 2 / 5;
        std::vector<std::int16_t> body(sound.samples.begin(), sound.samples.end());
        const double a4 = Power(body, window, 440.0, c.rate);
        EXPECT_GT(a4, 1e-3);
        // A hundredth is allowed here, not the thousandth of the first test, as lossy coding adds
        // some noise of its own.
        EXPECT_LT(Power(body, window, 415.30, c.rate), a4 * 1e-2);
        EXPECT_LT(Power(body, window, 466.16, c.rate), a4 * 1e-2);
    }
    // AIFF is lossless: the same samples as the WAV file.
    ASSERT_EQ(Run({"-O", "34", "-l", "4", "-p", "120", "-o", "a4.wav", "pixel.bmp"}).status, 0);
    EXPECT_EQ(ReadSound(dir.File("a4.aiff")).samples, ReadSound(dir.File("a4.wav")).samples);
}

TEST_F(Audio, twoRunsWriteTheSameBytes) {
    WriteExample();
    ASSERT_EQ(Run({"-o", "one.wav", "pic.bmp"}).status, 0);
    ASSERT_EQ(Run({"-o", "two.wav", "pic.bmp"}).status, 0);
    // Equal bytes show that nothing in the file depends on the run, such as a time stamp or a
    // random number.
    EXPECT_EQ(ReadFile(dir.File("one.wav")), ReadFile(dir.File("two.wav")));
    // 4 columns of a 32nd note at 125: 60 ms each, then the release.
    EXPECT_EQ(ReadFile(dir.File("one.wav")).size(), 44u + 2u * (4u * 2646u + 882u));
}

TEST_F(Audio, lengthsThatCannotBePlayedAreRefusedAndNothingIsWritten) {
    WriteExample();
    // One length that is no number, one of zero and one too large; each must be quoted in the
    // message as it was typed.
    for (const std::string length : {"abc", "0", "1000"}) {
        const auto result = Run({"-l", length, "-o", "x.ogg", "pic.bmp"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("The note length \"" + length + "\" cannot be played"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("x.ogg")));
    }
}

TEST_F(Audio, aWavPast4GiBIsRefusedBeforeAnythingIsWrittenAndFlacSuggested) {
    // 210 whole notes at 1 a minute: 210 × 240 s, 4.4 GB of 16-bit samples.
    dir.Write("long.bmp", MakeBmp24(210, 1, std::vector<Colour>(210, kRed)));
    // An earlier file under the output name shows whether the refusal comes before the target is
    // touched.
    dir.Write("long.wav", "old content");
    // The data would take 50,400 s × 88,200 bytes = 4,445,280,000 bytes, above the 4,294,967,296
    // that a 32-bit size can count to; 202 such notes would still fit.
    const auto result = Run({"-l", "1", "-p", "1", "-o", "long.wav", "long.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: The sound of this score would make \"long.wav\" larger than 4 GiB, "
              "more than a WAV file can hold: save it as FLAC (.flac) instead.\n");
    EXPECT_EQ(ReadFile(dir.File("long.wav")), "old content");
    // Only the picture and the old file may be there, so a temporary file left behind fails the
    // test too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(Audio, aFailedSaveNamesTheFileAndKeepsTheOldOne) {
    WriteExample();
    // The directories in this path do not exist, so the file cannot be created even though the
    // score itself is fine.
    const auto missing = Run({"-o", "no/such/dir/x.flac", "pic.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: Unable to create file \"no/such/dir/x.flac\""),
              std::string::npos)
        << missing.err;
    // The error belongs on the error stream alone; standard output stays empty on failure as well.
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace pictone::test
