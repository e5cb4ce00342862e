// Reading the command line into the option record.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/commandlineoptions.h"
#include "platform/getopt.h"

namespace pictone {

// The option letters (':' after a letter that takes an argument) and the long option names.
// -H, -i, -k and -b shape only MIDI and audio files (-b only audio); -M chooses the top offset for
// every output; -C and -r choose the columns MIDI, audio and MusicXML files play and how often; -P
// plays the music instead of writing a file. The names after the first fourteen leave every
// abbreviation of the names before them selecting what it selected before.
inline constexpr std::string_view kShortOptions = "c:hl:o:O:p:stTvVwWx:Hi:k:b:MC:r:P:";
inline constexpr std::array<LongOption, 22> kLongOptions = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
    {"hold", false, 'H'},
    {"voices", true, 'i'},
    {"scale", true, 'k'},
    {"sf2-sounds", true, 'b'},
    {"near-c4", false, 'M'},
    {"cols", true, 'C'},
    {"reprise", true, 'r'},
    {"live", true, 'P'},
}};

// args are the process's arguments as given (system code page), args[0] the program name. Fills
// options: one flag per option, the raw argument texts (the last occurrence wins), the first file
// argument and the summary flags. Checks nothing beyond the option syntax and prints nothing.
void ParseCommandLine(std::vector<std::string> args, CommandLineOptions& options);

}  // namespace pictone
