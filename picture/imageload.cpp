// Loading a picture file into a Bitmap. The format is chosen by the file's content, from an
// explicit list: BMP (our own decoder) and PNG (through QImageReader). Anything else fails.
#include <new>

#include "picture/bitmap.h"
#include "picture/bmpdecoder.h"
#include "picture/pngdecoder.h"
#include "platform/filebytes.h"

namespace pictone {

bool Bitmap::LoadFromFile(const std::string& path) {
    Clear();
    try {
        FileBytes file;
        if (!ReadRegularFile(path, file)) {
            return false;
        }
        const std::span<const std::uint8_t> bytes = file.Bytes();
        bool loaded = false;
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            loaded = DecodeBmp(bytes, *this);
        } else if (HasPngSignature(bytes)) {
            loaded = DecodePng(bytes, *this);
        }
        if (!loaded) {
            Clear();
        }
        return loaded;
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
}

}  // namespace pictone
