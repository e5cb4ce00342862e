// Loads the window module (windowmodule.h) when the first window or dialog is asked for: from the
// program's own folder in the build tree, else from its place in the installed tree.
#pragma once

#include <string>

#include "app/windowmodule.h"
#include "platform/messages.h"

namespace pictone {

// The loaded module, for as long as the run lasts.
class WindowSide {
  public:
    explicit WindowSide(char* programName) : programName_(programName) {}
    ~WindowSide();
    WindowSide(const WindowSide&) = delete;
    WindowSide& operator=(const WindowSide&) = delete;

    // The module, loaded on the first call; null when it cannot be loaded, with why in error.
    const WindowModule* Get(std::string& error);

  private:
    char* programName_;
    bool tried_ = false;
    const WindowModule* module_ = nullptr;
    std::string error_;
};

// Message boxes shown by the window module; when it cannot be loaded, the messages go to
// fallback instead (the console), so that none is lost.
class LateDialogOutput : public MessageOutput {
  public:
    LateDialogOutput(WindowSide& window, MessageOutput& fallback)
        : window_(window), fallback_(fallback) {}

    void Show(MessageKind kind, const std::string& text) override;

  private:
    WindowSide& window_;
    MessageOutput& fallback_;
};

}  // namespace pictone
