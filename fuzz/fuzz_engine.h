// What the fuzz targets share: one conversion set up as the driver sets it up, with every
// message thrown away, and a private scratch folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/commandlineoptions.h"
#include "engine/enginecontext.h"

namespace pictone::fuzz {

class NullOutput : public MessageOutput {
  public:
    void Show(MessageKind /*kind*/, const std::string& text) override { last = text; }
    std::string last;
};

// A fresh option record, state and message routine for one input.
struct Conversion {
    Conversion() { InitProgramState(options, settings, state); }
    ~Conversion() { ReleaseProgramState(options, state); }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    NullOutput output;
    Messages messages{output, settings};
    AppContext engine{state, options, texts, messages};
};

// A folder of our own under TMPDIR (or /tmp), made once per process and ending in '/'.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pictone-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}

// Replaces the file at path with bytes.
inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr ||
        (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
}

}  // namespace pictone::fuzz
