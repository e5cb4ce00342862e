// Large uncompressed BMPs: decoded in two column bands on two threads, and with the pixel rows
// read through a reader in strips, they give exactly the picture one band gives, colour table
// order included, whatever the colours do across the bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/bitmap.h"
#include "picture/imageload.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

// Wide enough to be decoded on two threads (75 rows, over 2^20 pixels), not a tile multiple.
constexpr int kWidth = 14003;
constexpr int kHeight = 75;

// A random picture: each pixel takes a new value with probability 1/4, else repeats the one
// before it, as pixel art does. Pixels left of the middle take values from `left`, the others
// from `right`.
std::vector<std::uint32_t> RandomValues(const std::vector<std::uint32_t>& left,
                                        const std::vector<std::uint32_t>& right, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> values(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t value = left[0];
        for (int x = 0; x < kWidth; ++x) {
            const auto& from = x < kWidth / 2 ? left : right;
            if (x == kWidth / 2 || random() % 4 == 0) {
                value = from[random() % from.size()];
            }
            values[static_cast<std::size_t>(y) * kWidth + x] = value;
        }
    }
    return values;
}

// Distinct random colours.
std::vector<Colour> RandomColours(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Colour> colours;
    while (colours.size() < count) {
        const Colour c = random() & 0xFFFFFFu;
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
            colours.push_back(c);
        }
    }
    return colours;
}

// Packs row-major pixel values (top row first) into BMP rows of `bits` bits, the first pixel of
// a byte in its top bits, little-endian beyond a byte; bottom row first unless topDown.
std::vector<std::uint8_t> PackRows(const std::vector<std::uint32_t>& values, int bits,
                                   bool topDown) {
    const std::size_t rowBytes = (static_cast<std::size_t>(kWidth) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> rows(rowBytes * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = rows.data() + rowBytes * (topDown ? y : kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t v = values[static_cast<std::size_t>(y) * kWidth + x];
            if (bits < 8) {
                const int bit = x * bits;
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
            } else {
                for (int b = 0; b < bits / 8; ++b) {
                    row[static_cast<std::size_t>(x) * (bits / 8) + b] =
                        static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
        }
    }
    return rows;
}

// 24 bits: B G R in the file.
std::uint32_t Bgr(Colour c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct BandCase {
    const char* what;
    int bits;
    std::size_t leftColours;
    std::size_t rightColours;
    std::size_t rightFrom;  // the right half's colours start at this one of the left's list
    bool topDown = false;
};

void PrintTo(const BandCase& c, std::ostream* out) {
    *out << c.what;
}

// The file, and the picture it must give (row-major colours, top row first) where the test
// knows it.
struct BandFile {
    std::string bytes;
    std::vector<Colour> expected;
};

BandFile MakeBandFile(const BandCase& c) {
    const std::vector<Colour> colours = RandomColours(c.rightFrom + c.rightColours + 300, 7);
    std::vector<std::uint32_t> left(colours.begin(), colours.begin() + c.leftColours);
    std::vector<std::uint32_t> right(colours.begin() + c.rightFrom,
                                     colours.begin() + c.rightFrom + c.rightColours);
    // The right half meets its colours in another order than the left half.
    std::reverse(right.begin(), right.end());
    BmpFields f;
    f.width = kWidth;
    f.height = c.topDown ? -kHeight : kHeight;
    f.bitsPerPixel = static_cast<std::uint16_t>(c.bits);
    BandFile file;
    if (c.bits <= 8) {
        // Palette indexes: the palette holds the colours in list order; from 16 entries on,
        // one of them twice.
        f.palette.assign(colours.begin(), colours.begin() + (1 << c.bits));
        if (f.palette.size() >= 16) {
            f.palette.back() = f.palette.front();
        }
        for (std::uint32_t& v : left) {
            v = static_cast<std::uint32_t>(&v - left.data()) % (1u << c.bits);
        }
        for (std::uint32_t& v : right) {
            v = static_cast<std::uint32_t>(c.rightFrom + (&v - right.data())) % (1u << c.bits);
        }
        const std::vector<std::uint32_t> values = RandomValues(left, right, 11);
        for (const std::uint32_t v : values) {
            file.expected.push_back(f.palette[v]);
        }
        f.rows = PackRows(values, c.bits, c.topDown);
    } else if (c.bits == 24) {
        const std::vector<std::uint32_t> values = RandomValues(left, right, 13);
        file.expected = values;
        std::vector<std::uint32_t> stored = values;
        std::transform(stored.begin(), stored.end(), stored.begin(), Bgr);
        f.rows = PackRows(stored, 24, c.topDown);
    } else {
        // Bit fields: 32 bits with 10-bit channels, or 16 bits 5-6-5; only compared between
        // the ways of decoding.
        f.compression = 3;
        f.masks = c.bits == 32 ? std::vector<std::uint32_t>{0x3FF00000u, 0x000FFC00u, 0x3FFu}
                               : std::vector<std::uint32_t>{0xF800u, 0x07E0u, 0x001Fu};
        const std::uint32_t keep = c.bits == 32 ? 0x3FFFFFFFu : 0xFFFFu;
        for (auto* half : {&left, &right}) {
            for (std::uint32_t& v : *half) {
                v = (v * 2654435761u) & keep;
            }
        }
        f.rows = PackRows(RandomValues(left, right, 17), c.bits, c.topDown);
    }
    file.bytes = MakeBmp(f);
    return file;
}

std::span<const std::uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The whole storage of a picture, column by column, as bytes.
std::string Storage(const Bitmap& picture) {
    const auto pixels = static_cast<std::size_t>(picture.Width()) * picture.Height();
    if (picture.IsIndexed()) {
        return {reinterpret_cast<const char*>(picture.IndexColumn(0)), pixels};
    }
    return {reinterpret_cast<const char*>(picture.ColourColumn(0)), pixels * sizeof(Colour)};
}

void ExpectSamePicture(const Bitmap& one, const Bitmap& other) {
    ASSERT_EQ(one.Width(), other.Width());
    ASSERT_EQ(one.Height(), other.Height());
    ASSERT_EQ(one.IsIndexed(), other.IsIndexed());
    EXPECT_TRUE(std::ranges::equal(one.IndexColours(), other.IndexColours()));
    EXPECT_TRUE(Storage(one) == Storage(other));
}

class BmpBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(BmpBands, TwoBandsAndReadStripsGiveTheOneBandPicture) {
    const BandCase& c = GetParam();
    const BandFile file = MakeBandFile(c);
    const auto bytes = Span(file.bytes);

    DecodeOptions oneBand;
    oneBand.threads = false;
    Bitmap one;
    ASSERT_EQ(DecodePicture(bytes, kHeight, one, oneBand), LoadOutcome::kLoaded);
    if (!file.expected.empty()) {
        ASSERT_TRUE(Pixels(one) == file.expected);
    }

    Bitmap two;
    ASSERT_EQ(DecodePicture(bytes, kHeight, two), LoadOutcome::kLoaded);
    ExpectSamePicture(one, two);

    // The rows come through the reader only: the bytes in view hold no pixel data.
    std::string blanked = file.bytes;
    const std::size_t dataOffset =
        static_cast<std::uint8_t>(blanked[10]) |
        (static_cast<std::size_t>(static_cast<std::uint8_t>(blanked[11])) << 8) |
        (static_cast<std::size_t>(static_cast<std::uint8_t>(blanked[12])) << 16);
    std::fill(blanked.begin() + static_cast<std::ptrdiff_t>(dataOffset), blanked.end(), '\0');
    for (const bool threads : {false, true}) {
        DecodeOptions strips;
        strips.threads = threads;
        strips.readAt = [&](std::size_t at, std::span<std::uint8_t> into) {
            if (at > file.bytes.size() || into.size() > file.bytes.size() - at) {
                return false;
            }
            std::memcpy(into.data(), file.bytes.data() + at, into.size());
            return true;
        };
        Bitmap read;
        ASSERT_EQ(DecodePicture(Span(blanked), kHeight, read, strips), LoadOutcome::kLoaded);
        ExpectSamePicture(one, read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BmpBands,
    ::testing::Values(
        BandCase{"24-bit, 16 colours, the right half's partly new and in another order", 24, 16, 16,
                 8},
        BandCase{"24-bit top-down, 5 colours a half, none shared", 24, 5, 5, 5, true},
        BandCase{"24-bit, 300 colours in the right half", 24, 10, 300, 5},
        BandCase{"24-bit, 300 colours in the left half", 24, 300, 10, 5},
        BandCase{"24-bit, 200 colours a half, 400 in all", 24, 200, 200, 200},
        BandCase{"24-bit, 200 and 56 new: 256 in all", 24, 200, 100, 156},
        BandCase{"8-bit, a 256-entry palette with a repeated entry", 8, 150, 150, 100},
        BandCase{"4-bit", 4, 6, 6, 3, true}, BandCase{"1-bit", 1, 1, 1, 1},
        BandCase{"32-bit bit fields, 300 colours", 32, 150, 150, 150},
        BandCase{"16-bit bit fields, 40 colours", 16, 20, 30, 10}),
    // The description in letters and digits, so that a test's name says which picture it is.
    [](const ::testing::TestParamInfo<BandCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        while (!name.empty() && name.back() == '_') {
            name.pop_back();
        }
        return name;
    });

TEST(BmpBandsRead, AReadThatFailsPartWayRefusesThePicture) {
    const BandFile file = MakeBandFile({"24-bit", 24, 16, 16, 8});
    for (const bool threads : {false, true}) {
        DecodeOptions options;
        options.threads = threads;
        options.readAt = [&](std::size_t at, std::span<std::uint8_t> into) {
            if (at > file.bytes.size() / 2) {
                return false;  // as for a file that shrank after it was opened
            }
            std::memcpy(into.data(), file.bytes.data() + at, into.size());
            return true;
        };
        Bitmap picture;
        EXPECT_EQ(DecodePicture(Span(file.bytes), kHeight, picture, options),
                  LoadOutcome::kUnreadable);
        EXPECT_EQ(picture.Width(), 0);
    }
}

TEST(BmpBandsRead, AMappedFileGivesThePictureItsBytesHold) {
    // Over 4 MB, so the file is mapped and its rows read in strips.
    const BandFile file = MakeBandFile({"32-bit", 32, 150, 150, 150});
    ASSERT_GE(file.bytes.size(), std::size_t{4} << 20);
    DecodeOptions oneBand;
    oneBand.threads = false;
    Bitmap fromMemory;
    ASSERT_EQ(DecodePicture(Span(file.bytes), kHeight, fromMemory, oneBand), LoadOutcome::kLoaded);
    TempDir dir;
    Bitmap fromFile;
    ASSERT_EQ(LoadPicture(dir.Write("wide.bmp", file.bytes), kHeight, fromFile),
              LoadOutcome::kLoaded);
    ExpectSamePicture(fromMemory, fromFile);
}

}  // namespace
}  // namespace pictone::test
