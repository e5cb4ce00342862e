#include "engine/scoreoutput.h"

#include <sys/stat.h>

#include "platform/codepage.h"
#include "platform/textformat.h"

namespace pictone {

namespace {

// Splits line into a first piece of `first` characters and continuations of `indent` followed by
// `first - indent.size()` characters. Answers whether the line was split at all; the last piece is
// left in `rest` for the caller to place.
bool SplitLine(std::string_view line, std::size_t first, std::string_view indent, TextList& list,
               std::string_view& rest) {
    if (line.size() <= first) {
        rest = line;
        return false;
    }
    list.Append(line.substr(0, first));
    const std::size_t step = first - indent.size();
    std::size_t pos = first;
    while (line.size() - pos > step) {
        list.Append(indent, line.substr(pos, step));
        pos += step;
    }
    rest = line.substr(pos);
    return true;
}

}  // namespace

void AddWrappedLine(std::string_view line, TextList& list) {
    WrappedLineWriter writer(list);
    writer.Write(line);
    writer.Finish();
}

void WrapColourLine(std::string_view line, TextList& list) {
    constexpr std::string_view kIndent = "     ";
    std::string_view rest;
    if (!SplitLine(line, 75, kIndent, list, rest)) {
        list.Append(rest);
        return;
    }
    if (rest == "\"") {
        // The closing quote joins the last piece rather than standing alone.
        const std::size_t last = list.Count() - 1;
        list.Replace(last, std::string(list[last]) + "\"");
        return;
    }
    list.Append(kIndent, rest);
}

void WarnIfExists(const EngineContext& engine, const std::string& path) {
    struct stat info {};
    if (!path.empty() && ::stat(Utf8ToSystem(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        engine.messages.ReportWarning(FormatText(engine.texts[Res::reswfileexists], {path}));
    }
}

}  // namespace pictone
