// The conversion state shared by the command line, the wizard and the engine, and the constant
// score tables.
//
// There is one conversion at a time: the driver owns the single instances and passes them to
// whatever touches them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/musicchoices.h"
#include "engine/playspan.h"
#include "picture/bitmap.h"
#include "platform/messages.h"
#include "platform/textlist.h"

namespace pictone {

inline constexpr int kMaxRows = 75;          // pitch steps of a score
inline constexpr int kPaletteCapacity = 17;  // 16 tracks plus one transparent colour
inline constexpr int kNoteColourCapacity = 16;

using ProgressHook = std::function<void(std::int32_t percent)>;

struct ConverterState {
    std::string BitmapPath;           // the bitmap last accepted by LoadBitmap; UTF-8
    std::unique_ptr<Bitmap> Picture;  // owned; refilled by every load
    std::array<Colour, kPaletteCapacity> Palette{};  // distinct colours in order of appearance
    std::int32_t PaletteCount = 0;                   // 0..17; 18 after a scan that overflowed
    bool UseTransparentColour = false;
    std::int32_t TransparentIndex = 0;  // palette index of the silent colour; -1: not found
    std::array<Colour, kNoteColourCapacity> NoteColours{};  // brightest first; entry i is track i
    std::int32_t NoteColourCount = 0;  // 0..16; -1 for an empty palette with transparency
    std::int32_t MaxTopOffset = 0;     // 75 - picture height
    std::int32_t TopOffset = 0;        // 0..MaxTopOffset
    std::int32_t NoteType = 1;         // 0, 1 or 2
    std::string NoteLength = "32";
    std::int32_t Tempo = 125;
    std::unique_ptr<TextList> ScoreLines;  // owned; the generated score, one entry per line
    std::string OutputPath;                // UTF-8
    ProgressHook OnProgress;               // unset in batch mode
    MusicChoices Music;                    // scale, key and tracks of MIDI and audio files
    PlaySpan Span;  // the columns that MIDI, audio and MusicXML files play, and how often
};

// The distinct colours the loaded picture's scan collected, in order (at most 17).
inline std::span<const Colour> PaletteOf(const ConverterState& state) {
    return std::span<const Colour>(state.Palette.data(),
                                   static_cast<std::size_t>(std::clamp<std::int32_t>(
                                       state.PaletteCount, 0, kPaletteCapacity)));
}

// Score tables.
inline constexpr std::array<std::string_view, 3> NoteTypeIds = {"x0", "x1", "x2"};
inline constexpr std::array<char, 16> TrackLetters = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                                      'I', 'J', 'K', 'L', 'M', 'N', 'O', 'Z'};
inline constexpr std::array<std::array<char, 7>, 3> NoteNames = {{
    {'d', 'r', 'm', 'f', 's', 'l', 'c'},
    {'c', 'd', 'e', 'f', 'g', 'a', 'b'},
    {'c', 'd', 'e', 'f', 'g', 'a', 'h'},
}};
inline constexpr std::array<char, 11> OctaveTexts = {'-', '0', '1', '2', '3', '4',
                                                     '5', '6', '7', '8', '9'};

// Clears the run settings and gives the state its start values, an empty picture and an empty
// score.
void InitConverterState(RunSettings& settings, ConverterState& state);

// Releases the picture, then the score, then the texts.
void ReleaseConverterState(ConverterState& state);

}  // namespace pictone
