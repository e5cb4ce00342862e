// A message output that records what would have been shown, for exact comparisons in tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"

namespace pictone::test {

class RecordingOutput : public MessageOutput {
  public:
    void Show(MessageKind kind, const std::string& text) override {
        shown.emplace_back(kind, text);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& entry : shown) {
            texts.push_back(entry.second);
        }
        return texts;
    }
    std::vector<std::pair<MessageKind, std::string>> shown;
};

}  // namespace pictone::test
