// Temporary files that must not outlive the process.
//
// A save in progress registers the name of its temporary file here; when SIGINT, SIGTERM or SIGHUP
// ends the process, the handler removes every registered file first, then lets the signal end the
// process as it would have (the exit status still says which signal). The registry is a fixed
// table of slots changed with atomic operations only, so the handler can read it at any moment
// without a lock and without allocating.
#pragma once

namespace pictone {

// Names `name` in the folder open as `folderFd` as a file to remove if a signal ends the process.
// Answers the slot to pass to the calls below, or -1 when every slot is taken (the file is then
// not removed by a signal). The descriptor must stay open until the slot is released.
int ClaimPendingFile(int folderFd, const char* name);

// Names another file in the same folder for the slot (a new try at a free name).
void RenamePendingFile(int slot, const char* name);

// Forgets the slot's file: it is gone or has become the output. -1 is ignored.
void ReleasePendingFile(int slot);

// Removes every registered file. Async-signal-safe; what the signal handler does.
void RemovePendingFiles();

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal the process was
// started ignoring (as nohup does), which stays ignored.
void InstallPendingFileCleanup();

}  // namespace pictone
