/*
 * Compares the keys a sound bank can sound with the rows the picture plays and words the result as
 * one line. Text refreshes both cached inputs first, then works out the gaps anew on each call, so
 * a changed offset or track sound needs no invalidation.
 */
#include "sound/bankgapline.h"

#include <algorithm>

#include "engine/bitmaploader.h"
#include "engine/piece.h"
#include "music/tracks.h"
#include "platform/textformat.h"
#include "sound/bankcheck.h"

namespace pictone {

bool BankGapLine::ReadBank(const std::string& path) {
    // A failed read is remembered too: the same path is not tried again until another bank has
    // been asked for.
    if (!bankRead_ || path != bank_) {
        bank_ = path;
        bankRead_ = true;
        keys_ = SoundBankKeys{};
        std::string reason;
        bankReads_ = ReadSoundBank(path, keys_, reason) == SoundBankProblem::None;
    }
    return bankReads_;
}

void BankGapLine::FindPlayedRows(ConverterState& state) {
    // Ordering comes before the comparison below, since played_ is indexed by track and a changed
    // order must count as a change.
    OrderNoteColours(state);
    const std::vector<Colour> colours(
        state.NoteColours.begin(),
        state.NoteColours.begin() + std::clamp(state.NoteColourCount, 0, kNoteColourCapacity));
    // The address alone cannot reveal a picture reloaded in place; PictureChanged covers that by
    // clearing rowsKnown_.
    if (rowsKnown_ && picture_ == state.Picture.get() && colours == trackColours_) {
        return;
    }
    played_ = Piece(*state.Picture, PaletteOf(state), SettingsOf(state)).PlayedRows();
    picture_ = state.Picture.get();
    trackColours_ = colours;
    rowsKnown_ = true;
}

std::string BankGapLine::Text(ConverterState& state, const MusicChoices& music, int topOffset,
                              const ResStrs& texts) {
    if (music.soundBank.empty() || !state.Picture || state.Picture->Height() == 0 ||
        !ReadBank(music.soundBank)) {
        return {};
    }
    FindPlayedRows(state);
    const Arrangement arrangement = ArrangementOf(music, static_cast<int>(played_.size()));
    const BankGaps gaps = BankGapsOfRows(played_, state.Picture->Height(), arrangement, keys_,
                                         topOffset, state.MaxTopOffset);
    if (gaps.rows.empty()) {
        return {};
    }
    // Offset 0 is a valid fit, so only a negative value means none.
    if (gaps.fittingOffset < 0) {
        return FormatText(texts[Res::resoffsetbankgapsnofit], {RowsText(gaps.rows)});
    }
    return FormatText(texts[Res::resoffsetbankgaps],
                      {RowsText(gaps.rows), std::to_string(gaps.fittingOffset)});
}

}  // namespace pictone
