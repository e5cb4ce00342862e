/*
 * Turns the wizard's state back into batch arguments, and quotes words so that a POSIX shell reads
 * them back unchanged. Settings are compared with fixed defaults and written only where they
 * differ; the output and picture paths always follow, in that order.
 */
#include "app/commandlinetext.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/playspanoptions.h"
#include "music/scale.h"
#include "music/tracks.h"

namespace pictone {

namespace {

// A path that means the same from any working directory.
std::string AbsolutePath(const std::string& path) {
    // An empty path stays empty.
    if (path.empty() || path.front() == '/') {
        return path;
    }
    // With an error code a failed lookup does not throw; the path is then returned as given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// "FF8000" for red 255, green 128, blue 0: the form -c reads.
std::string ColourOption(Colour colour) {
    // Red is the low byte: 0x0080FF gives FF, 80, 00. Six digits and the terminator fit in the
    // eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

}  // namespace

std::vector<std::string> EquivalentArguments(const ConverterState& state) {
    std::vector<std::string> args;
    if (state.UseTransparentColour) {
        args.emplace_back("-T");
        // The colour by its value: -T alone would take the top-left pixel's.
        if (state.TransparentIndex >= 0 && state.TransparentIndex < state.PaletteCount &&
            state.TransparentIndex < kPaletteCapacity) {
            args.emplace_back("-c");
            args.push_back(
                ColourOption(state.Palette[static_cast<std::size_t>(state.TransparentIndex)]));
        }
    }
    // The values tested from here on must equal a batch run's defaults, or leaving an option out
    // would change the result.
    if (state.TopOffset != 0) {
        args.emplace_back("-O");
        args.push_back(std::to_string(state.TopOffset));
    }
    if (state.NoteType != 1) {
        args.emplace_back("-x");
        args.push_back(std::to_string(state.NoteType));
    }
    if (state.NoteLength != "32") {
        args.emplace_back("-l");
        args.push_back(state.NoteLength);
    }
    if (state.Tempo != 125) {
        args.emplace_back("-p");
        args.push_back(std::to_string(state.Tempo));
    }
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    // Scale and tonic share one option, so either being nonzero writes both.
    if (scale.scale != 0 || scale.tonic != 0) {
        args.emplace_back("-k");
        args.push_back(ScaleName(scale));
    }
    const std::string voices = VoicesText(state.Music.tracks);
    if (!voices.empty()) {
        args.emplace_back("-i");
        args.push_back(voices);
    }
    // Must come before "--", after which words are no longer read as options.
    AddPlaySpanArguments(state, args);
    args.emplace_back("-o");
    args.push_back(AbsolutePath(state.OutputPath));
    // Whatever the picture's name starts with, it is the file argument.
    args.emplace_back("--");
    args.push_back(AbsolutePath(state.BitmapPath));
    return args;
}

std::string ShellQuote(std::string_view word) {
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
    // An empty word needs the quotes, or the shell would drop it.
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string ShellCommand(std::string_view program, const std::vector<std::string>& args) {
    // The program's path is quoted too, as it may hold blanks.
    std::string command = ShellQuote(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += ShellQuote(arg);
    }
    return command;
}

}  // namespace pictone
