/*
 * Encodes GIF files into a string by letting giflib write through a callback. MakeGif drives the
 * encoder in the order the format demands: version, screen, then for each frame an optional
 * control extension, the image descriptor and its lines, and finally the close. A giflib call that
 * fails a Check ends in a std::runtime_error. MakeGifPicture only collects a palette and indexes
 * and hands them to MakeGif.
 */
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

namespace pictone::test {

namespace {

// giflib calls this for each piece of output; UserData is the string given to EGifOpen. Returning
// the full length tells giflib that the write succeeded.
int Append(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// A colour map of table padded to a power of two (at least 2 entries); nullptr for no table.
ColorMapObject* MakeMap(const std::vector<Colour>& table) {
    if (table.empty()) {
        return nullptr;
    }
    // GifMakeMapObject takes only power-of-two sizes: 5 colours give a map of 8, and 1 gives 2.
    int size = 2;
    while (size < static_cast<int>(table.size())) {
        size *= 2;
    }
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < table.size(); ++i) {
        colours[i] = GifColorType{static_cast<GifByteType>(table[i] & 0xFF),
                                  static_cast<GifByteType>((table[i] >> 8) & 0xFF),
                                  static_cast<GifByteType>((table[i] >> 16) & 0xFF)};
    }
    return GifMakeMapObject(size, colours.data());
}

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("giflib: ") + what);
    }
}

// The file rows of an interlaced frame's lines, in the order they are written.
std::vector<int> InterlacedOrder(int height) {
    std::vector<int> order;
    // With height 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < height; y += step) {
            order.push_back(y);
        }
    }
    return order;
}

}  // namespace

std::string MakeGif(const GifFields& fields) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    Check(gif != nullptr, "open");
    const bool extensions = std::any_of(
        fields.frames.begin(), fields.frames.end(),
        [](const GifFrameFields& f) { return f.control || f.transparent >= 0 || f.disposal != 0; });
    // Must come before the screen descriptor, since giflib writes the signature with it.
    EGifSetGifVersion(gif, extensions);
    ColorMapObject* global = MakeMap(fields.globalTable);
    const bool screen = EGifPutScreenDesc(gif, fields.width, fields.height, 8, 0, global) == GIF_OK;
    // giflib made its own copy, so this one is freed before Check can throw.
    GifFreeMapObject(global);
    Check(screen, "screen");
    for (const GifFrameFields& f : fields.frames) {
        if (f.control || f.transparent >= 0 || f.disposal != 0) {
            // Packed flags, a two-byte delay with the low byte first, and the transparent index.
            // Disposal 2 with transparency gives 2 << 2 | 1 = 9; without transparency bit 0 is
            // clear and the index is just 0.
            const GifByteType control[4] = {
                static_cast<GifByteType>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)), 10, 0,
                static_cast<GifByteType>(std::max(f.transparent, 0))};
            Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK, "control");
        }
        // giflib keeps a copy of the previous frame's local table and, when the next frame has
        // none, drops it without freeing it.
        if (gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        ColorMapObject* local = MakeMap(f.localTable);
        const bool placed =
            EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
        GifFreeMapObject(local);
        Check(placed, "image");
        std::vector<int> rows(static_cast<std::size_t>(f.height));
        for (int y = 0; y < f.height; ++y) {
            rows[static_cast<std::size_t>(y)] = y;
        }
        if (f.interlaced) {
            rows = InterlacedOrder(f.height);
        }
        for (const int y : rows) {
            // The indexes are stored top row first, so interlacing changes only the order of
            // writing. EGifPutLine wants a writable buffer, hence the copy.
            std::vector<GifPixelType> line(
                f.indexes.begin() + static_cast<std::ptrdiff_t>(y) * f.width,
                f.indexes.begin() + static_cast<std::ptrdiff_t>(y + 1) * f.width);
            Check(EGifPutLine(gif, line.data(), f.width) == GIF_OK, "line");
        }
    }
    Check(EGifCloseFile(gif, &error) == GIF_OK, "close");
    return out;
}

std::string MakeGifPicture(int width, int height, const std::vector<Colour>& pixels,
                           bool interlaced) {
    GifFields fields;
    fields.width = width;
    fields.height = height;
    GifFrameFields frame;
    frame.width = width;
    frame.height = height;
    frame.interlaced = interlaced;
    for (const Colour c : pixels) {
        auto at = std::find(fields.globalTable.begin(), fields.globalTable.end(), c);
        if (at == fields.globalTable.end()) {
            fields.globalTable.push_back(c);
            // push_back may have moved the table, so the iterator is taken anew.
            at = fields.globalTable.end() - 1;
        }
        // Red, blue, red gives the table {red, blue} and the indexes 0, 1, 0.
        const auto index = static_cast<std::uint8_t>(at - fields.globalTable.begin());
        frame.indexes.push_back(index);
        if (c == kSeeThrough) {
            frame.transparent = index;
        }
    }
    // The see-through entry stores black, like a paint program's.
    for (Colour& c : fields.globalTable) {
        // Done only after the indexes are set: earlier, std::find would no longer match later
        // see-through pixels to their entry.
        c = c == kSeeThrough ? 0 : c;
    }
    fields.frames.push_back(frame);
    return MakeGif(fields);
}

}  // namespace pictone::test
