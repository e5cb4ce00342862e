// Keeps the messages of the libraries FluidSynth loads off the console: GLib's own and those of
// libinstpatch, which reports through GLib (criticals in colour when a file is not the bank it
// expects). The program reports every problem of a bank itself, once.
#pragma once

namespace pictone {

// Drops every GLib message, at every level, of every domain, plain or structured, for the rest
// of the process. Called once before FluidSynth loads a bank; later calls do nothing. Messages
// are dropped in GLib's own handlers: standard error itself is never touched, so what other
// threads write there stays.
void SilenceLibraryLogs();

}  // namespace pictone
