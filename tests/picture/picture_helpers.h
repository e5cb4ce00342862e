// Helpers for the picture tests: corpus paths, pixel dumps and a writer of small BMP files.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "picture/bitmap.h"

namespace pictone::test {

inline std::string CorpusFile(const std::string& name) {
    return std::string(PICTONE_TEST_DATA) + "/bmpsuite/" + name + ".bmp";
}

// Every pixel, row by row, top row first.
inline std::vector<Colour> Pixels(const Bitmap& picture) {
    std::vector<Colour> pixels;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            pixels.push_back(picture.Pixel(x, y));
        }
    }
    return pixels;
}

inline std::size_t CountColours(const Bitmap& picture) {
    const std::vector<Colour> pixels = Pixels(picture);
    return std::set<Colour>(pixels.begin(), pixels.end()).size();
}

inline Colour Rgb(unsigned red, unsigned green, unsigned blue) {
    return red | (green << 8) | (blue << 16);
}

// Builds a BMP file with a 40-byte header (or a longer one when `headerSize` says so) from raw
// pixel data: `rows` is exactly what follows the palette and masks.
struct BmpFields {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks;  // written right after a 40-byte header
    std::vector<Colour> palette;       // written as B G R 0
    std::vector<std::uint8_t> rows;    // the pixel data
};

inline void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

inline std::string MakeBmp(const BmpFields& f) {
    std::string header;
    PutLe(header, f.headerSize, 4);
    PutLe(header, static_cast<std::uint32_t>(f.width), 4);
    PutLe(header, static_cast<std::uint32_t>(f.height), 4);
    PutLe(header, f.planes, 2);
    PutLe(header, f.bitsPerPixel, 2);
    PutLe(header, f.compression, 4);
    PutLe(header, f.rows.size(), 4);
    PutLe(header, 2835, 4);
    PutLe(header, 2835, 4);
    PutLe(header, f.coloursUsed, 4);
    PutLe(header, 0, 4);
    std::string extra;
    for (const std::uint32_t mask : f.masks) {
        PutLe(extra, mask, 4);
    }
    if (f.headerSize > 40) {
        // Longer headers hold the masks themselves.
        header += extra;
        extra.clear();
        header.resize(f.headerSize, '\0');
    }
    for (const Colour c : f.palette) {
        PutLe(extra, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), 4);
    }
    const std::size_t offset = 14 + header.size() + extra.size();
    std::string file = "BM";
    PutLe(file, offset + f.rows.size(), 4);
    PutLe(file, 0, 4);
    PutLe(file, offset, 4);
    return file + header + extra + std::string(f.rows.begin(), f.rows.end());
}

}  // namespace pictone::test
