#include "sound/aiffwriter.h"

#include <span>

#include "platform/savefile.h"

namespace pictone {

namespace {

void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

// The sample rate as the 80-bit extended float that AIFF's COMM chunk holds: sign and a 15-bit
// exponent biased by 16383, then a 64-bit mantissa with an explicit leading one.
void PutExtended(std::string& out, std::uint32_t rate) {
    int exponent = 31;
    while (exponent > 0 && (rate >> exponent) == 0) {
        --exponent;
    }
    const std::uint64_t mantissa = static_cast<std::uint64_t>(rate) << (63 - exponent);
    PutBigEndian(out, static_cast<std::uint32_t>(16383 + exponent), 2);
    PutBigEndian(out, static_cast<std::uint32_t>(mantissa >> 32), 4);
    PutBigEndian(out, static_cast<std::uint32_t>(mantissa & 0xFFFFFFFFu), 4);
}

// Passes samples on to the file as big-endian bytes.
class AiffSink : public SampleSink {
  public:
    explicit AiffSink(SaveFileWriter& file) : file_(file) {}

    bool Write(std::span<const std::int16_t> samples, std::string& error) override {
        bytes_.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes_[2 * i] = static_cast<char>(value >> 8);
            bytes_[2 * i + 1] = static_cast<char>(value & 0xFF);
        }
        return file_.Write(bytes_, error);
    }

  private:
    SaveFileWriter& file_;
    std::string bytes_;
};

}  // namespace

std::string AiffHeader(std::int64_t samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples);
    std::string header;
    header += "FORM";
    PutBigEndian(header, static_cast<std::uint32_t>(kAiffHeaderBytes - 8) + dataBytes, 4);
    header += "AIFFCOMM";
    PutBigEndian(header, 18, 4);                                   // COMM chunk size
    PutBigEndian(header, 1, 2);                                    // mono
    PutBigEndian(header, static_cast<std::uint32_t>(samples), 4);  // sample frames
    PutBigEndian(header, 16, 2);                                   // bits a sample
    PutExtended(header, static_cast<std::uint32_t>(sampleRate));
    header += "SSND";
    PutBigEndian(header, 8 + dataBytes, 4);  // offset and block size, then the samples
    PutBigEndian(header, 0, 4);
    PutBigEndian(header, 0, 4);
    return header;
}

bool WriteAiff(SampleSource& source, SaveFileWriter& file, const RenderProgress& progress,
               std::string& error) {
    const std::int64_t samples = source.TotalSamples() - source.Position();
    if (!file.Write(AiffHeader(samples, source.SampleRate()), error)) {
        return false;
    }
    AiffSink sink(file);
    return RenderMusic(source, sink, progress, error);
}

}  // namespace pictone
