/*
 * Checks a sound bank before use and warns about picture rows that will stay silent.
 * ChooseSoundBank settles the path and tries to read the bank, reporting what is wrong with it.
 * WarnBankGaps reads the chosen bank again for its keys, has BankGapsOfRows compare them with the
 * rows each track plays, and reports the result; WarnSilentDrumRows does the like for drum tracks.
 * Rows travel as RowSet bit masks, row 0 to 63 in `low` and 64 to 127 in `high`, and become text
 * through RowsText.
 */
#include "sound/bankcheck.h"

#include <cstdlib>

#include "music/scale.h"
#include "platform/textformat.h"
#include "sound/bankrenderer.h"

namespace pictone {

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// `path` is written even when the answer is false: it then holds the path that was tried, or is
// empty when "default" found no bank. Each failure reports exactly one error, so a caller need not
// add its own.
bool ChooseSoundBank(const EngineContext& engine, const std::string& given, std::string& path) {
    path = given;
    if (given == "default") {
        const std::vector<std::string> folders = SoundBankFolders();
        path = DefaultSoundBank(folders);
        if (path.empty()) {
            std::string list;
            for (const std::string& folder : folders) {
                list += (list.empty() ? "" : ", ") + folder;
            }
            engine.messages.ReportError(FormatText(engine.texts[Res::resenosoundbank], {list}));
            return false;
        }
    }
    // The keys are read and dropped here; this call matters only for the problem it returns.
    SoundBankKeys keys;
    std::string reason;
    switch (ReadSoundBank(path, keys, reason)) {
        case SoundBankProblem::None:
            return true;
        case SoundBankProblem::Missing:
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resesoundbankmissing], {path}));
            return false;
        case SoundBankProblem::Unreadable:
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resesoundbankunreadable], {path, reason}));
            return false;
        case SoundBankProblem::NotAFile:
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resesoundbanknotafile], {path}));
            return false;
        // Leaves the switch for the shared report below it, the only way to get there among the
        // listed cases.
        case SoundBankProblem::Broken:
            break;
    }
    ReportBrokenSoundBank(engine, path);
    return false;
}

void ReportBrokenSoundBank(const EngineContext& engine, const std::string& path) {
    engine.messages.ReportError(FormatText(engine.texts[Res::resesoundbankbroken], {path}));
}

// `played` holds one set of rows for each track, indexed by track number. The result lists the
// silent rows at `topOffset` in ascending order, counted from 0, and the nearest offset at which
// none is silent. If no offset fits, fittingOffset keeps its initial value, which WarnBankGaps
// takes as "none" when negative.
BankGaps BankGapsOfRows(const std::vector<RowSet>& played, int height,
                        const Arrangement& arrangement, const SoundBankKeys& keys, int topOffset,
                        int maxTopOffset) {
    // The rows that cannot sound at `offset`; with `stopEarly`, only whether there is one.
    const auto gaps = [&](int offset, bool stopEarly) {
        RowSet missing;
        for (std::size_t t = 0; t < played.size(); ++t) {
            const TrackSound sound = arrangement.Track(static_cast<int>(t));
            // A drum track's keys do not move with the offset; the bank's kit plays what it has.
            if (sound.mute || sound.drums) {
                continue;
            }
            // Each track is judged by the program its channel uses, so a key that one track can
            // sound may be a gap for another. A row counts as missing as soon as one track cannot
            // play it.
            const KeySet& sounds = keys.program[static_cast<std::size_t>(
                arrangement.ChannelProgram(static_cast<int>(t)))];
            played[t].ForEachBottomUp([&](int y) {
                const int key = KeyOfStep(arrangement.scale, Piece::StepOfRow(offset, y));
                // The range test comes first, so Has is asked only about keys 0 to 127. A missing
                // row 70 sets bit 70 % 64 = 6 of `high`.
                if (key < 0 || key > 127 || !sounds.Has(key)) {
                    (y < 64 ? missing.low : missing.high) |= std::uint64_t{1} << (y % 64);
                }
            });
            // The early stop is taken between tracks, so the set is then incomplete and good only
            // for the Empty test in the search below.
            if (stopEarly && !missing.Empty()) {
                break;
            }
        }
        return missing;
    };
    BankGaps result;
    const RowSet missing = gaps(topOffset, false);
    // The set has 128 bits, so the loop ends there even for a higher picture. Choosing the half by
    // `y < 64` also keeps each shift below 64, as a shift of a 64-bit value by 64 or more is
    // undefined.
    for (int y = 0; y < std::min(height, 128); ++y) {
        if ((y < 64 ? missing.low >> y : missing.high >> (y - 64)) & 1) {
            result.rows.push_back(y);
        }
    }
    if (result.rows.empty()) {
        result.fittingOffset = topOffset;
        return result;
    }
    // The nearest offset that fits, the lower on a tie.
    for (int distance = 1; distance <= maxTopOffset; ++distance) {
        for (const int offset : {topOffset - distance, topOffset + distance}) {
            if (offset >= 0 && offset <= maxTopOffset &&
                RowsFit(arrangement.scale, height, offset) && gaps(offset, true).Empty()) {
                result.fittingOffset = offset;
                return result;
            }
        }
    }
    return result;
}

BankGaps FindBankGaps(const Piece& piece, const Arrangement& arrangement,
                      const SoundBankKeys& keys) {
    return BankGapsOfRows(piece.PlayedRows(), piece.Height(), arrangement, keys, piece.TopOffset(),
                          piece.MaxTopOffset());
}

// Expects ascending rows counted from 0 and writes them counted from 1, with runs joined: {0, 1,
// 2, 5} becomes "1-3, 6". An empty list gives an empty text.
std::string RowsText(const std::vector<int>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(rows[i] + 1);
        if (j > i) {
            text += '-';
            text += std::to_string(rows[j] + 1);
        }
        // Continues after the run's last row; `j` is at least `i`, so each pass moves forward.
        i = j + 1;
    }
    return text;
}

void WarnBankGaps(const EngineContext& engine, const Performance& performance) {
    const std::string& bank = performance.Source().Chosen().music.soundBank;
    SoundBankKeys keys;
    std::string reason;
    // An empty path means the built-in synthesiser, which has no bank to compare with. A bank that
    // cannot be read ends the check without a message; reporting that is left to ChooseSoundBank
    // and ReportBrokenSoundBank.
    if (bank.empty() || ReadSoundBank(bank, keys, reason) != SoundBankProblem::None) {
        return;
    }
    const BankGaps gaps = FindBankGaps(performance.Source(), performance.Sounds(), keys);
    if (gaps.rows.empty()) {
        return;
    }
    // Offset 0 is a valid suggestion, so only a negative value selects the text without one.
    if (gaps.fittingOffset < 0) {
        engine.messages.ReportNotice(FormatText(engine.texts[Res::reswbankgapsnofit],
                                                {FileNameOf(bank), RowsText(gaps.rows)}));
    } else {
        engine.messages.ReportNotice(FormatText(
            engine.texts[Res::reswbankgaps],
            {FileNameOf(bank), RowsText(gaps.rows), std::to_string(gaps.fittingOffset)}));
    }
}

}  // namespace pictone

namespace pictone {

// Warns only if at least one drum track is not muted and has pixels in a silent row.
void WarnSilentDrumRows(const EngineContext& engine, const Performance& performance) {
    const RowSet silent = performance.SilentDrumRows();
    bool drums = false;
    for (int t = 0; t < performance.Tracks(); ++t) {
        drums = drums || (performance.Drums(t) && !performance.Sound(t).mute);
    }
    if (silent.Empty() || !drums) {
        return;
    }
    // The rows above the kit that some drum track has pixels in.
    const std::vector<RowSet> played = performance.Source().PlayedRows();
    // Intersecting track by track keeps out rows that only other tracks use. With rows 0 to 3
    // silent, a drum track in rows 2 and 9 and a melodic track in row 1, only row 2 remains, and
    // the notice shows it as "3".
    RowSet unheard;
    for (int t = 0; t < performance.Tracks(); ++t) {
        if (performance.Drums(t) && !performance.Sound(t).mute) {
            const RowSet& rows = played[static_cast<std::size_t>(t)];
            unheard.low |= rows.low & silent.low;
            unheard.high |= rows.high & silent.high;
        }
    }
    std::vector<int> rows;
    for (int y = 0; y < std::min(performance.Source().Height(), 128); ++y) {
        if ((y < 64 ? unheard.low >> y : unheard.high >> (y - 64)) & 1) {
            rows.push_back(y);
        }
    }
    if (!rows.empty()) {
        engine.messages.ReportNotice(
            FormatText(engine.texts[Res::reswdrumrowssilent], {RowsText(rows)}));
    }
}

}  // namespace pictone
