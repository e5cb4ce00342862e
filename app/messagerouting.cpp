/*
 * Decides from the display and standard error alone; redirected errors count as no terminal.
 */
#include "app/messagerouting.h"

#include <unistd.h>

namespace pictone {

bool StartsOnConsole(bool display, bool stderrIsTerminal) {
    return !display || stderrIsTerminal;
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace pictone
