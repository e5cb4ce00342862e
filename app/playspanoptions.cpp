/*
 * Turns a typed column range and repeat count into a PlaySpan, and a PlaySpan back into arguments.
 * Ranges and repeats share one strict digit reader, and the range parser reports nothing itself,
 * so its caller words the error. The upper bound on columns comes from state.Picture, so it
 * applies only once a picture is loaded.
 */
#include "app/playspanoptions.h"

#include "formats/outputformats.h"
#include "platform/textformat.h"

namespace pictone {

namespace {

// Decimal digits, at most seven (wider than any picture); false for anything else.
bool ReadColumnNumber(std::string_view text, int& value) {
    // Seven digits keep the value at 9,999,999 or less, so neither the loop below nor adding or
    // subtracting two such numbers overflows an int.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool ParseColumnRange(std::string_view text, int& first, int& count) {
    // Cuts at the first separator; in "3-5-7" the tail "5-7" then fails the digit test.
    const std::size_t cut = text.find_first_of("-+");
    if (cut == std::string_view::npos) {
        return false;
    }
    int second = 0;
    if (!ReadColumnNumber(text.substr(0, cut), first) ||
        !ReadColumnNumber(text.substr(cut + 1), second)) {
        return false;
    }
    if (text[cut] == '+') {
        count = second;
        return count >= 1;
    }
    // Both ends are included: "4-7" gives 7 - 4 + 1 = 4 columns, "4-4" gives 1.
    count = second - first + 1;
    return second >= first;
}

bool ParsePlaySpanOptions(const CommandLineOptions& options, const EngineContext& engine,
                          PlaySpan& span) {
    const ConverterState& state = engine.state;
    if (options.HasColumnsOption) {
        int first = 0;
        int count = 0;
        if (!ParseColumnRange(options.ColumnsArg, first, count)) {
            engine.messages.ReportError(FormatText(engine.texts[Res::reseinvalidoptionvalue],
                                                   {"--cols", options.ColumnsArg}));
            return false;
        }
        const int width = state.Picture ? state.Picture->Width() : 0;
        // The sum is one past the last column, so it may equal the width: with 100 columns "90+10"
        // passes, while "90+11" is refused and the message names 99 as the last column.
        if (!state.BitmapPath.empty() && width > 0 &&
            static_cast<std::int64_t>(first) + count > width) {
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resecolumnsoutside],
                           {options.ColumnsArg, std::to_string(width - 1)}));
            return false;
        }
        span.first = first;
        span.count = count;
    }
    if (options.HasRepeatsOption) {
        int repeats = 0;
        if (!ReadColumnNumber(options.RepeatsArg, repeats) || repeats < 1 ||
            repeats > kMaxPlayRepeats) {
            engine.messages.ReportError(
                FormatText(engine.texts[Res::reseinvalidrepeats], {options.RepeatsArg}));
            return false;
        }
        span.repeats = repeats;
    }
    return true;
}

void NoticeScoreIsWhole(const CommandLineOptions& options, const EngineContext& engine) {
    if ((options.HasColumnsOption || options.HasRepeatsOption) &&
        OutputFormatOf(engine.state.OutputPath).kind == OutputKind::MuseScore) {
        engine.messages.ReportNotice(engine.texts[Res::reswplayspanscoreonly]);
    }
}

void AddPlaySpanArguments(const ConverterState& state, std::vector<std::string>& args) {
    const int width = state.Picture ? state.Picture->Width() : 0;
    if (width <= 0 || state.Span.Whole(width)) {
        return;
    }
    const PlaySpan span = ClampedSpan(state.Span, width);
    // Tested apart from the repeats, since a whole picture played three times needs only "-r 3".
    if (span.first != 0 || span.count != width) {
        args.emplace_back("-C");
        // Back to an inclusive end: first 4 and count 4 give "4-7", which ParseColumnRange reads
        // as the same span.
        args.push_back(std::to_string(span.first) + "-" +
                       std::to_string(span.first + span.count - 1));
    }
    if (span.repeats != 1) {
        args.emplace_back("-r");
        args.push_back(std::to_string(span.repeats));
    }
}

}  // namespace pictone
