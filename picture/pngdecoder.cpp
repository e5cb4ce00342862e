#include "picture/pngdecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "picture/palettemap.h"
#include "picture/picturebuilder.h"

namespace pictone {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate never expands data by more than about 1032 : 1.
constexpr std::uint64_t kMostInflation = 1100;

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

struct PngFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Walks the chunks from IHDR to IEND. Qt's reader may hand back part of a picture from a file
// that stops early, so completeness is checked here. The size check keeps a small file from
// declaring a picture far larger than its compressed data could describe.
bool CheckStructure(std::span<const std::uint8_t> file, PngFacts& facts) {
    const std::size_t size = file.size();
    if (!HasPngSignature(file) || size < 8 + 12 + 13) {
        return false;
    }
    const std::uint8_t* ihdr = file.data() + 8;
    if (Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
        return false;
    }
    facts.width = Be32(ihdr + 8);
    facts.height = Be32(ihdr + 12);
    const std::uint8_t depth = ihdr[16];
    const std::uint8_t colourType = ihdr[17];
    if (facts.width == 0 || facts.height == 0 || facts.width > INT_MAX || facts.height > INT_MAX ||
        depth == 0 || depth > 16) {
        return false;
    }
    std::uint64_t channels = 0;
    switch (colourType) {
        case 0:
        case 3:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return false;
    }
    std::uint64_t compressed = 0;
    std::size_t at = 8;
    bool ended = false;
    while (!ended) {
        if (size - at < 12) {
            return false;
        }
        const std::uint64_t length = Be32(file.data() + at);
        if (length > 0x7FFFFFFFu || size - at - 12 < length) {
            return false;
        }
        const std::uint8_t* type = file.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed += length;
        }
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + static_cast<std::size_t>(length);
    }
    // Filter byte plus packed samples per row; interlacing adds a little, within the margin.
    const std::uint64_t rowBytes = 1 + (facts.width * channels * depth + 7) / 8;
    return facts.height <= (compressed * kMostInflation + 4096) / rowBytes;
}

Colour FromRgb(QRgb rgb) {
    return static_cast<Colour>(qRed(rgb)) | (static_cast<Colour>(qGreen(rgb)) << 8) |
           (static_cast<Colour>(qBlue(rgb)) << 16);
}

// Restores QImageReader's process-wide allocation limit when a read is done.
class AllocationLimit {
  public:
    explicit AllocationLimit(int megabytes) : saved_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(std::max(saved_, megabytes));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(saved_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

  private:
    int saved_;
};

template <class T, class ReadRow>
void BuildTiles(int width, int height, ReadRow readRow, PictureBuilder& builder) {
    const TileShape shape = ChooseTileShape(width, height);
    std::vector<T> values(static_cast<std::size_t>(shape.columns) *
                          static_cast<std::size_t>(shape.rows));
    for (int y = 0; y < height; y += shape.rows) {
        const int rows = std::min(shape.rows, height - y);
        for (int x = 0; x < width; x += shape.columns) {
            const int columns = std::min(shape.columns, width - x);
            for (int r = 0; r < rows; ++r) {
                readRow(y + r, x, columns, values.data() + static_cast<std::size_t>(r) * columns);
            }
            const Tile tile{x, y, columns, rows, static_cast<std::size_t>(columns)};
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                builder.PutIndexes(tile, values.data());
            } else {
                builder.PutColours(tile, values.data());
            }
        }
    }
}

bool BuildFromImage(const QImage& image, Bitmap& bitmap) {
    const int width = image.width();
    const int height = image.height();
    PictureBuilder builder(width, height);
    if (image.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = image.colorTable();
        if (table.isEmpty() || table.size() > 256) {
            return false;
        }
        std::vector<Colour> palette;
        for (const QRgb rgb : table) {
            palette.push_back(FromRgb(rgb));
        }
        const PaletteMap map = MapPalette(palette);
        builder.SetTable(map.table);
        bool valid = true;
        BuildTiles<std::uint8_t>(
            width, height,
            [&](int y, int x, int count, std::uint8_t* out) {
                const uchar* in = image.constScanLine(y) + x;
                std::uint16_t seen = 0;
                for (int i = 0; i < count; ++i) {
                    const std::uint16_t value = map.lookup[in[i]];
                    seen |= value;
                    out[i] = static_cast<std::uint8_t>(value);
                }
                valid = valid && (seen & kBadIndex) == 0;
            },
            builder);
        if (!valid) {
            return false;
        }
    } else {
        BuildTiles<Colour>(
            width, height,
            [&](int y, int x, int count, Colour* out) {
                const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + x;
                for (int i = 0; i < count; ++i) {
                    out[i] = FromRgb(in[i]);
                }
            },
            builder);
    }
    builder.Finish(bitmap);
    return true;
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature &&
           std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool DecodePng(std::span<const std::uint8_t> file, Bitmap& bitmap) {
    bitmap.Clear();
    PngFacts facts;
    if (!CheckStructure(file, facts) || file.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // Room for 8 bytes a pixel (16-bit channels), which the structure check has bounded.
    const std::uint64_t megabytes =
        std::uint64_t{facts.width} * facts.height * 8 / (1024 * 1024) + 1;
    if (megabytes > static_cast<std::uint64_t>(INT_MAX)) {
        return false;
    }
    QImage image;
    {
        const AllocationLimit limit(static_cast<int>(megabytes));
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<qsizetype>(file.size()));
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly)) {
            return false;
        }
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);  // PNG only, whatever else Qt could read
        if (!reader.read(&image)) {
            return false;
        }
    }
    if (image.width() != static_cast<int>(facts.width) ||
        image.height() != static_cast<int>(facts.height)) {
        return false;
    }
    switch (image.format()) {
        case QImage::Format_Indexed8:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            break;
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            image = image.convertToFormat(QImage::Format_Indexed8);
            break;
        default:
            // Grey, 16-bit and other forms: alpha is ignored, so keep it unpremultiplied.
            image = image.convertToFormat(QImage::Format_ARGB32);
            break;
    }
    if (image.isNull()) {
        return false;
    }
    return BuildFromImage(image, bitmap);
}

}  // namespace pictone
