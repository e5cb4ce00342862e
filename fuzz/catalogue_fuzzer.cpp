// Fuzz target: arbitrary bytes as a gettext catalogue, read and applied to the resource strings,
// and every translated text then used as a message pattern.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pofile.h"
#include "platform/textformat.h"
#include "res/resstrs.h"
#include "res/translations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pictone;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Catalogue catalogue = ParseCatalogue(text);
    ResStrs texts;
    ApplyCatalogue(texts, catalogue);
    for (std::size_t i = 0; i < kResourceStringCount; ++i) {
        (void)FormatText(texts[static_cast<Res>(i)], {"a", "bc"});
    }
    // Every lookup of a parsed entry must work for any key, the empty one included.
    (void)catalogue.FindByIdentifier(text.substr(0, 40));
    (void)catalogue.FindByOriginal(text.substr(0, 40));
    return 0;
}
