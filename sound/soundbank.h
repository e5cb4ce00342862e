// SoundFont 2 sound banks (.sf2): finding them in the usual folders, and reading which keys each
// General MIDI program of a bank sounds. Only the bank's chunk headers, its version and its
// preset, instrument and sample tables are read (a few kilobytes, whatever the size of its
// samples), and checked as FluidSynth reads them, so that a bank read here loads and plays there
// without a message; FluidSynth plays the bank.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "music/music.h"

namespace pictone {

// The velocity every note of the music is struck with.
constexpr int kNoteVelocity = 100;

// What a bank sounds: for each program 0..127 of its melodic bank 0, the keys that sound at
// kNoteVelocity (none when the bank has no such preset), and the same for its standard drum kit.
struct SoundBankKeys {
    std::array<KeySet, 128> program{};
    KeySet percussion;  // the keys of the standard drum kit (bank 128, program 0)
    int presets = 0;    // how many of the 128 programs the bank has
};

enum class SoundBankProblem { None, Missing, Unreadable, NotAFile, Broken };

// Reads the bank at `path`. Answers None and fills `keys`, or the problem: Missing (no such file),
// Unreadable (`reason` says why: the system's text), NotAFile (a FIFO, a device or a socket,
// refused without waiting on it), Broken (not a SoundFont 2 bank whose tables read: the wrong kind
// of file, cut short, indexes out of their tables, sample headers outside the sample data).
SoundBankProblem ReadSoundBank(const std::string& path, SoundBankKeys& keys, std::string& reason);

// The same for a bank opened already (bankfile.h): None, or Broken.
class BankFile;
SoundBankProblem ReadSoundBank(const BankFile& file, SoundBankKeys& keys);

// The folders where sound banks are looked for, in order: soundfonts/ and sounds/sf2/ in the
// user's data folder ($XDG_DATA_HOME, or ~/.local/share) and then in each of $XDG_DATA_DIRS
// (/usr/local/share and /usr/share when unset).
std::vector<std::string> SoundBankFolders();

// The .sf2 files in `folders` whose tables read, in order: folder by folder, default-GM.sf2 (a
// distribution's choice of General MIDI bank) first, then by name; a file reached twice (through a
// link) is listed once, under its first name.
std::vector<std::string> FindSoundBanks(const std::vector<std::string>& folders);

// The first of FindSoundBanks(folders) that is a General MIDI bank (it has every one of the 128
// programs); empty when there is none.
std::string DefaultSoundBank(const std::vector<std::string>& folders);

}  // namespace pictone
