/*
 * Copies the choices that shape the music out of the conversion state into a separate value,
 * leaving the picture, paths and built score behind.
 */
#include "engine/settings.h"

namespace pictone {

Settings SettingsOf(const ConverterState& state) {
    Settings settings;
    settings.useTransparentColour = state.UseTransparentColour;
    settings.transparentIndex = state.TransparentIndex;
    settings.topOffset = state.TopOffset;
    settings.noteType = state.NoteType;
    settings.noteLength = state.NoteLength;
    settings.tempo = state.Tempo;
    settings.music = state.Music;
    return settings;
}

}  // namespace pictone
