// Choosing a sound bank and checking it against the picture before anything is rendered: a bank
// that is missing, unreadable or broken stops the run with an error naming it; rows whose notes
// the bank has no sound for are named in a warning, with a top offset that would fit.
#pragma once

#include <string>
#include <vector>

#include "engine/enginecontext.h"
#include "engine/piece.h"
#include "music/performance.h"
#include "music/tracks.h"
#include "sound/soundbank.h"

namespace pictone {

// The bank that `given` names: a .sf2 file, or "default" for DefaultSoundBank in the usual
// folders. Reports why it cannot be used (no bank found; missing, unreadable or broken, naming
// the file) and answers false.
bool ChooseSoundBank(const EngineContext& engine, const std::string& given, std::string& path);

// Reports that the bank at `path` cannot be played (FluidSynth refused it).
void ReportBrokenSoundBank(const EngineContext& engine, const std::string& path);

struct BankGaps {
    std::vector<int> rows;   // picture rows (0 at the top) that some track plays with a key its
                             // channel's preset has no sound for
    int fittingOffset = -1;  // the top offset nearest the current one at which every note
                             // sounds in the bank (and every row in a MIDI key); -1 when none
};

// The gaps of tracks that play the rows `played` (as Piece::PlayedRows gives them) of a picture
// `height` rows high, at `topOffset`: the rows the bank cannot sound for the tracks of
// `arrangement` (muted tracks play nothing), and the offset between 0 and maxTopOffset that fits.
BankGaps BankGapsOfRows(const std::vector<RowSet>& played, int height,
                        const Arrangement& arrangement, const SoundBankKeys& keys, int topOffset,
                        int maxTopOffset);

// Both in one: the gaps of piece at its own top offset, for the tracks of `arrangement`. This
// walks every column of the piece.
BankGaps FindBankGaps(const Piece& piece, const Arrangement& arrangement,
                      const SoundBankKeys& keys);

// Rows as the warning names them, counted from 1 at the top, runs joined: "1-3, 7".
std::string RowsText(const std::vector<int>& rows);

// When the chosen bank cannot sound some of the picture's notes: one warning, shown with -V and
// always when standard error is a terminal.
// The bank is the one the performance's piece was chosen with.
void WarnBankGaps(const EngineContext& engine, const Performance& performance);

// When a drum track has pixels in rows above the drum kit, which stay silent: one warning, shown
// as WarnBankGaps's.
void WarnSilentDrumRows(const EngineContext& engine, const Performance& performance);

}  // namespace pictone
