#include "app/outputkindshelp.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/outputformats.h"

namespace pictone {

namespace {

constexpr std::size_t kTextColumn = 28;  // where the option texts of the music block start
constexpr std::size_t kLineWidth = 80;

// The label a kind has in the help; none for a kind that no name is written as.
std::optional<Res> LabelOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::Midi:
            return Res::resmidikindname;
        case OutputKind::Audio:
            return Res::resihelpkindaudio;
        case OutputKind::MusicXml:
        case OutputKind::Mxl:
            return Res::resihelpkindsheetmusic;
        case OutputKind::MuseScore:
            return Res::resihelpkindscore;
        case OutputKind::Unwritable:
            break;
    }
    return std::nullopt;
}

// The columns a UTF-8 text takes on a terminal: two for the wide characters of East Asian
// scripts, one for every other character.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        columns += wide ? 2 : 1;
        i += length;
    }
    return columns;
}

// "  " + label, then the words from the text column on, wrapped within the line width.
std::string HelpLine(const std::string& label, const std::vector<std::string>& words) {
    std::string line = "  " + label;
    std::size_t column = 2 + Columns(label);
    const auto pad = [&](std::size_t to) {
        line.append(to - column, ' ');
        column = to;
    };
    pad(column + 2 <= kTextColumn ? kTextColumn : column + 2);
    bool first = true;
    for (const std::string& word : words) {
        const std::size_t width = Columns(word);
        if (!first && column + 1 + width > kLineWidth) {
            line += "\r\n";
            column = 0;
            pad(kTextColumn);
        } else if (!first) {
            line += ' ';
            ++column;
        }
        line += word;
        column += width;
        first = false;
    }
    return line;
}

}  // namespace

std::string OutputKindsHelp(const ResStrs& texts) {
    std::string help = texts[Res::resihelpoutputkinds];
    // One line a label: rows that share one (the audio encodings, the two kinds of MusicXML) are
    // one line, in the table's order.
    std::vector<std::pair<Res, std::vector<std::string>>> lines;
    for (const OutputFormat& format : OutputFormats()) {
        const std::optional<Res> label = LabelOf(format.kind);
        if (!label || format.extensions.empty()) {
            continue;
        }
        if (lines.empty() || lines.back().first != *label) {
            lines.emplace_back(*label, std::vector<std::string>{});
        }
        for (const std::string_view extension : format.extensions) {
            lines.back().second.emplace_back(extension);
        }
    }
    for (const auto& [label, extensions] : lines) {
        help += "\r\n" + HelpLine(texts[label], extensions);
    }
    // The score is what every other name gets.
    std::vector<std::string> words;
    const std::string& others = texts[Res::resihelpothernames];
    for (std::size_t at = 0; at <= others.size();) {
        const std::size_t blank = std::min(others.find(' ', at), others.size());
        if (blank > at) {
            words.push_back(others.substr(at, blank - at));
        }
        at = blank + 1;
    }
    help += "\r\n" + HelpLine(texts[Res::resihelpkindscore], words);
    return help;
}

}  // namespace pictone
