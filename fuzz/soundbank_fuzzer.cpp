// Fuzz target: arbitrary bytes as a SoundFont sound bank (.sf2), read as -b and the wizard's list
// of banks read one: its preset and instrument tables, for the keys each program sounds. A bank
// that passes the reader's checks must then load and sound in FluidSynth without a single
// message from FluidSynth or from the libraries it loads (GLib, libinstpatch): a message there
// means the checks let through a bank that FluidSynth finds broken.
#include <fluidsynth.h>
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_engine.h"
#include "sound/soundbank.h"

namespace {

[[noreturn]] void Fail(const char* from, const char* message) {
    std::fprintf(stderr, "a bank that passed the checks got a message from %s: %s\n", from,
                 message != nullptr ? message : "");
    __builtin_trap();
}

// Every FluidSynth message but its debugging and information lines.
void OnFluidMessage(int level, const char* message, void* /*data*/) {
    if (level == FLUID_PANIC || level == FLUID_ERR || level == FLUID_WARN) {
        Fail("FluidSynth", message);
    }
}

void OnGlibMessage(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* message,
                   gpointer /*data*/) {
    Fail("GLib", message);
}

GLogWriterOutput OnGlibStructuredMessage(GLogLevelFlags /*level*/, const GLogField* /*fields*/,
                                         gsize /*count*/, gpointer /*data*/) {
    Fail("GLib (structured)", nullptr);
}

// One synthesiser for the whole run; each bank is loaded, played and unloaded again.
fluid_synth_t* Synth() {
    static fluid_synth_t* const synth = [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, OnFluidMessage, nullptr);
        }
        g_log_set_default_handler(OnGlibMessage, nullptr);
        g_log_set_writer_func(OnGlibStructuredMessage, nullptr, nullptr);
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        return new_fluid_synth(settings);
    }();
    return synth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pictone;
    static const std::string path = fuzz::ScratchFolder() + "bank.sf2";
    fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    SoundBankKeys keys;
    std::string reason;
    if (ReadSoundBank(path, keys, reason) != SoundBankProblem::None) {
        return 0;
    }
    if (keys.presets < 0 || keys.presets > 128) {
        __builtin_trap();
    }
    fluid_synth_t* synth = Synth();
    const int id = fluid_synth_sfload(synth, path.c_str(), 0);
    if (id == FLUID_FAILED) {
        Fail("FluidSynth", "the bank did not load");
    }
    // The lowest key of the first program that sounds one, struck and rendered for a moment.
    for (int program = 0; program < 128; ++program) {
        const KeySet& sounds = keys.program[static_cast<std::size_t>(program)];
        int key = 0;
        while (key < 128 && !sounds.Has(key)) {
            ++key;
        }
        if (key == 128) {
            continue;
        }
        fluid_synth_program_select(synth, 0, id, 0, program);
        fluid_synth_noteon(synth, 0, key, kNoteVelocity);
        float left[256], right[256];
        fluid_synth_write_float(synth, 256, left, 0, 1, right, 0, 1);
        fluid_synth_noteoff(synth, 0, key);
        fluid_synth_system_reset(synth);
        break;
    }
    fluid_synth_sfunload(synth, id, 0);
    return 0;
}
