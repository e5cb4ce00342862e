// The program's window side (the wizard, message boxes, the audio device and MIDI ports), built as
// a module of its own that the driver loads only when a window or a dialog is needed: a batch
// conversion then never loads Qt Widgets, Qt Gui, the display libraries, PortAudio or RtMidi.
//
// The module holds the window code and reaches everything else (the engine, formats, sound, the
// message routing) in the program itself, which exports it: there is one copy of each record and
// routine in the process, whichever side calls it.
#pragma once

#include <string>

#include "app/commandlineoptions.h"
#include "app/messagerouting.h"
#include "engine/enginecontext.h"
#include "platform/messages.h"

namespace pictone {

// Changed whenever WindowModule changes, so that a module of another build is refused.
inline constexpr int kWindowModuleVersion = 2;

struct WindowModule {
    int version = kWindowModuleVersion;
    // Shows text as a modal message box, creating the GUI application object on first use.
    void (*showDialog)(MessageKind kind, const std::string& text) = nullptr;
    // Opens the wizard window and runs until it is closed; from then on messages are dialogs,
    // routed through output. Answers the exit status.
    int (*runWizard)(const AppContext& engine, RoutedOutput& output) = nullptr;
    // Closes the GUI application object, if one was made.
    void (*finish)() = nullptr;
    // Plays the loaded picture to the audio device or a MIDI port (liveplay.h).
    bool (*playLive)(const EngineContext& engine, const std::string& where) = nullptr;
};

// The name of the module's file, and of the function it exports: given the program's name (for
// the application object), it answers its WindowModule.
inline constexpr const char* kWindowModuleFile = "pictone-window.so";
inline constexpr const char* kWindowModuleEntry = "pictone_window_module";
using WindowModuleEntry = const WindowModule* (*)(char* programName);

}  // namespace pictone
