// The program's main sequence: translations, command line, validation, then the wizard or a batch
// conversion.
#pragma once

namespace pictone {

// Runs the program with the process's arguments and answers the exit status: 0 when the run did
// what was asked, 1 when it stopped on an error.
int RunPictone(int argc, char** argv);

}  // namespace pictone
