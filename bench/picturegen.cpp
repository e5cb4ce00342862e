#include "picturegen.h"

#include <gif_lib.h>
#include <png.h>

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

// The colour numbers of columns x0 to x0 + count − 1 of row y (0 = top) of the block pattern of
// a picture `width` wide: blocks of 6 columns and 3 rows (a note of a few steps on a few
// neighbouring pitches). The first blocks take the colours in turn so that every colour appears;
// later blocks take them in a scrambled order.
void PatternRow(int width, int y, int colours, std::uint32_t* out, int x0 = 0, int count = -1) {
    const std::uint64_t blocksAcross = (static_cast<std::uint64_t>(width) + 5) / 6;
    count = count < 0 ? width : count;
    for (int i = 0; i < count; ++i) {
        const int x = x0 + i;
        const std::uint64_t block = static_cast<std::uint64_t>(y / 3) * blocksAcross + x / 6;
        const std::uint64_t mixed = block < static_cast<std::uint64_t>(colours)
                                        ? block
                                        : (block * 0x9E3779B97F4A7C15ull) >> 17;
        out[i] = static_cast<std::uint32_t>(mixed % static_cast<std::uint64_t>(colours));
    }
}

// The palette of an indexed picture: colour number n as red, green, blue.
std::vector<std::uint8_t> PaletteRgb(int colours) {
    std::vector<std::uint8_t> rgb;
    for (int n = 0; n < colours; ++n) {
        const std::uint32_t c = ColourOf(static_cast<std::uint32_t>(n));
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c >> 16)});
    }
    return rgb;
}

// libpng leaves these by longjmp on any failure; they hold no object that needs destroying.
bool PngStart(png_structp png, png_infop info, std::FILE* file, int width, int height,
              const std::vector<std::uint8_t>& rgb) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(rgb.data()),
                 static_cast<int>(rgb.size() / 3));
    png_write_info(png, info);
    return true;
}

bool PngRow(png_structp png, const std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_row(png, row);
    return true;
}

bool PngEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_end(png, info);
    return true;
}

bool WritePng(int width, int height, int colours, const std::string& path) {
    File file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok =
        info != nullptr && PngStart(png, info, file.get(), width, height, PaletteRgb(colours));
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height && ok; ++y) {
        PatternRow(width, y, colours, numbers.data());
        std::copy(numbers.begin(), numbers.end(), row.begin());
        ok = PngRow(png, row.data());
    }
    ok = ok && PngEnd(png, info);
    png_destroy_write_struct(&png, &info);
    return ok && std::fflush(file.get()) == 0;
}

// A GIF frame is at most 65,535 pixels wide: a wider picture is written as an animation of
// equal frames side by side, as the decoder lays them out.
bool WriteGif(int width, int height, int colours, const std::string& path) {
    if (height > 65535) {
        return false;
    }
    int frames = (width + 65534) / 65535;
    while (width % frames != 0) {
        ++frames;
    }
    const int frameWidth = width / frames;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    int size = 2;
    while (size < colours) {
        size *= 2;
    }
    const std::vector<std::uint8_t> rgb = PaletteRgb(colours);
    std::vector<GifColorType> table(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (int n = 0; n < colours; ++n) {
        const auto at = 3 * static_cast<std::size_t>(n);
        table[static_cast<std::size_t>(n)] = GifColorType{rgb[at], rgb[at + 1], rgb[at + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(size, table.data());
    bool ok = map != nullptr && EGifPutScreenDesc(gif, frameWidth, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(frameWidth));
    std::vector<GifPixelType> row(static_cast<std::size_t>(frameWidth));
    for (int f = 0; f < frames && ok; ++f) {
        ok = EGifPutImageDesc(gif, 0, 0, frameWidth, height, false, nullptr) == GIF_OK;
        for (int y = 0; y < height && ok; ++y) {
            PatternRow(width, y, colours, numbers.data(), f * frameWidth, frameWidth);
            std::copy(numbers.begin(), numbers.end(), row.begin());
            ok = EGifPutLine(gif, row.data(), frameWidth) == GIF_OK;
        }
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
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
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int y = height - 1 - fileRow;  // stored bottom row first
        PatternRow(width, y, colours, numbers.data());
        for (int x = 0; x < width; ++x) {
            PutPixel(row.data() + static_cast<std::size_t>(x) * 3,
                     ColourOf(numbers[static_cast<std::size_t>(x)]));
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) {
            return false;
        }
    }
    return std::fflush(file.get()) == 0;
}

bool WriteIndexedPicture(int width, int height, int colours, IndexedFormat format,
                         const std::string& path) {
    if (!Valid(width, height, colours) || colours > 256) {
        return false;
    }
    return format == IndexedFormat::kPng ? WritePng(width, height, colours, path)
                                         : WriteGif(width, height, colours, path);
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
