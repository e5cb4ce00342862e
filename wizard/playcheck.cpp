/*
 * Decides whether given settings can be played and turns a refusal into one line of text. The note
 * length is tested before the rows, so a result names one problem at a time. The line is made from
 * that result alone, without the settings or the picture.
 */
#include "wizard/playcheck.h"

#include "music/music.h"
#include "platform/textformat.h"

namespace pictone {

PlayCheck CheckPlayable(const ConverterState& state, const Settings& settings) {
    PlayCheck check;
    check.scale = ScaleKey{settings.music.scale, settings.music.tonic};
    ColumnLength length;
    // The parsed length is not used further: only whether the text parses matters here.
    if (!ParseNoteLength(settings.noteLength, length)) {
        check.problem = PlayCheck::Problem::NoteLength;
        return check;
    }
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (!RowsFit(check.scale, height, settings.topOffset)) {
        check.problem = PlayCheck::Problem::RowsOutside;
        check.fittingOffset =
            FittingTopOffset(check.scale, height, state.MaxTopOffset, settings.topOffset);
    }
    return check;
}

std::string PlayProblemLine(const PlayCheck& check, const ResStrs& texts) {
    switch (check.problem) {
        case PlayCheck::Problem::None:
            return {};
        case PlayCheck::Problem::NoteLength:
            return texts[Res::resplaynotelength];
        case PlayCheck::Problem::RowsOutside:
            // With an offset of 12 the line names 12 and the scale; with -1 there is no offset to
            // suggest.
            if (check.fittingOffset < 0) {
                return FormatText(texts[Res::resplayrowsoutsidenofit], {ScaleName(check.scale)});
            }
            return FormatText(texts[Res::resplayrowsoutside],
                              {std::to_string(check.fittingOffset), ScaleName(check.scale)});
    }
    return {};
}

}  // namespace pictone
