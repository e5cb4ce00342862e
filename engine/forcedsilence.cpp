#include "engine/forcedsilence.h"

#include "engine/bitmaploader.h"
#include "engine/palettecounts.h"
#include "platform/textformat.h"

namespace pictone {

ForcedSilence ForcedSilenceOf(const ConverterState& state) {
    ForcedSilence silence;
    if (!state.Picture || !NeedsTransparentColour(state)) {
        return silence;
    }
    // The note colours skip the transparent entry; when it names none, the count of 16 leaves
    // the last one out.
    const bool named = state.TransparentIndex >= 0 && state.TransparentIndex < kPaletteCapacity;
    silence.index = named ? state.TransparentIndex : kPaletteCapacity - 1;
    silence.colour = state.Palette[static_cast<std::size_t>(silence.index)];
    silence.pixels = PalettePixelCounts(
        *state.Picture, state.Palette, state.PaletteCount)[static_cast<std::size_t>(silence.index)];
    silence.total = static_cast<std::int64_t>(state.Picture->Width()) * state.Picture->Height();
    return silence;
}

std::string ColourHexText(Colour colour) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 0; shift <= 16; shift += 8) {  // red, green, blue
        const unsigned byte = (colour >> shift) & 255;
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

void ReportForcedSilence(const EngineContext& engine) {
    // Counting the pixels is a pass over the picture: not for a warning nobody sees.
    if (!engine.messages.ShowsNotices()) {
        return;
    }
    const ForcedSilence silence = ForcedSilenceOf(engine.state);
    if (silence.index < 0) {
        return;
    }
    engine.messages.ReportNotice(
        FormatText(engine.texts[Res::reswseventeenthcolorsilent],
                   {ColourHexText(silence.colour), std::to_string(silence.pixels),
                    std::to_string(silence.total)}));
}

}  // namespace pictone
