/*
 * Prefixes each text by severity, drops what the run settings silence and hands the rest to the
 * installed output, whose console form ends the file.
 */
#include "messages.h"

#include <cstdio>

namespace pictone {

void Messages::ReportError(std::string_view text) {
    output_.Show(MessageKind::Error, "Error: " + std::string(text));
}

void Messages::ReportWarning(std::string_view text) {
    if (!settings_.Verbose) {
        return;
    }
    output_.Show(MessageKind::Warning, "Warning: " + std::string(text));
}

void Messages::ReportNotice(std::string_view text) {
    if (!ShowsNotices()) {
        return;
    }
    output_.Show(MessageKind::Warning, "Warning: " + std::string(text));
}

void Messages::ReportInfo(std::string_view text) {
    output_.Show(MessageKind::Information, std::string(text));
}

void ConsoleOutput::Show(MessageKind kind, const std::string& text) {
    if (kind != MessageKind::Information) {
        const std::string line = text + '\n';
        // Written by length, so a percent sign or zero byte passes through unchanged.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    std::string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF goes: "a\r\nb\r" becomes "a\nb\r", and the bounds test
        // keeps a final CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        lines += text[i];
    }
    lines += '\n';
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    // Redirected standard output is buffered; flushing keeps its order with standard error.
    std::fflush(stdout);
}

}  // namespace pictone
