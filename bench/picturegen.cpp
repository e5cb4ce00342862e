#include "picturegen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace pictone::bench {

namespace {

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Colour number n as B, G, R bytes: multiplying by an odd number is one-to-one modulo 2^24, so
// different numbers give different colours.
std::uint32_t ColourOf(std::uint32_t n) {
    return (n * 2654435761u) & 0xFFFFFFu;
}

void PutPixel(std::uint8_t* out, std::uint32_t c) {
    out[0] = static_cast<std::uint8_t>(c >> 16);
    out[1] = static_cast<std::uint8_t>(c >> 8);
    out[2] = static_cast<std::uint8_t>(c);
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens path and writes the headers of a width × height 24-bit BMP stored bottom row first.
// Answers the file (empty when it cannot be written) and the bytes of a stored row.
File StartPicture(int width, int height, const std::string& path, std::uint64_t& rowBytes) {
    rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t dataBytes = rowBytes * static_cast<std::uint64_t>(height);
    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutLe(header, 54 + dataBytes <= 0xFFFFFFFFu ? 54 + dataBytes : 0, 4);
    PutLe(header, 0, 4);
    PutLe(header, 54, 4);
    PutLe(header, 40, 4);
    PutLe(header, static_cast<std::uint32_t>(width), 4);
    PutLe(header, static_cast<std::uint32_t>(height), 4);
    PutLe(header, 1, 2);
    PutLe(header, 24, 2);
    PutLe(header, 0, 4);
    PutLe(header, dataBytes <= 0xFFFFFFFFu ? dataBytes : 0, 4);
    PutLe(header, 2835, 4);
    PutLe(header, 2835, 4);
    PutLe(header, 0, 4);
    PutLe(header, 0, 4);

    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (file && std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()) {
        file.reset();
    }
    return file;
}

bool Valid(int width, int height, int colours) {
    return width > 0 && height > 0 && colours > 0 && colours <= (1 << 24);
}

}  // namespace

bool WritePicture(int width, int height, int colours, const std::string& path) {
    if (!Valid(width, height, colours)) {
        return false;
    }
    std::uint64_t rowBytes = 0;
    File file = StartPicture(width, height, path, rowBytes);
    if (!file) {
        return false;
    }
    // Blocks of 6 columns and 3 rows (a note of a few steps on a few neighbouring pitches).
    // The first blocks take the colours in turn so that every colour appears; later blocks
    // take them in a scrambled order.
    const std::uint64_t blocksAcross = (static_cast<std::uint64_t>(width) + 5) / 6;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int y = height - 1 - fileRow;  // stored bottom row first
        for (int x = 0; x < width; ++x) {
            const std::uint64_t block = static_cast<std::uint64_t>(y / 3) * blocksAcross + x / 6;
            const std::uint64_t mixed = block < static_cast<std::uint64_t>(colours)
                                            ? block
                                            : (block * 0x9E3779B97F4A7C15ull) >> 17;
            PutPixel(row.data() + static_cast<std::size_t>(x) * 3,
                     ColourOf(static_cast<std::uint32_t>(mixed % colours)));
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) {
            return false;
        }
    }
    return std::fflush(file.get()) == 0;
}

bool WriteBusyPicture(int width, int height, int colours, const std::string& path) {
    if (!Valid(width, height, colours)) {
        return false;
    }
    std::uint64_t rowBytes = 0;
    File file = StartPicture(width, height, path, rowBytes);
    if (!file) {
        return false;
    }
    // A fixed seed: the same arguments always give the same picture.
    std::uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state] {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    std::uint64_t runs = 0;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        for (int x = 0; x < width;) {
            const std::uint64_t random = next();
            const int length = 1 + static_cast<int>(random & 7);
            const std::uint64_t n = runs < static_cast<std::uint64_t>(colours)
                                        ? runs
                                        : (random >> 3) % static_cast<std::uint64_t>(colours);
            ++runs;
            const std::uint32_t c = ColourOf(static_cast<std::uint32_t>(n));
            for (const int end = std::min(width, x + length); x < end; ++x) {
                PutPixel(row.data() + static_cast<std::size_t>(x) * 3, c);
            }
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) {
            return false;
        }
    }
    return std::fflush(file.get()) == 0;
}

}  // namespace pictone::bench
