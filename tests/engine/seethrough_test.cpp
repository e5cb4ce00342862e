// See-through pixels in each form a file can store them give the score of the same picture whose
// see-through pixels are a colour of their own made silent; they count against no colour limit.
// An animated GIF gives the score of its composed frames side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine_fixture.h"
#include "gif_writer.h"
#include "picture_helpers.h"

namespace pictone {
namespace {

using test::kBlack;
using test::kWhite;

// A sprite: '.' see-through, 'K' a black outline, 'R' the fill.
const std::vector<std::string> kSprite = {
    "..KK..",
    ".KRRK.",
    ".KRRK.",
    "..KK..",
};

class SeeThroughScoreTest : public test::EngineTest {
  protected:
    // The score of the picture in the file, with `silent` as the transparent colour if given.
    std::vector<std::string> ScoreOf(const std::string& name, const std::string& bytes,
                                     std::optional<Colour> silent = std::nullopt) {
        const std::string path = dir.Write(name, bytes);
        state.UseTransparentColour = silent.has_value();
        EXPECT_TRUE(LoadBitmap(engine, path)) << name;
        if (silent) {
            EXPECT_TRUE(FindColourIndex(state, *silent)) << name;
        }
        BuildScore(state);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < state.ScoreLines->Count(); ++i) {
            lines.emplace_back((*state.ScoreLines)[i]);
        }
        return lines;
    }

    // The sprite as a BMP whose see-through pixels are white, made silent.
    std::vector<std::string> Reference(Colour fill) {
        const auto pixels = test::PixelsFromRows(kSprite, ".KR", {kWhite, kBlack, fill});
        return ScoreOf("reference-" + std::to_string(fill) + ".bmp", test::MakeBmp24(6, 4, pixels),
                       kWhite);
    }
};

// One PNG row of the sprite: each pixel's bytes by its character.
std::function<std::string(std::uint32_t)> PngRows(const std::string& see,
                                                  const std::string& outline,
                                                  const std::string& fill) {
    return [=](std::uint32_t y) {
        std::string row;
        for (const char c : kSprite[y]) {
            row += c == '.' ? see : c == 'K' ? outline : fill;
        }
        return row;
    };
}

TEST_F(SeeThroughScoreTest, everyFormOfSeeThroughGivesTheScoreOfTheSilentReference) {
    const Colour red = test::Rgb(255, 0, 0);
    const Colour grey = test::Rgb(0x80, 0x80, 0x80);
    struct Case {
        const char* what;
        std::string file;
        Colour fill;
    };
    auto png = [](std::uint8_t colourType, std::string chunks, auto rows) {
        test::PngFields f;
        f.width = 6;
        f.height = 4;
        f.colourType = colourType;
        f.chunks = std::move(chunks);
        f.row = rows;
        return test::MakePng(f);
    };
    const std::string b(1, '\0');
    const std::vector<Case> cases = {
        // Stored black, like the outline; the fill is partly transparent and keeps its colour.
        {"RGBA", png(6, "", PngRows(b + b + b + b, b + b + b + "\xff", "\xff" + b + b + "\x80")),
         red},
        {"grey and alpha", png(4, "", PngRows(b + b, b + "\xff", "\x80\x01")), grey},
        {"RGB with a key",
         png(2, test::PngChunk("tRNS", b + b + b + "\xff" + b + b),
             PngRows(b + "\xff" + b, b + b + b, "\xff" + b + b)),
         red},
        {"grey with a key", png(0, test::PngChunk("tRNS", b + "\x40"), PngRows("\x40", b, "\x80")),
         grey},
        {"palette with an entry of alpha 0",
         png(3,
             test::PngChunk("PLTE", b + b + b + "\xff" + b + b + b + b + b) +
                 test::PngChunk("tRNS", "\xff\xff" + b),
             PngRows("\x02", b, "\x01")),
         red},
        {"GIF with a transparent index",
         test::MakeGifPicture(6, 4,
                              test::PixelsFromRows(kSprite, ".KR", {kSeeThrough, kBlack, red})),
         red},
    };
    for (const Case& c : cases) {
        const auto reference = Reference(c.fill);
        const auto score = ScoreOf(std::string("sprite-") + c.what, c.file);
        EXPECT_EQ(state.PaletteCount, 2) << c.what;
        EXPECT_EQ(score, reference) << c.what;
        EXPECT_EQ(state.Picture->Pixel(0, 0), kSeeThrough) << c.what;
        // No colour of the picture is its top-left pixel's.
        EXPECT_FALSE(FindColourIndex(state, state.Picture->Pixel(0, 0))) << c.what;
    }
}

TEST_F(SeeThroughScoreTest, seeThroughPixelsCountAgainstNoColourLimit) {
    // 17 colours and see-through pixels: accepted; 18 colours: refused.
    for (const int colours : {17, 18}) {
        std::vector<Colour> pixels = {kSeeThrough};
        for (int k = 0; k < colours; ++k) {
            pixels.push_back(test::Rgb(static_cast<unsigned>(10 * k), 0, 0));
        }
        pixels.push_back(kSeeThrough);
        const int width = static_cast<int>(pixels.size());
        const std::string path = dir.Write("colours" + std::to_string(colours) + ".gif",
                                           test::MakeGifPicture(width, 1, pixels));
        output.shown.clear();
        EXPECT_EQ(LoadBitmap(engine, path), colours == 17) << colours;
        EXPECT_EQ(state.PaletteCount, colours) << colours;
        if (colours == 18) {
            EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Too many colors."});
        } else {
            EXPECT_TRUE(NeedsTransparentColour(state));
            EXPECT_EQ(state.Palette[0], test::Rgb(0, 0, 0));
        }
    }
}

TEST_F(SeeThroughScoreTest, anAnimationGivesTheScoreOfItsFramesSideBySide) {
    const Colour red = test::Rgb(255, 0, 0);
    const Colour green = test::Rgb(0, 255, 0);
    // A 3 × 2 screen: a full frame, then a 1 × 2 frame at column 1 left in place, then a frame
    // at column 2 that makes its place see-through again afterwards, then an empty-looking frame
    // (its only pixel transparent).
    test::GifFields f;
    f.width = 3;
    f.height = 2;
    f.globalTable = {red, green, kBlack, kWhite};
    test::GifFrameFields full;
    full.width = 3;
    full.height = 2;
    full.indexes = {0, 0, 1, 1, 0, 0};
    test::GifFrameFields middle;
    middle.left = 1;
    middle.height = 2;
    middle.disposal = 1;
    middle.indexes = {2, 2};
    test::GifFrameFields corner;
    corner.left = 2;
    corner.disposal = 2;
    corner.indexes = {3};
    test::GifFrameFields nothing;
    nothing.transparent = 0;
    nothing.indexes = {0};
    f.frames = {full, middle, corner, nothing};
    const auto strip = test::PixelsFromRows({"RRGRKGRKWRKS", "GRRGKRGKRGKR"}, "RGKWS",
                                            {red, green, kBlack, kWhite, kSeeThrough});
    ASSERT_NE(std::count(strip.begin(), strip.end(), kSeeThrough), 0);
    // The strip as a BMP, its see-through pixel white and silent.
    std::vector<Colour> bmp = strip;
    std::replace(bmp.begin(), bmp.end(), kSeeThrough, test::Rgb(1, 2, 3));
    const auto reference = ScoreOf("strip.bmp", test::MakeBmp24(12, 2, bmp), test::Rgb(1, 2, 3));
    const auto score = ScoreOf("animation.gif", test::MakeGif(f));
    EXPECT_EQ(state.Picture->Width(), 12);
    EXPECT_EQ(test::Pixels(*state.Picture), strip);
    EXPECT_EQ(state.PaletteCount, 4);
    EXPECT_EQ(score, reference);
}

}  // namespace
}  // namespace pictone
