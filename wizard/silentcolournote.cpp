/*
 * Builds the translated note naming one palette colour, its pixel count and the picture's total
 * pixels, or gives an empty string when the checks at the top fail.
 */
#include "wizard/silentcolournote.h"

#include "engine/bitmaploader.h"
#include "platform/textformat.h"
#include "wizard/voicedialog.h"

namespace pictone {

QString SilentColourNote(const ConverterState& state, const ResStrs& texts, int silent,
                         std::int64_t pixels) {
    if (!state.Picture || !NeedsTransparentColour(state) || silent < 0 ||
        silent >= kPaletteCapacity) {
        return {};
    }
    // The cast comes before the multiplication, so the area is computed in 64 bits.
    const std::int64_t total =
        static_cast<std::int64_t>(state.Picture->Width()) * state.Picture->Height();
    const std::string colour =
        ColourText(state.Palette[static_cast<std::size_t>(silent)]).toStdString();
    return QString::fromStdString(
        FormatText(texts[Res::ressilentcolornotelabelcaption],
                   {colour, std::to_string(pixels), std::to_string(total)}));
}

}  // namespace pictone
