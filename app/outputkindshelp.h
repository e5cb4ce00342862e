// The help's lines on what the -o name writes, made from the table of output kinds, so that the
// help names every kind and every ending the program knows.
#pragma once

#include <string>

#include "res/resstrs.h"

namespace pictone {

// A heading, then one line for each kind that a name chooses, with its label and the endings that
// choose it (aligned with the option texts of the music block, wrapped within 80 columns), then the
// score's line for every other name. Lines are separated by CR LF, with none after the last.
std::string OutputKindsHelp(const ResStrs& texts);

}  // namespace pictone
