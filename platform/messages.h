// The three message routines every part of the program reports through, and the output they write
// to. The driver installs one output: modal dialogs when a display is available, the console when
// none is; tests install a recorder.
#pragma once

#include <string>
#include <string_view>

namespace pictone {

enum class MessageKind { Error, Warning, Information };

class MessageOutput {
  public:
    virtual ~MessageOutput() = default;
    // Shows one finished text (prefix included) and returns when the user has seen it.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
};

// Process-wide run settings, false at start-up and set once by option validation.
struct RunSettings {
    bool Verbose = false;     // warnings are shown only when true
    bool WizardMode = false;  // the wizard window is used instead of a batch conversion
    // Warnings that concern what the user hears are shown also without Verbose: set by the driver
    // when standard error is a terminal.
    bool TerminalWarnings = false;
};

class Messages {
  public:
    Messages(MessageOutput& output, const RunSettings& settings)
        : output_(output), settings_(settings) {}

    // "Error: " + text.
    void ReportError(std::string_view text);
    // "Warning: " + text, only when Verbose is set; otherwise nothing at all.
    void ReportWarning(std::string_view text);
    // "Warning: " + text, when Verbose or TerminalWarnings is set: a warning that a user at a
    // terminal should see even without asking for warnings.
    void ReportNotice(std::string_view text);
    // Whether ReportNotice shows anything: a caller can skip the work of a notice nobody sees.
    bool ShowsNotices() const { return settings_.Verbose || settings_.TerminalWarnings; }
    // The text unchanged.
    void ReportInfo(std::string_view text);

  private:
    MessageOutput& output_;
    const RunSettings& settings_;
};

// Writes messages to the console: errors and warnings to standard error, information (with every
// CR LF turned into LF) to standard output, each followed by a newline.
class ConsoleOutput : public MessageOutput {
  public:
    void Show(MessageKind kind, const std::string& text) override;
};

}  // namespace pictone
