/*
 * Writes a header computed from the sample count, then streams the samples behind it. WriteWav
 * must know the count first because the header holds the sizes and is not revisited. RenderMusic
 * then drives a WavSink, which turns each block into bytes for the same file.
 */
#include "sound/wavwriter.h"

#include <span>

#include "platform/savefile.h"

namespace pictone {

namespace {

// Takes the lowest byte first: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

// Passes samples on to the file as little-endian bytes.
class WavSink : public SampleSink {
  public:
    explicit WavSink(SaveFileWriter& file) : file_(file) {}

    bool Write(std::span<const std::int16_t> samples, std::string& error) override {
        bytes_.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Unsigned, so that the bit pattern is split without a sign: -2 is 0xFFFE and becomes
            // FE FF.
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes_[2 * i] = static_cast<char>(value & 0xFF);
            bytes_[2 * i + 1] = static_cast<char>(value >> 8);
        }
        return file_.Write(bytes_, error);
    }

  private:
    SaveFileWriter& file_;
    std::string bytes_;
};

}  // namespace

std::string WavHeader(std::int64_t samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples);
    std::string header;
    header += "RIFF";
    // This size leaves out the 8 bytes of the "RIFF" tag and the field itself, so 36 of the 44
    // header bytes count: 22,932 samples give 45,864 data bytes and 45,900 here.
    PutLittleEndian(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLittleEndian(header, 16, 4);                                          // format chunk size
    PutLittleEndian(header, 1, 2);                                           // PCM
    PutLittleEndian(header, 1, 2);                                           // mono
    PutLittleEndian(header, static_cast<std::uint32_t>(sampleRate), 4);      // samples a second
    PutLittleEndian(header, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes a second
    PutLittleEndian(header, 2, 2);                                           // bytes a frame
    PutLittleEndian(header, 16, 2);                                          // bits a sample
    header += "data";
    PutLittleEndian(header, dataBytes, 4);
    return header;
}

bool WriteWav(SampleSource& source, SaveFileWriter& file, const RenderProgress& progress,
              std::string& error) {
    // Only what is left counts, so a source that starts at a later column still gets a header that
    // matches its data.
    const std::int64_t samples = source.TotalSamples() - source.Position();
    if (!file.Write(WavHeader(samples, source.SampleRate()), error)) {
        return false;
    }
    WavSink sink(file);
    return RenderMusic(source, sink, progress, error);
}

}  // namespace pictone
