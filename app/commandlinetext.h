// The command line that makes the same file as the wizard's settings: the batch options for the
// picture, its silent colour, offset, note settings, scale and key, the sound of each track, and
// the output file; and the same words quoted for a POSIX shell, ready to paste into a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/converterstate.h"

namespace pictone {

// The arguments (without the program's name) with which a batch run writes what Finish writes
// for state: the picture and the output as absolute paths, values left at their defaults left
// out. The tracks' sounds are read from state.Music, as the track letters of the state's
// current silent colour number them.
std::vector<std::string> EquivalentArguments(const ConverterState& state);

// word as one word for a POSIX shell: as it stands when it holds only characters that no shell
// treats specially, otherwise in single quotes (a quote inside as '\'').
std::string ShellQuote(std::string_view word);

// program and args, each quoted, separated by blanks.
std::string ShellCommand(std::string_view program, const std::vector<std::string>& args);

}  // namespace pictone
