// Fuzz target: arbitrary bytes as a picture file (BMP, PNG or GIF), loaded by the engine as a file
// argument is (format chosen by content, the row limit, the palette scan), then the score built in
// memory for what it accepts.
//
// Fuzzed PNG files nearly always fail at the first chunk checksum, so the custom mutator lets
// libFuzzer mutate and then, when the result starts with the PNG signature, writes the right
// checksum into every whole chunk. Inputs that should keep a wrong checksum still arise from
// cross-over and from chunk lengths that the mutation moved.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "fuzz_engine.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

void RepairPngChecksums(std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return;
    }
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = Be32(data + at);
        if (length > size - at - 12) {
            return;
        }
        const uLong crc = crc32(0, data + at + 4, static_cast<uInt>(length) + 4);
        std::uint8_t* out = data + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        at += 12 + length;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    const std::size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
    // One mutation in eight keeps its checksums as they came out.
    if (seed % 8 != 0) {
        RepairPngChecksums(data, mutated);
    }
    return mutated;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pictone;
    static const std::string path = fuzz::ScratchFolder() + "picture";
    fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    fuzz::Conversion run;
    if (!LoadBitmap(run.engine, path)) {
        return 0;
    }
    // A transparent colour taken from a pixel, as -c 0,0 does, then the score. A few bytes can
    // describe a picture millions of columns wide, which is allowed and converts in time
    // proportional to its width; the score is built only for narrower ones to keep runs fast.
    run.state.UseTransparentColour = ParseColourSpec(run.engine, "0,0");
    if (run.state.Picture->Width() > 65536) {
        return 0;
    }
    try {
        BuildScore(run.state);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
