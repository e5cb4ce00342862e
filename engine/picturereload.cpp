#include "engine/picturereload.h"

#include <string_view>

#include "engine/bitmaploader.h"
#include "platform/messages.h"

namespace pictone {

namespace {

// Keeps the text of the first message, for a load that must not show a box.
class FirstMessage final : public MessageOutput {
  public:
    void Show(MessageKind kind, const std::string& text) override {
        if (!first.empty()) {
            return;
        }
        // Without the "Error: " that the message routines put in front.
        constexpr std::string_view kPrefix = "Error: ";
        first = kind == MessageKind::Error && text.starts_with(kPrefix)
                    ? text.substr(kPrefix.size())
                    : text;
    }
    std::string first;
};

}  // namespace

std::unique_ptr<ConverterState> ReadPictureAgain(const EngineContext& engine, std::string& error) {
    auto fresh = std::make_unique<ConverterState>();
    fresh->Picture = std::make_unique<Bitmap>();
    fresh->TopOffset = engine.state.TopOffset;
    fresh->UseTransparentColour = engine.state.UseTransparentColour;
    FirstMessage message;
    const RunSettings quiet;
    Messages messages(message, quiet);
    const EngineContext freshEngine{*fresh, engine.texts, messages};
    if (!LoadBitmap(freshEngine, engine.state.BitmapPath)) {
        error = message.first;
        return nullptr;
    }
    return fresh;
}

void TakeReloadedPicture(ConverterState& state, ConverterState& fresh) {
    const bool hadSilent =
        state.TransparentIndex >= 0 && state.TransparentIndex < state.PaletteCount;
    const Colour silent =
        hadSilent ? state.Palette[static_cast<std::size_t>(state.TransparentIndex)] : 0;
    state.Picture = std::move(fresh.Picture);
    state.Palette = fresh.Palette;
    state.PaletteCount = fresh.PaletteCount;
    state.MaxTopOffset = fresh.MaxTopOffset;
    state.TopOffset = fresh.TopOffset;  // kept by the load when it still fits, else 0
    state.UseTransparentColour = fresh.UseTransparentColour;
    if (!hadSilent || !FindColourIndex(state, silent)) {
        state.TransparentIndex = 0;
    }
}

}  // namespace pictone
