// Message output as modal message boxes with a single OK button.
#pragma once

#include <functional>

#include "platform/messages.h"

namespace pictone {

class DialogOutput : public MessageOutput {
  public:
    // ensureApplication creates the GUI application object if it does not exist yet: a batch run
    // that shows nothing never connects to the display.
    explicit DialogOutput(std::function<void()> ensureApplication)
        : ensureApplication_(std::move(ensureApplication)) {}

    void Show(MessageKind kind, const std::string& text) override;

  private:
    std::function<void()> ensureApplication_;
};

}  // namespace pictone
