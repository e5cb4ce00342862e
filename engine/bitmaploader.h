// Loading the bitmap, collecting its palette, and the small operations around the palette: the
// transparent colour from -c, the top offset and the ordering of the note colours.
#pragma once

#include <cstdint>
#include <string>

#include "engine/enginecontext.h"

namespace pictone {

// Loads the picture at path (UTF-8) and accepts it when a score can represent it: at most 75 rows
// and at most 17 distinct colours. On success sets the palette, MaxTopOffset (75 - height),
// BitmapPath and OutputPath (path with ".mus" for its extension, or outputPath), and keeps
// TopOffset only when it lies in the new range. The same path as BitmapPath answers true at once
// without reading anything. Failures are reported ("File not found.", "Wrong image format.",
// "Image is too high.", "Image is too wide: …", "Too many colors.") and leave BitmapPath empty.
// outputPath is the output the user named (-o), or null for the default beside the picture.
bool LoadBitmap(const EngineContext& engine, const std::string& path,
                const std::string* outputPath = nullptr);

// Collects the distinct colours of the picture in the order a column-by-column scan (top to
// bottom within a column) first meets them. See-through pixels are no colour and are skipped.
// Reports "Too many colors." at the 18th colour. Exactly 17 colours switch UseTransparentColour on.
bool CountColours(const EngineContext& engine);

// The top-left pixel of the loaded picture is see-through. Then -T alone makes no colour silent:
// the see-through pixels, silent anyway, are what it names.
bool TopLeftIsSeeThrough(const ConverterState& state);

// The default output path for a bitmap path: the extension after the last '.' (behind the last
// '\', '/' or ':') is replaced by ".mus", or ".mus" is appended when there is none.
std::string DefaultOutputPath(const std::string& path);

// The picture has exactly 17 colours, so one of them must be transparent.
bool NeedsTransparentColour(const ConverterState& state);

// The picture leaves room for a top offset (MaxTopOffset > 0).
bool HasOffsetRange(const ConverterState& state);

// Stores value as TopOffset; a value outside 0..MaxTopOffset is reported and replaced by 0.
void SetTopOffset(const EngineContext& engine, std::int32_t value);

// Red + green + blue, 0..765.
std::int32_t ColourBrightness(Colour colour);

// Rebuilds NoteColours from the palette without the transparent entry (when transparency is on),
// brightest first; colours of equal brightness keep their palette order. Never more than 16.
void OrderNoteColours(ConverterState& state);

// Resolves the -c text, either hexadecimal RRGGBB or a pixel position "X,Y",
// into TransparentIndex. Answers false, without a message, when no palette colour is found.
bool ParseColourSpec(const EngineContext& engine, const std::string& text);

// Sets TransparentIndex to the palette index of colour, or -1; answers whether it was found.
bool FindColourIndex(ConverterState& state, Colour colour);

}  // namespace pictone
