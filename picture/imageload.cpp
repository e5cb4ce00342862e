/*
 * Picks a decoder by a file's first bytes and turns running out of memory into an ordinary
 * refusal. Loading from a path opens the file, sets up the options and hands over to the in-memory
 * route, which leaves the bitmap empty unless the picture was loaded.
 */
#include "picture/imageload.h"

#include <new>

#include "picture/bmpdecoder.h"
#include "picture/gifdecoder.h"
#include "picture/pngdecoder.h"
#include "platform/filebytes.h"

namespace pictone {

LoadOutcome DecodePicture(std::span<const std::uint8_t> bytes, int maxRows, Bitmap& bitmap,
                          const DecodeOptions& options) {
    bitmap.Clear();
    LoadOutcome outcome = LoadOutcome::kUnreadable;
    try {
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            outcome = DecodeBmp(bytes, maxRows, bitmap, options);
        } else if (HasPngSignature(bytes)) {
            outcome = DecodePng(bytes, maxRows, bitmap, options);
        } else if (HasGifSignature(bytes)) {
            outcome = DecodeGif(bytes, maxRows, bitmap, options);
        }
    } catch (const std::bad_alloc&) {
        // The exception may have come halfway through a decoder, so the clearing below also drops
        // a partly built picture.
        outcome = LoadOutcome::kUnreadable;
    }
    if (outcome != LoadOutcome::kLoaded) {
        bitmap.Clear();
    }
    return outcome;
}

LoadOutcome LoadPicture(const std::string& path, int maxRows, Bitmap& bitmap, int maxColours,
                        ColourRefusal* refusal) {
    bitmap.Clear();
    try {
        FileBytes file;
        if (!ReadRegularFile(path, file)) {
            return LoadOutcome::kUnreadable;
        }
        // A mapped file's pixel rows are read in pieces, so that the whole file is never
        // resident at once beside the picture.
        DecodeOptions options;
        options.maxColours = maxColours;
        options.refusal = refusal;
        if (file.IsMapped()) {
            // The lambda holds file by reference, which works because file outlives options and
            // the decoding call.
            options.readAt = [&file](std::size_t offset, std::span<std::uint8_t> into) {
                return file.ReadAt(offset, into);
            };
        }
        // An unmapped file leaves readAt empty, so decoders have only these bytes to read.
        return DecodePicture(file.Bytes(), maxRows, bitmap, options);
    } catch (const std::bad_alloc&) {
        bitmap.Clear();
        return LoadOutcome::kUnreadable;
    }
}

}  // namespace pictone
