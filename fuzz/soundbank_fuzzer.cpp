// Fuzz target: arbitrary bytes as a SoundFont sound bank (.sf2), read as -b and the wizard's list
// of banks read one: its preset and instrument tables, for the keys each program sounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_engine.h"
#include "sound/soundbank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pictone;
    static const std::string path = fuzz::ScratchFolder() + "bank.sf2";
    fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    SoundBankKeys keys;
    std::string reason;
    if (ReadSoundBank(path, keys, reason) == SoundBankProblem::None &&
        (keys.presets < 0 || keys.presets > 128)) {
        __builtin_trap();
    }
    return 0;
}
