// The FluidSynth functions the sound bank code calls, loaded from the library only when a bank is
// first used: a conversion without a bank never maps FluidSynth and the libraries it pulls in
// (GLib's object system, libinstpatch, PulseAudio, SDL, readline, ...), which took about as long
// to load as the rest of the program.
//
// Each function here has the signature the library's header declares (the compiler checks it
// against the declaration) and calls the library's own function, looked up once. When the library
// cannot be loaded, a function answers what the library answers for a failure (a null object,
// FLUID_FAILED), so the callers report a bank that cannot be used as they do for a bad bank.
//
// A function of FluidSynth that the sound code starts to call must be added here, or the program
// does not link.
#include <dlfcn.h>
#include <fluidsynth.h>

namespace {

// FluidSynth 2 is the library whose shared object version is 3.
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2);
constexpr const char* kLibrary = "libfluidsynth.so.3";

void* Library() {
    // Loaded once, by the first thread that asks; never unloaded, since synthesisers may live
    // until the process ends.
    static void* const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class Function>
Function Find(const char* name) {
    void* const library = Library();
    return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace

// The library's function of the same name, looked up on the first call.
#define PICTONE_FLUID_FUNCTION(name) static const auto function = Find<decltype(&name)>(#name)

extern "C" {

fluid_settings_t* new_fluid_settings(void) {
    PICTONE_FLUID_FUNCTION(new_fluid_settings);
    return function != nullptr ? function() : nullptr;
}

void delete_fluid_settings(fluid_settings_t* settings) {
    PICTONE_FLUID_FUNCTION(delete_fluid_settings);
    if (function != nullptr) {
        function(settings);
    }
}

int fluid_settings_setint(fluid_settings_t* settings, const char* name, int value) {
    PICTONE_FLUID_FUNCTION(fluid_settings_setint);
    return function != nullptr ? function(settings, name, value) : FLUID_FAILED;
}

int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double value) {
    PICTONE_FLUID_FUNCTION(fluid_settings_setnum);
    return function != nullptr ? function(settings, name, value) : FLUID_FAILED;
}

fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t fun, void* data) {
    PICTONE_FLUID_FUNCTION(fluid_set_log_function);
    return function != nullptr ? function(level, fun, data) : nullptr;
}

fluid_synth_t* new_fluid_synth(fluid_settings_t* settings) {
    PICTONE_FLUID_FUNCTION(new_fluid_synth);
    return function != nullptr ? function(settings) : nullptr;
}

void delete_fluid_synth(fluid_synth_t* synth) {
    PICTONE_FLUID_FUNCTION(delete_fluid_synth);
    if (function != nullptr) {
        function(synth);
    }
}

int fluid_synth_sfload(fluid_synth_t* synth, const char* filename, int reset_presets) {
    PICTONE_FLUID_FUNCTION(fluid_synth_sfload);
    return function != nullptr ? function(synth, filename, reset_presets) : FLUID_FAILED;
}

int fluid_synth_noteon(fluid_synth_t* synth, int chan, int key, int vel) {
    PICTONE_FLUID_FUNCTION(fluid_synth_noteon);
    return function != nullptr ? function(synth, chan, key, vel) : FLUID_FAILED;
}

int fluid_synth_noteoff(fluid_synth_t* synth, int chan, int key) {
    PICTONE_FLUID_FUNCTION(fluid_synth_noteoff);
    return function != nullptr ? function(synth, chan, key) : FLUID_FAILED;
}

int fluid_synth_cc(fluid_synth_t* synth, int chan, int ctrl, int val) {
    PICTONE_FLUID_FUNCTION(fluid_synth_cc);
    return function != nullptr ? function(synth, chan, ctrl, val) : FLUID_FAILED;
}

int fluid_synth_program_change(fluid_synth_t* synth, int chan, int program) {
    PICTONE_FLUID_FUNCTION(fluid_synth_program_change);
    return function != nullptr ? function(synth, chan, program) : FLUID_FAILED;
}

int fluid_synth_all_sounds_off(fluid_synth_t* synth, int chan) {
    PICTONE_FLUID_FUNCTION(fluid_synth_all_sounds_off);
    return function != nullptr ? function(synth, chan) : FLUID_FAILED;
}

int fluid_synth_get_active_voice_count(fluid_synth_t* synth) {
    PICTONE_FLUID_FUNCTION(fluid_synth_get_active_voice_count);
    return function != nullptr ? function(synth) : FLUID_FAILED;
}

int fluid_synth_write_float(fluid_synth_t* synth, int len, void* lout, int loff, int lincr,
                            void* rout, int roff, int rincr) {
    PICTONE_FLUID_FUNCTION(fluid_synth_write_float);
    return function != nullptr ? function(synth, len, lout, loff, lincr, rout, roff, rincr)
                               : FLUID_FAILED;
}

void fluid_synth_add_sfloader(fluid_synth_t* synth, fluid_sfloader_t* loader) {
    PICTONE_FLUID_FUNCTION(fluid_synth_add_sfloader);
    if (function != nullptr) {
        function(synth, loader);
    }
}

fluid_sfloader_t* new_fluid_defsfloader(fluid_settings_t* settings) {
    PICTONE_FLUID_FUNCTION(new_fluid_defsfloader);
    return function != nullptr ? function(settings) : nullptr;
}

void delete_fluid_sfloader(fluid_sfloader_t* loader) {
    PICTONE_FLUID_FUNCTION(delete_fluid_sfloader);
    if (function != nullptr) {
        function(loader);
    }
}

int fluid_sfloader_set_callbacks(fluid_sfloader_t* loader, fluid_sfloader_callback_open_t open,
                                 fluid_sfloader_callback_read_t read,
                                 fluid_sfloader_callback_seek_t seek,
                                 fluid_sfloader_callback_tell_t tell,
                                 fluid_sfloader_callback_close_t close) {
    PICTONE_FLUID_FUNCTION(fluid_sfloader_set_callbacks);
    return function != nullptr ? function(loader, open, read, seek, tell, close) : FLUID_FAILED;
}

}  // extern "C"
