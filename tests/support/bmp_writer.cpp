/*
 * Turns a pixel list into the bytes of a BMP file, all in memory. The byte helpers append
 * little-endian fields to one string, so the order of the calls is the file layout: headers first,
 * then the rows. PixelsFromRows yields its list in the order MakeBmp24 reads.
 */
#include "bmp_writer.h"

#include <cstdint>

namespace pictone::test {

namespace {

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 255);
    out += static_cast<char>((value >> 8) & 255);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

std::string MakeBmp24(int width, int height, const std::vector<Colour>& pixels) {
    // Rounds the row length up to a multiple of 4: width 5 gives 15 bytes, and (15 + 3) & ~3 is
    // 16, so one padding byte follows.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    std::string out = "BM";
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    // The pixels start after 14 bytes of file header and 40 of picture header.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < width; ++x) {
            const Colour c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
            out += static_cast<char>((c >> 16) & 255);  // blue
            out += static_cast<char>((c >> 8) & 255);   // green
            out += static_cast<char>(c & 255);          // red
            written += 3;
        }
        for (; written < stride; ++written) {
            out += '\0';
        }
    }
    return out;
}

std::vector<Colour> PixelsFromRows(const std::vector<std::string>& rows, const std::string& keys,
                                   const std::vector<Colour>& colours) {
    std::vector<Colour> pixels;
    for (const std::string& row : rows) {
        for (const char key : row) {
            // A character missing from keys gives npos, and at() then throws std::out_of_range.
            pixels.push_back(colours.at(keys.find(key)));
        }
    }
    return pixels;
}

}  // namespace pictone::test
