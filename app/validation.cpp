#include "app/validation.h"

#include "app/outputkindshelp.h"
#include "app/playspanoptions.h"
#include "engine/bitmaploader.h"
#include "engine/forcedsilence.h"
#include "engine/piece.h"
#include "music/middlec.h"
#include "music/scale.h"
#include "music/tracks.h"
#include "platform/intreader.h"
#include "platform/textformat.h"
#include "sound/bankcheck.h"

namespace pictone {

bool ParseNoteType(const CommandLineOptions& options, ConverterState& state) {
    state.NoteType = 1;
    // The ids carry an x prefix, so "2" is looked up as "x2". The position of the match becomes
    // the note type, which makes the order of NoteTypeIds part of its meaning.
    const std::string id = "x" + options.NoteTypeArg;
    for (std::size_t index = 0; index < NoteTypeIds.size(); ++index) {
        if (id == NoteTypeIds[index]) {
            state.NoteType = static_cast<std::int32_t>(index);
            return true;
        }
    }
    return false;
}

bool ParseMusicOptions(const CommandLineOptions& options, const EngineContext& engine,
                       MusicChoices& music) {
    const auto refuse = [&](std::string_view option, const std::string& value) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseinvalidoptionvalue], {option, value}));
        return false;
    };
    if (options.HasScaleOption) {
        // Parsed into a local first, so a refused scale leaves the scale and tonic in music
        // unchanged.
        ScaleKey scale;
        if (!ParseScale(options.ScaleArg, scale)) {
            return refuse("--scale", options.ScaleArg);
        }
        music.scale = scale.scale;
        music.tonic = scale.tonic;
    }
    if (options.HasHoldOption) {
        for (TrackChoice& track : music.tracks) {
            track.hold = true;
        }
    }
    if (options.HasVoicesOption && !ParseVoices(options.VoicesArg, music.tracks)) {
        return refuse("--voices", options.VoicesArg);
    }
    // There is no refuse call here because ChooseSoundBank reports its own failure through engine.
    if (options.HasSoundBankOption &&
        !ChooseSoundBank(engine, options.SoundBankArg, music.soundBank)) {
        return false;
    }
    return true;
}

bool ValidateOptions(CommandLineOptions& options, RunSettings& settings,
                     const EngineContext& engine) {
    ConverterState& state = engine.state;
    const ResStrs& texts = engine.texts;
    Messages& messages = engine.messages;

    settings.Verbose = options.HasVerboseOption;
    settings.WizardMode = !options.HasFileArgument || options.HasWithWizardOption;

    if (options.HasOptionError) {
        messages.ReportError(texts[Res::resewrongoptions]);
        return false;
    }
    if (options.HasVersionOption || options.HasHelpOption) {
        if (options.HasVersionOption) {
            messages.ReportInfo(FormatText(texts[Res::resiversion], {kVersion, kCopyrightYear}));
        }
        if (options.HasHelpOption) {
            messages.ReportInfo(texts[Res::resihelp] + "\r\n" + texts[Res::resihelpmusic] + "\r\n" +
                                texts[Res::resihelpplayspan] + "\r\n" +
                                texts[Res::resihelpsoundbank] + "\r\n" +
                                texts[Res::resihelpnearc4] + "\r\n" + texts[Res::resihelplive] +
                                "\r\n" + OutputKindsHelp(texts));
        }
        return false;
    }

    // Before the bitmap is loaded: a 17-colour picture switches transparency on by itself.
    state.UseTransparentColour = options.HasUseTransparentOption;

    if (options.HasFileArgument && !LoadBitmap(engine, options.FileArg, OutputOption(options)) &&
        !settings.WizardMode) {
        return false;
    }
    if (options.HasColourOption && !ParseColourSpec(engine, options.ColourArg)) {
        if (!options.HasFileArgument) {
            messages.ReportError(texts[Res::reseoptcneedsbitmap]);
        } else {
            messages.ReportError(FormatText(texts[Res::reseinvalidcolor], {options.ColourArg}));
        }
        return false;
    }
    // -T alone silences the colour of the top-left pixel. When that pixel is see-through, the
    // see-through pixels are what it names; they are silent anyway, so no colour is left out
    // (unless the picture's 17 colours need one silent, or -c names one).
    if (options.HasUseTransparentOption && !options.HasColourOption && !state.BitmapPath.empty() &&
        TopLeftIsSeeThrough(state) && !NeedsTransparentColour(state)) {
        state.UseTransparentColour = false;
    }
    if (options.HasNoteTypeOption && !ParseNoteType(options, state)) {
        messages.ReportError(FormatText(texts[Res::reseinvalidnotetype], {options.NoteTypeArg}));
        return false;
    }
    if (options.HasNoteLengthOption) {
        state.NoteLength = options.NoteLengthArg;
    }
    if (options.HasTempoOption) {
        const auto tempo = ReadInteger(options.TempoArg);
        if (tempo) {
            state.Tempo = *tempo;
        }
        if (!tempo || *tempo < 1 || *tempo > 999) {
            messages.ReportError(FormatText(texts[Res::reseinvalidtempo], {options.TempoArg}));
            return false;
        }
    }
    // Of -O and -M the later one chooses the offset; the other is not read, as an earlier -O is
    // not.
    if (options.HasOffsetOption && !options.NearMiddleCWins) {
        const auto offset = ReadInteger(options.OffsetArg);
        if (!offset) {
            messages.ReportError(FormatText(texts[Res::reseinvalidoffset], {options.OffsetArg}));
            return false;
        }
        SetTopOffset(engine, *offset);
    }
    if (!ParseMusicOptions(options, engine, state.Music) ||
        !ParsePlaySpanOptions(options, engine, state.Span)) {
        return false;
    }
    // The rows heard, in the scale and key chosen, around middle C. Without a picture there is
    // nothing to place, and the offset stays 0.
    if (options.NearMiddleCWins && !state.BitmapPath.empty() && state.Picture) {
        const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
        SetTopOffset(engine, MiddleCTopOffset(piece));
    }
    if (!settings.WizardMode) {
        NoticeScoreIsWhole(options, engine);
    }
    if (options.HasStdoutOption) {
        messages.ReportWarning(texts[Res::reswstdoutignored]);
        options.HasStdoutOption = false;
    }
    // -P plays instead of writing the file that -o names.
    if (options.HasLiveOption && options.HasOutputOption) {
        messages.ReportWarning(FormatText(texts[Res::reswoptionconflicts], {"-o", "-P"}));
    }
    if (options.HasNoWizardOption && options.HasWithWizardOption) {
        messages.ReportWarning(FormatText(texts[Res::reswoptionconflicts], {"-w", "-W"}));
    }
    // Only the first picture is converted: at a terminal the user is told even without -V.
    if (options.HasTooManyFiles) {
        messages.ReportNotice(texts[Res::reswtoomuchfiles]);
    }
    if (options.HasNoTransparentOption && options.HasUseTransparentOption) {
        messages.ReportWarning(FormatText(texts[Res::reswoptionconflicts], {"-t", "-T"}));
    }
    if (NeedsTransparentColour(state) && options.HasNoTransparentOption) {
        messages.ReportWarning(texts[Res::reswforceusetransparentcolor]);
    }
    if (options.HasNoTransparentOption && options.HasColourOption) {
        messages.ReportWarning(FormatText(texts[Res::reswoptionconflicts], {"-c", "-t"}));
    }
    // 17 colours leave one silent whatever was asked. Unless the user named it (-c, or -T for the
    // colour of an opaque top-left pixel), say which and how to choose another.
    const bool userChoseSilent =
        options.HasColourOption || (options.HasUseTransparentOption && !TopLeftIsSeeThrough(state));
    if (!state.BitmapPath.empty() && NeedsTransparentColour(state) && !userChoseSilent) {
        ReportForcedSilence(engine);
    }
    return true;
}

}  // namespace pictone
