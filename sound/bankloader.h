// FluidSynth reads a bank through the descriptor of its BankFile rather than by its path: a
// SoundFont loader of our own whose files are opened by a name that stands for the descriptor.
// FluidSynth may open the bank again long after loading it (its samples are read as programs ask
// for them), so the BankFile must outlive every synthesiser that loaded it.
#pragma once

#include <fluidsynth.h>

#include <string>

#include "sound/bankfile.h"

namespace pictone {

// The name to give fluid_synth_sfload for `file`: /proc/self/fd/N, which the loader of
// AddBankFileLoader reads through the descriptor itself (and which names the same open file to
// any other loader of FluidSynth's).
std::string BankLoadName(const BankFile& file);

// Puts a loader in front of synth's own, reading the banks that BankLoadName names through their
// descriptors; the synthesiser owns it. False when it cannot be made.
bool AddBankFileLoader(fluid_synth_t* synth, fluid_settings_t* settings);

}  // namespace pictone
