/*
 * Carries a picture's remembered values between the settings store and the converter's state, with
 * PictureSettings as the form in between. PictureSettingsOf and SavePictureSettings lead from
 * state to store, LoadPictureSettings and ApplyPictureSettings lead back. An empty optional means
 * "not remembered" throughout: loading yields it for a missing or unreadable value, saving removes
 * its key, and applying leaves the state alone. Loading checks the general ranges, while applying
 * checks what depends on the picture now loaded.
 */
#include "wizard/picturesettings.h"

#include <QSettings>
#include <QString>

#include "engine/bitmaploader.h"
#include "wizard/picturesounds.h"

namespace pictone {

namespace {

// The keys, beside the picture's sounds in its group.
constexpr const char* kUseTransparentKey = "transparent";
constexpr const char* kSilentColourKey = "silentColour";
constexpr const char* kTopOffsetKey = "offset";
constexpr const char* kNoteTypeKey = "noteType";
constexpr const char* kNoteLengthKey = "noteLength";
constexpr const char* kTempoKey = "tempo";
constexpr const char* kSoundBankKey = "soundBank";

// The longest note length kept: what the score's length field could ever be typed as.
constexpr qsizetype kMaxNoteLength = 255;

// A missing key gives an invalid QVariant, whose toInt reports failure, so absent, unreadable and
// out-of-range values all come back as nullopt. Both bounds are allowed values.
std::optional<int> ReadInt(const QSettings& settings, const char* key, int low, int high) {
    bool ok = false;
    const int value = settings.value(QLatin1String(key)).toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Compares the text because QVariant::toBool would take nearly any other non-empty string as true;
// here a word that is neither true nor false counts as not remembered.
std::optional<bool> ReadBool(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    const QString text = value.toString().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<std::string> ReadText(const QSettings& settings, const char* key,
                                    qsizetype maxLength) {
    const QVariant value = settings.value(QLatin1String(key));
    // isValid tells a missing key from a stored empty text. The difference matters for the sound
    // bank, where empty is a choice of its own, the built-in sound. Text over the limit is dropped
    // whole, not cut.
    if (!value.isValid() || value.toString().size() > maxLength) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PictureSettings LoadPictureSettings(QSettings& settings, const std::string& path) {
    PictureSettings remembered;
    settings.beginGroup(PictureGroup(path));
    remembered.useTransparent = ReadBool(settings, kUseTransparentKey);
    Colour colour = 0;
    if (ReadColourKey(settings.value(QLatin1String(kSilentColourKey)).toString(), colour)) {
        remembered.silentColour = colour;
    }
    // This bound holds for pictures in general; the loaded picture's own limit, MaxTopOffset, is
    // tested in ApplyPictureSettings.
    remembered.topOffset = ReadInt(settings, kTopOffsetKey, 0, kMaxRows - 1);
    // The upper bound is the last index of NoteTypeIds, so a number stored under a longer list is
    // not taken over.
    remembered.noteType =
        ReadInt(settings, kNoteTypeKey, 0, static_cast<int>(NoteTypeIds.size()) - 1);
    remembered.noteLength = ReadText(settings, kNoteLengthKey, kMaxNoteLength);
    remembered.tempo = ReadInt(settings, kTempoKey, 1, 999);
    remembered.soundBank = ReadText(settings, kSoundBankKey, 4096);
    settings.endGroup();
    return remembered;
}

void SavePictureSettings(QSettings& settings, const std::string& path,
                         const PictureSettings& remembered) {
    settings.beginGroup(PictureGroup(path));
    settings.setValue(QStringLiteral("path"), FromUtf8(path));
    // An empty optional removes its key, so that a value saved earlier does not come back at the
    // next load. convert runs only on a value that is there, and turns it into a type that
    // QSettings stores as plain text or a number.
    const auto put = [&settings](const char* key, const auto& value, auto convert) {
        if (value) {
            settings.setValue(QLatin1String(key), convert(*value));
        } else {
            settings.remove(QLatin1String(key));
        }
    };
    const auto same = [](const auto& value) { return value; };
    put(kUseTransparentKey, remembered.useTransparent, same);
    put(kSilentColourKey, remembered.silentColour, ColourKey);
    put(kTopOffsetKey, remembered.topOffset, same);
    put(kNoteTypeKey, remembered.noteType, same);
    put(kNoteLengthKey, remembered.noteLength, FromUtf8);
    put(kTempoKey, remembered.tempo, same);
    put(kSoundBankKey, remembered.soundBank, FromUtf8);
    settings.endGroup();
    // Writes the changes out now instead of leaving it to QSettings' own later moment.
    settings.sync();
}

PictureSettings PictureSettingsOf(const ConverterState& state) {
    PictureSettings remembered;
    remembered.useTransparent = state.UseTransparentColour;
    // The index must pass all three tests before it is used on Palette: not negative, below the
    // colours in use, and below the array's capacity. Otherwise silentColour stays empty while
    // useTransparent is still recorded.
    if (state.UseTransparentColour && state.TransparentIndex >= 0 &&
        state.TransparentIndex < state.PaletteCount && state.TransparentIndex < kPaletteCapacity) {
        remembered.silentColour = state.Palette[static_cast<std::size_t>(state.TransparentIndex)];
    }
    remembered.topOffset = state.TopOffset;
    remembered.noteType = state.NoteType;
    remembered.noteLength = state.NoteLength;
    remembered.tempo = state.Tempo;
    remembered.soundBank = state.Music.soundBank;
    return remembered;
}

void ApplyPictureSettings(const PictureSettings& remembered, const CommandLineOptions& options,
                          ConverterState& state) {
    // Any one of the three options sets aside both remembered values, the flag and the colour,
    // since they describe a single choice.
    const bool transparencyGiven = options.HasColourOption || options.HasNoTransparentOption ||
                                   options.HasUseTransparentOption;
    if (!transparencyGiven && remembered.useTransparent) {
        if (!*remembered.useTransparent) {
            // A picture of 17 colours cannot do without a silent one.
            state.UseTransparentColour = NeedsTransparentColour(state);
        } else if (remembered.silentColour) {
            // The colour by its value; one the picture no longer has leaves the choice as it is.
            const std::int32_t before = state.TransparentIndex;
            // The index is put back after a failed search, so TransparentIndex and
            // UseTransparentColour go on describing the same choice. A remembered "true" without a
            // colour does not get here and changes nothing.
            if (FindColourIndex(state, *remembered.silentColour)) {
                state.UseTransparentColour = true;
            } else {
                state.TransparentIndex = before;
            }
        }
    }
    // An offset too large for this picture is ignored, not clamped: with MaxTopOffset 40, a
    // remembered 55 leaves TopOffset as it was. Either of the two options that decide the offset
    // also keeps it out.
    if (!options.HasOffsetOption && !options.HasNearMiddleCOption && remembered.topOffset &&
        *remembered.topOffset <= state.MaxTopOffset) {
        state.TopOffset = *remembered.topOffset;
    }
    if (!options.HasNoteTypeOption && remembered.noteType) {
        state.NoteType = *remembered.noteType;
    }
    if (!options.HasNoteLengthOption && remembered.noteLength) {
        state.NoteLength = *remembered.noteLength;
    }
    if (!options.HasTempoOption && remembered.tempo) {
        state.Tempo = *remembered.tempo;
    }
}

}  // namespace pictone
