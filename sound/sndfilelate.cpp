// The libsndfile functions the audio encoders call, loaded from the library only when a FLAC, Ogg
// Vorbis, Opus or MP3 file is first written: the score, MIDI, MusicXML, WAV and AIFF never map
// libsndfile and the codec libraries it pulls in (FLAC, Vorbis, Opus, mpg123, LAME).
//
// Each function here has the signature the library's header declares (the compiler checks it
// against the declaration) and calls the library's own function, looked up once. When the library
// cannot be loaded, opening a file fails and the error text says why.
//
// A function of libsndfile that the sound code starts to call must be added here, or the program
// does not link.
#include <dlfcn.h>
#include <sndfile.h>

namespace {

constexpr const char* kLibrary = "libsndfile.so.1";
constexpr const char* kNotLoaded = "libsndfile.so.1 cannot be loaded";

void* Library() {
    // Loaded once, by the first thread that asks, and never unloaded.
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
#define PICTONE_SNDFILE_FUNCTION(name) static const auto function = Find<decltype(&name)>(#name)

extern "C" {

SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* sfvirtual, int mode, SF_INFO* sfinfo, void* user_data) {
    PICTONE_SNDFILE_FUNCTION(sf_open_virtual);
    return function != nullptr ? function(sfvirtual, mode, sfinfo, user_data) : nullptr;
}

const char* sf_strerror(SNDFILE* sndfile) {
    PICTONE_SNDFILE_FUNCTION(sf_strerror);
    return function != nullptr ? function(sndfile) : kNotLoaded;
}

const char* sf_error_number(int errnum) {
    PICTONE_SNDFILE_FUNCTION(sf_error_number);
    return function != nullptr ? function(errnum) : kNotLoaded;
}

sf_count_t sf_write_short(SNDFILE* sndfile, const short* ptr, sf_count_t items) {
    PICTONE_SNDFILE_FUNCTION(sf_write_short);
    return function != nullptr ? function(sndfile, ptr, items) : 0;
}

int sf_close(SNDFILE* sndfile) {
    PICTONE_SNDFILE_FUNCTION(sf_close);
    return function != nullptr ? function(sndfile) : SF_ERR_UNRECOGNISED_FORMAT;
}

}  // extern "C"
