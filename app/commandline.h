// Reading the command line into the option record.
#pragma once

#include <string>
#include <vector>

#include "engine/converterstate.h"

namespace pictone {

// args are the process's arguments as given (system code page), args[0] the program name. Fills
// options: one flag per option, the raw argument texts (the last occurrence wins), the first file
// argument and the summary flags. Checks nothing beyond the option syntax and prints nothing.
void ParseCommandLine(std::vector<std::string> args, CommandLineOptions& options);

}  // namespace pictone
