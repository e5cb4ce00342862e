#include "picture/bmplayout.h"

#include <algorithm>
#include <bit>

// What is accepted:
// - headers of 12 bytes (OS/2 1.x: 16-bit sizes, 3-byte palette entries), 16 and 64 bytes (OS/2
//   2.x), 40, 52, 56, 108 and 124 bytes (Windows info, v2, v3, V4, V5); other sizes are refused;
// - one plane; a width of at least 1; a height other than 0, negative for rows stored top row
//   first, which run-length coded pictures may not be;
// - BI_RGB with 1, 2, 4, 8, 16, 24 or 32 bits per pixel; RLE8 with 8, RLE4 with 4; bit fields
//   (3, or 6 with an alpha mask) with 16 or 32 bits, the masks in the header or, for a 40-byte
//   header, right after it; contiguous red, green and blue masks that do not overlap and fit the
//   pixel (a zero mask gives a channel of 0; alpha is ignored); an embedded PNG (5);
// - in an OS/2 2.x header, compression 3 is Huffman 1D and 4 is RLE24: both are refused, as is
//   JPEG (4 in Windows headers);
// - for 1 to 8 bits per pixel, a palette of biClrUsed entries (0, and OS/2 1.x, mean 2^bits), at
//   most 2^bits, and at most what fits before the pixel data (OS/2 1.x files may store fewer
//   than 2^bits entries); at least one entry;
// - pixel data starting after the headers, masks and palette; uncompressed data holding every
//   pixel of every row (the last row's padding may be missing); run-length data of at least one
//   byte for every 256 pixels, since a two-byte code writes at most 255 pixels and a picture
//   claiming more than that would make us allocate memory the file cannot fill.
// The file size and image size fields and the resolution are not used: they are often wrong
// and the decoder never needs them. A colour profile named in a V5 header is never opened.

namespace pictone {

namespace {

std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int64_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}

bool IsHeaderSize(std::uint32_t size) {
    switch (size) {
        case 12:
        case 16:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return true;
        default:
            return false;
    }
}

// A mask is usable when its set bits are contiguous (or there are none) and fit the pixel.
bool IsUsableMask(std::uint32_t mask, int bitsPerPixel) {
    if (bitsPerPixel == 16 && mask > 0xFFFFu) {
        return false;
    }
    if (mask == 0) {
        return true;
    }
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

bool ReadCoding(std::uint32_t compression, bool os2v2, BmpLayout& layout, std::size_t& maskBytes) {
    const int bits = layout.bitsPerPixel;
    maskBytes = 0;
    switch (compression) {
        case 0:
            layout.coding = BmpCoding::kRgb;
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
        case 1:
            layout.coding = BmpCoding::kRle8;
            return bits == 8;
        case 2:
            layout.coding = BmpCoding::kRle4;
            return bits == 4;
        case 3:
        case 6:
            layout.coding = BmpCoding::kBitFields;
            maskBytes = compression == 3 ? 12 : 16;
            return !os2v2 && (bits == 16 || bits == 32);
        case 5:
            layout.coding = BmpCoding::kPng;
            return !os2v2;
        default:
            return false;
    }
}

}  // namespace

bool ReadBmpLayout(std::span<const std::uint8_t> file, BmpLayout& layout) {
    layout = BmpLayout();
    const std::size_t fileSize = file.size();
    if (fileSize < 18 || file[0] != 'B' || file[1] != 'M') {
        return false;
    }
    const std::uint64_t dataOffset = U32(file.data() + 10);
    const std::uint32_t headerSize = U32(file.data() + 14);
    if (!IsHeaderSize(headerSize) || fileSize < 14 + std::size_t{headerSize}) {
        return false;
    }
    const std::uint8_t* header = file.data() + 14;
    const bool os2v1 = headerSize == 12;
    const bool os2v2 = headerSize == 16 || headerSize == 64;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t imageSize = 0;
    if (os2v1) {
        width = U16(header + 4);
        height = U16(header + 6);
        planes = U16(header + 8);
        layout.bitsPerPixel = static_cast<int>(U16(header + 10));
    } else {
        width = I32(header + 4);
        height = I32(header + 8);
        planes = U16(header + 12);
        layout.bitsPerPixel = static_cast<int>(U16(header + 14));
        if (headerSize >= 40) {
            compression = U32(header + 16);
            imageSize = U32(header + 20);
            coloursUsed = U32(header + 32);
        }
    }
    if (planes != 1 || width <= 0 || height == 0 || height < -std::int64_t{INT32_MAX}) {
        return false;
    }
    layout.width = static_cast<int>(width);
    layout.topDown = height < 0;
    layout.height = static_cast<int>(height < 0 ? -height : height);

    std::size_t maskBytes = 0;
    if (!ReadCoding(compression, os2v2, layout, maskBytes)) {
        return false;
    }
    const bool runLength = layout.coding == BmpCoding::kRle8 || layout.coding == BmpCoding::kRle4;
    if (layout.topDown && runLength) {
        return false;
    }

    // Masks sit at the end of the longer headers and right after a 40-byte one: the same place.
    std::size_t paletteStart = 14 + std::size_t{headerSize};
    const int bits = layout.bitsPerPixel;
    if (layout.coding == BmpCoding::kBitFields) {
        if (headerSize == 40) {
            paletteStart += maskBytes;
        }
        if (fileSize < 54 + 12) {
            return false;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            layout.masks[i] = U32(file.data() + 54 + 4 * i);
        }
    } else if (bits == 16) {
        layout.masks = {0x7C00u, 0x03E0u, 0x001Fu};
    } else if (bits == 32) {
        layout.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    }
    if (bits == 16 || bits == 32) {
        const auto [red, green, blue] = layout.masks;
        if (!IsUsableMask(red, bits) || !IsUsableMask(green, bits) || !IsUsableMask(blue, bits) ||
            (red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
            return false;
        }
    }

    if (dataOffset < paletteStart || dataOffset > fileSize) {
        return false;
    }
    if (layout.coding != BmpCoding::kPng && bits <= 8) {
        const std::size_t entryBytes = os2v1 ? 3 : 4;
        const std::uint64_t most = std::uint64_t{1} << bits;
        std::uint64_t count = coloursUsed != 0 ? coloursUsed : most;
        count = std::min({count, most, (dataOffset - paletteStart) / entryBytes});
        if (count == 0) {
            return false;
        }
        layout.palette.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = file.data() + paletteStart + i * entryBytes;
            layout.palette.push_back(static_cast<Colour>(entry[2]) |
                                     (static_cast<Colour>(entry[1]) << 8) |
                                     (static_cast<Colour>(entry[0]) << 16));
        }
    }

    layout.pixels = file.subspan(static_cast<std::size_t>(dataOffset));
    const std::uint64_t available = layout.pixels.size();
    const auto w = static_cast<std::uint64_t>(layout.width);
    const auto h = static_cast<std::uint64_t>(layout.height);
    switch (layout.coding) {
        case BmpCoding::kPng:
            if (imageSize != 0 && imageSize < available) {
                layout.pixels = layout.pixels.first(imageSize);
            }
            return true;
        case BmpCoding::kRle8:
        case BmpCoding::kRle4:
            // w * h < 2^62: no overflow. A row's stored length bounds its runs.
            layout.rowBytes =
                static_cast<std::size_t>((w * static_cast<std::uint64_t>(bits) + 31) / 32 * 4);
            return available >= 2 && (w * h + 255) / 256 <= available;
        default: {
            // w < 2^31 and bits <= 32, so these stay below 2^37.
            const std::uint64_t rowBytes = (w * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
            const std::uint64_t lastRowBytes = (w * static_cast<std::uint64_t>(bits) + 7) / 8;
            if (available < lastRowBytes || (available - lastRowBytes) / rowBytes < h - 1) {
                return false;
            }
            layout.rowBytes = static_cast<std::size_t>(rowBytes);
            return true;
        }
    }
}

}  // namespace pictone
