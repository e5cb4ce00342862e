// The directory that holds the running executable.
#pragma once

#include <string>

namespace pictone {

// Absolute, ending in '/'. Empty when it cannot be found.
std::string ProgramDirectory();

}  // namespace pictone
