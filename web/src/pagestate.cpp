/*
 * Turns the kept conversion state into what the page shows: JSON text for the legend and labels, a
 * top offset, and RGBA pixels for the preview. The functions only read the state they are given,
 * and those that take a page dereference its picture unchecked, so a picture must be loaded first.
 * Strings placed in the JSON from the text table go through one escaping helper.
 */
#include "web/src/pagestate.h"

#include <cstdio>
#include <vector>

#include "engine/piece.h"
#include "engine/settings.h"
#include "music/middlec.h"
#include "music/scale.h"

namespace pictone {

namespace {

// Red is the lowest byte of a Colour, so 0x0000FF gives "FF0000". Six digits and the closing NUL
// fit the buffer.
std::string Hex(Colour colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFFu, (colour >> 8) & 0xFFu,
                  (colour >> 16) & 0xFFu);
    return text;
}

void AppendColours(std::string& json, const Colour* colours, int count) {
    json += '[';
    for (int i = 0; i < count; ++i) {
        json += (i > 0 ? ",\"" : "\"") + Hex(colours[i]) + '"';
    }
    json += ']';
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
        // character below; as unsigned it is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::string TextsJson(const ResStrs& texts) {
    std::string json = "{";
    const auto& table = ResourceStringTable();
    // The position in the table doubles as the Res value, so both must keep the same order or
    // names get the wrong texts.
    for (std::size_t i = 0; i < table.size(); ++i) {
        json += (i > 0 ? "," : "") + JsonString(table[i].name) + ':' +
                JsonString(texts[static_cast<Res>(i)]);
    }
    return json + '}';
}

std::string DescribePage(const PageState& page) {
    const ConverterState& state = page.state;
    const Bitmap& picture = *state.Picture;
    std::string json = "{\"width\":" + std::to_string(picture.Width()) +
                       ",\"height\":" + std::to_string(picture.Height()) + ",\"palette\":";
    AppendColours(json, state.Palette.data(), static_cast<int>(PaletteOf(state).size()));
    json +=
        ",\"silent\":" + std::to_string(state.UseTransparentColour ? state.TransparentIndex : -1) +
        ",\"tracks\":";
    const std::vector<Colour> tracks = NoteColoursOf(PaletteOf(state), SettingsOf(state));
    AppendColours(json, tracks.data(), static_cast<int>(tracks.size()));
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    json += ",\"maxOffset\":" + std::to_string(state.MaxTopOffset) +
            ",\"offset\":" + std::to_string(state.TopOffset) + ",\"scale\":\"" + ScaleName(scale) +
            "\",\"keys\":[";
    for (int row = 0; row < picture.Height(); ++row) {
        // Each row down is one scale step lower, and the offset lowers them all: at offset 10, row
        // 0 asks for step 64 and row 1 for step 63.
        json += (row > 0 ? "," : "") + std::to_string(KeyOfStep(scale, 74 - state.TopOffset - row));
    }
    return json + "]}";
}

int MiddleCOffset(const PageState& page) {
    const ConverterState& state = page.state;
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    return MiddleCTopOffset(piece);
}

void PaintColumns(const PageState& page, std::uint8_t* out, int first, int width) {
    const ConverterState& state = page.state;
    const Bitmap& picture = *state.Picture;
    const int height = picture.Height();
    // The index is checked before the palette is read. Without a silent colour kNoColour stands
    // in, which no pixel reaching the last comparison can equal.
    const bool silent = state.UseTransparentColour && state.TransparentIndex >= 0 &&
                        state.TransparentIndex < state.PaletteCount;
    const Colour silentColour = silent ? state.Palette[state.TransparentIndex] : kNoColour;
    for (int c = 0; c < width; ++c) {
        const int x = first + c;
        for (int y = 0; y < height; ++y) {
            // At width 4, column 1 of row 2 starts at byte (2 × 4 + 1) × 4 = 36.
            std::uint8_t* pixel = out + (static_cast<std::size_t>(y) * width + c) * 4;
            const Colour colour = picture.Pixel(x, y);
            // Columns past the picture's end have no test of their own: clearing them rests on
            // what Pixel returns there.
            if (colour == kNoColour || colour == kSeeThrough) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
                continue;
            }
            pixel[0] = colour & 0xFFu;
            pixel[1] = (colour >> 8) & 0xFFu;
            pixel[2] = (colour >> 16) & 0xFFu;
            // Colours are compared, not palette indexes, so every pixel of the silent colour
            // fades.
            pixel[3] = colour == silentColour ? 64 : 255;
        }
    }
}

}  // namespace pictone
