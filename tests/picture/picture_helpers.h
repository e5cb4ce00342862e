// Helpers for the picture tests: corpus paths, pixel dumps and a writer of small BMP files.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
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

// Builds a PNG file: the header fields, chunks to put before the data (whole chunks, see
// PngChunk), and each row's packed samples (without the filter byte), compressed as they come so
// that very tall pictures stay cheap to write.
struct PngFields {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t depth = 8;
    std::uint8_t colourType = 0;
    std::uint8_t interlace = 0;
    std::string chunks;
    std::function<std::string(std::uint32_t y)> row;
    // Rows given to the compressor (fewer than height makes the data end early).
    std::uint32_t rowsWritten = UINT32_MAX;
};

inline void PutBe32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

inline std::string PngChunk(const char* type, const std::string& data) {
    std::string chunk;
    PutBe32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    PutBe32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                    static_cast<uInt>(body.size()))));
    return chunk;
}

inline std::string MakePng(const PngFields& f) {
    std::string header;
    PutBe32(header, f.width);
    PutBe32(header, f.height);
    header += {static_cast<char>(f.depth), static_cast<char>(f.colourType), 0, 0,
               static_cast<char>(f.interlace)};
    z_stream z{};
    deflateInit(&z, 1);
    std::string data;
    std::vector<unsigned char> out(1 << 16);
    auto pump = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    const std::uint32_t rows = std::min(f.height, f.rowsWritten);
    if (f.interlace == 0) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            pump(std::string(1, '\0') + f.row(y), Z_NO_FLUSH);
        }
    } else {
        // Adam7 passes, for depths of 8 bits and more: each pass row takes every pixel of the
        // pass from the full row.
        static constexpr std::uint32_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0},
                                                       {0, 2}, {1, 0}, {0, 1}};
        static constexpr std::uint32_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4},
                                                      {2, 4}, {2, 2}, {1, 2}};
        const std::uint32_t channels =
            std::array<std::uint32_t, 7>{1, 0, 3, 1, 2, 0, 4}[f.colourType];
        const std::uint32_t pixelBytes = channels * f.depth / 8;
        for (int pass = 0; pass < 7; ++pass) {
            if (kStart[pass][0] >= f.width) {
                continue;
            }
            for (std::uint32_t y = kStart[pass][1]; y < rows; y += kStep[pass][1]) {
                const std::string full = f.row(y);
                std::string row(1, '\0');
                for (std::uint32_t x = kStart[pass][0]; x < f.width; x += kStep[pass][0]) {
                    row += full.substr(x * pixelBytes, pixelBytes);
                }
                pump(row, Z_NO_FLUSH);
            }
        }
    }
    pump("", Z_FINISH);
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + f.chunks +
           PngChunk("IDAT", data) + PngChunk("IEND", "");
}

}  // namespace pictone::test
