/*
 * Gives a conversion its start values and frees what it holds at the end. Releasing leaves Picture
 * and ScoreLines null, so the state must be initialised again before anything dereferences them.
 */
#include "engine/converterstate.h"

namespace pictone {

void InitConverterState(RunSettings& settings, ConverterState& state) {
    settings = RunSettings{};
    state.BitmapPath.clear();
    state.Picture = std::make_unique<Bitmap>();
    // Palette keeps its old entries; the zero count is what makes PaletteOf return an empty span.
    state.PaletteCount = 0;
    state.UseTransparentColour = false;
    state.TransparentIndex = 0;
    state.NoteColourCount = 0;
    state.MaxTopOffset = 0;
    state.TopOffset = 0;
    state.NoteType = 1;
    state.NoteLength = "32";
    state.Tempo = 125;
    // Assigning a new list destroys any earlier one, so pointers into the old score dangle after a
    // second initialisation.
    state.ScoreLines = std::make_unique<TextList>();
    state.OutputPath.clear();
    state.OnProgress = nullptr;
    state.Music = MusicChoices{};
    state.Span = PlaySpan{};
}

void ReleaseConverterState(ConverterState& state) {
    // Counts, OnProgress, Music and Span keep their values here; only initialising resets them.
    state.Picture.reset();
    state.ScoreLines.reset();
    state.BitmapPath = {};
    state.NoteLength = {};
    state.OutputPath = {};
}

}  // namespace pictone
