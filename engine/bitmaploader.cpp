/*
 * Takes a picture file into the shared ConverterState and answers questions about its palette,
 * offset and note colours. LoadBitmap checks the path, decodes the file, works out the offset
 * range and has CountColours fill the palette. It records BitmapPath last, so a path stands there
 * only after every step has passed. ParseColourSpec and FindColourIndex then search that palette
 * for the silent colour, and OrderNoteColours derives the note colours from the palette and
 * settings, so it has to run again after either changes.
 */
#include "engine/bitmaploader.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>

#include "engine/piece.h"
#include "engine/settings.h"
#include "picture/imageload.h"
#include "platform/codepage.h"
#include "platform/intreader.h"

namespace pictone {

namespace {

// A path names a file when it exists and is not a directory.
bool IsExistingFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat info {};
    // A stat that fails for whatever reason counts as no file. Links are followed, so a link to a
    // directory is refused too.
    return ::stat(Utf8ToSystem(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Adds colour to the palette as the next entry. Answers false once an 18th colour is met.
bool AddPaletteColour(ConverterState& state, Colour colour) {
    // The count goes up before the check, so a refused colour leaves PaletteCount at 18 with only
    // 17 entries stored. Code that walks the palette after a refusal has to cap the count, as
    // FindColourIndex does.
    ++state.PaletteCount;
    if (state.PaletteCount > kPaletteCapacity) {
        return false;
    }
    state.Palette[static_cast<std::size_t>(state.PaletteCount - 1)] = colour;
    return true;
}

// Palette scan of an indexed picture: the picture's colour table holds distinct colours, so an
// index seen for the first time is a new colour. The scan ends once every table colour is known.
bool CountIndexedColours(ConverterState& state, const Bitmap& picture) {
    const auto table = picture.IndexColours();
    // See-through pixels are no colour of the picture: their index counts as seen already.
    std::array<bool, 256> seen{};
    std::size_t colours = table.size();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == kSeeThrough) {
            seen[i] = true;
            --colours;
        }
    }
    // The cap of 18 lets a large table run on until AddPaletteColour refuses. A table of 200
    // colours stops at the 18th one met, while a table of 5 with one see-through entry stops after
    // 4.
    const std::size_t wanted = std::min<std::size_t>(colours, kPaletteCapacity + 1);
    std::size_t found = 0;
    const int height = picture.Height();
    // Columns form the outer loop because the order of discovery becomes the palette order. The
    // test of found is needed here as well, since the break below leaves only the current column.
    for (int x = 0; x < picture.Width() && found < wanted; ++x) {
        const std::uint8_t* column = picture.IndexColumn(x);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t index = column[y];
            if (seen[index]) {
                continue;
            }
            seen[index] = true;
            ++found;
            if (!AddPaletteColour(state, table[index])) {
                return false;
            }
            if (found == wanted) {
                break;
            }
        }
    }
    return true;
}

// Without a colour table to bound the search, every pixel is looked up among the entries found so
// far, at most 17 of them. An accepted picture is therefore scanned to its last pixel.
bool CountDirectColours(ConverterState& state, const Bitmap& picture) {
    const int height = picture.Height();
    for (int x = 0; x < picture.Width(); ++x) {
        const Colour* column = picture.ColourColumn(x);
        for (int y = 0; y < height; ++y) {
            const Colour c = column[y];
            if (c == kSeeThrough) {
                continue;
            }
            const auto begin = state.Palette.begin();
            if (std::find(begin, begin + state.PaletteCount, c) != begin + state.PaletteCount) {
                continue;
            }
            if (!AddPaletteColour(state, c)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool LoadBitmap(const EngineContext& engine, const std::string& path,
                const std::string* outputPath) {
    ConverterState& state = engine.state;
    // This return leaves the palette, the offsets and OutputPath as they were.
    if (path == state.BitmapPath) {
        return true;
    }
    // Cleared before anything can fail, so a later call with the same path reads the file again
    // instead of taking the shortcut above.
    state.BitmapPath.clear();
    state.MaxTopOffset = 0;

    if (!IsExistingFile(path)) {
        engine.messages.ReportError(engine.texts[Res::resefilenotfound]);
        return false;
    }
    // A picture over the row limit is checked but never stored.
    // Decoding stops at the 18th colour its pixels show.
    ColourRefusal refusal;
    switch (LoadPicture(path, kMaxRows, *state.Picture, kPaletteCapacity, &refusal)) {
        case LoadOutcome::kLoaded:
            break;
        case LoadOutcome::kTooHigh:
            engine.messages.ReportError(engine.texts[Res::reseimagetoohigh]);
            return false;
        case LoadOutcome::kTooWide:
            engine.messages.ReportError(engine.texts[Res::reseimagetoowide]);
            return false;
        case LoadOutcome::kTooManyColours:
            // The state a count of the whole picture leaves: its offset range and the colours
            // up to the 18th.
            state.MaxTopOffset = kMaxRows - refusal.height;
            // The same offset rule as after a successful load, needed here because this case
            // returns before reaching it.
            if (state.TopOffset < 0 || state.TopOffset > state.MaxTopOffset) {
                state.TopOffset = 0;
            }
            state.PaletteCount = 0;
            for (const Colour colour : refusal.colours) {
                if (!AddPaletteColour(state, colour)) {
                    // Leaves only the loop over the colours; the report below still follows.
                    break;
                }
            }
            engine.messages.ReportError(engine.texts[Res::resetoomanycolors]);
            return false;
        case LoadOutcome::kUnreadable:
            engine.messages.ReportError(engine.texts[Res::resewrongimageformat]);
            return false;
    }
    // A picture of 70 rows gives a range of 0 to 5: an offset of 3 left from the picture before is
    // kept, one of 8 falls back to 0.
    state.MaxTopOffset = kMaxRows - state.Picture->Height();
    if (state.TopOffset < 0 || state.TopOffset > state.MaxTopOffset) {
        state.TopOffset = 0;
    }
    // CountColours has already reported its failure, so no second message is given.
    if (!CountColours(engine)) {
        return false;
    }
    state.BitmapPath = path;
    state.OutputPath = outputPath != nullptr ? *outputPath : DefaultOutputPath(path);
    return true;
}

bool CountColours(const EngineContext& engine) {
    ConverterState& state = engine.state;
    const Bitmap& picture = *state.Picture;
    state.PaletteCount = 0;
    const bool ok = picture.IsIndexed() ? CountIndexedColours(state, picture)
                                        : CountDirectColours(state, picture);
    if (!ok) {
        engine.messages.ReportError(engine.texts[Res::resetoomanycolors]);
        return false;
    }
    // The setting is only ever switched on here. A later picture with fewer colours keeps whatever
    // it was.
    if (NeedsTransparentColour(state)) {
        state.UseTransparentColour = true;
    }
    return true;
}

bool TopLeftIsSeeThrough(const ConverterState& state) {
    return state.Picture->Pixel(0, 0) == kSeeThrough;
}

std::string DefaultOutputPath(const std::string& path) {
    // Searching for the dot and the separators together keeps a dot in a directory name from
    // passing for an extension: "a.b/pic" stops at the slash and becomes "a.b/pic.mus", while
    // "a.b/pic.bmp" becomes "a.b/pic.mus" by replacement.
    const std::size_t at = path.find_last_of(".\\/:");
    if (at != std::string::npos && path[at] == '.') {
        return path.substr(0, at) + ".mus";
    }
    return path + ".mus";
}

bool NeedsTransparentColour(const ConverterState& state) {
    return state.PaletteCount == kPaletteCapacity;
}

bool HasOffsetRange(const ConverterState& state) {
    return state.MaxTopOffset > 0;
}

void SetTopOffset(const EngineContext& engine, std::int32_t value) {
    if (value < 0 || value > engine.state.MaxTopOffset) {
        engine.messages.ReportError(engine.texts[Res::reseoffsetoutofrange]);
        // The value is replaced, not refused, so an offset set earlier is lost as well.
        value = 0;
    }
    engine.state.TopOffset = value;
}

std::int32_t ColourBrightness(Colour colour) {
    return static_cast<std::int32_t>((colour & 255) + ((colour >> 8) & 255) +
                                     ((colour >> 16) & 255));
}

void OrderNoteColours(ConverterState& state) {
    const std::vector<Colour> colours = NoteColoursOf(PaletteOf(state), SettingsOf(state));
    // Entries behind the copied ones keep their old colours; NoteColourCount tells how many are
    // valid.
    std::copy(colours.begin(), colours.end(), state.NoteColours.begin());
    // An empty palette with a silent colour counts -1 note colours.
    state.NoteColourCount =
        colours.empty()
            ? std::min<std::int32_t>(state.PaletteCount - (state.UseTransparentColour ? 1 : 0), 0)
            : static_cast<std::int32_t>(colours.size());
}

// The hexadecimal reading is tried first, and a position only when that fails. Malformed text
// answers false with TransparentIndex untouched, whereas a well-formed colour that is not in the
// palette sets it to -1.
bool ParseColourSpec(const EngineContext& engine, const std::string& text) {
    ConverterState& state = engine.state;

    if (const auto value = ReadInteger("$" + text)) {
        if (*value < 0) {
            return false;
        }
        const auto v = static_cast<std::uint32_t>(*value);
        // Colour holds red in its lowest byte, so the outer bytes trade places: FF8000 becomes
        // 0x0080FF.
        const Colour colour = ((v >> 16) & 255) | (((v >> 8) & 255) << 8) | ((v & 255) << 16);
        return FindColourIndex(state, colour);
    }

    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    const auto x = ReadInteger(std::string_view(text).substr(0, comma));
    const auto y = ReadInteger(std::string_view(text).substr(comma + 1));
    if (!x || !y || *x < 0 || *y < 0) {
        return false;
    }
    // Both palette scans skip see-through pixels, so naming one finds no colour.
    return FindColourIndex(state, state.Picture->Pixel(*x, *y));
}

bool FindColourIndex(ConverterState& state, Colour colour) {
    state.TransparentIndex = -1;
    const std::int32_t count = std::min<std::int32_t>(state.PaletteCount, kPaletteCapacity);
    for (std::int32_t i = 0; i < count; ++i) {
        if (state.Palette[static_cast<std::size_t>(i)] == colour) {
            state.TransparentIndex = i;
            break;
        }
    }
    return state.TransparentIndex >= 0;
}

}  // namespace pictone
