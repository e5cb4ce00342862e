// Where messages go. A run started in a terminal answers in that terminal: help, version and
// every message of a batch run are written to the console even when a display is there, so that
// a command typed or scripted in a desktop terminal never waits on a dialog. Dialogs are used by
// the wizard window, and by runs started without a terminal (from a launcher or a file manager),
// whose console nobody reads.
#pragma once

#include "platform/messages.h"

namespace pictone {

// Whether messages before the wizard opens are written to the console: always without a display,
// and with one whenever standard error is a terminal.
bool StartsOnConsole(bool display, bool stderrIsTerminal);

// Whether standard error is a terminal.
bool StderrIsTerminal();

// Forwards every message to the output it is routed to; the driver routes it to the dialogs once
// the wizard window opens.
class RoutedOutput : public MessageOutput {
  public:
    explicit RoutedOutput(MessageOutput& target) : target_(&target) {}

    void RouteTo(MessageOutput& target) { target_ = &target; }
    void Show(MessageKind kind, const std::string& text) override { target_->Show(kind, text); }

  private:
    MessageOutput* target_;
};

}  // namespace pictone
