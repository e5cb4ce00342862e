#include "app/windowloader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/programdir.h"

namespace pictone {

namespace {

// Where the module lies relative to the program's folder once installed (set by the build).
#ifndef PICTONE_WINDOW_MODULE_DIR
#define PICTONE_WINDOW_MODULE_DIR "../libexec/pictone"
#endif

// Opens the module at path; null with why in error when it cannot be opened.
void* Open(const std::string& path, std::string& error) {
    // RTLD_NOW: a module that cannot bind every symbol is refused here, not in the middle of a run.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : path;
    }
    return handle;
}

}  // namespace

WindowSide::~WindowSide() {
    // The module stays loaded: Qt's libraries are not made to be unloaded.
    if (module_ != nullptr) {
        module_->finish();
    }
}

const WindowModule* WindowSide::Get(std::string& error) {
    if (!tried_) {
        tried_ = true;
        // Only the program's own folder is searched, never a path from the environment: beside
        // the program in the build tree, else in the installed tree.
        const std::string folder = ProgramDirectory();
        std::string path = folder + kWindowModuleFile;
        if (::access(path.c_str(), F_OK) != 0) {
            path = folder + PICTONE_WINDOW_MODULE_DIR + "/" + kWindowModuleFile;
        }
        void* handle = folder.empty() ? nullptr : Open(path, error_);
        auto entry = handle != nullptr
                         ? reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry))
                         : nullptr;
        const WindowModule* module = entry != nullptr ? entry(programName_) : nullptr;
        if (module != nullptr && module->version == kWindowModuleVersion) {
            module_ = module;
        } else if (folder.empty()) {
            error_ = "/proc/self/exe cannot be read";
        } else if (handle != nullptr) {
            error_ = path + ": not a window module of this program";
        }
    }
    error = error_;
    return module_;
}

void LateDialogOutput::Show(MessageKind kind, const std::string& text) {
    std::string error;
    if (const WindowModule* module = window_.Get(error)) {
        module->showDialog(kind, text);
    } else {
        fallback_.Show(kind, text);
    }
}

}  // namespace pictone
