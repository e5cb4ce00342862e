/*
 * Stores and reads back a picture's scale, key and colour choices under one settings group, whose
 * name PictureGroup derives from the path. Inside it each colour has a subgroup named by
 * ColourKey, which ReadColourKey turns back into a Colour on loading. Choices equal to a default
 * TrackChoice are neither written nor loaded, so the map holds real choices only. TracksOfColours
 * then spreads that map over the tracks in the order of the state's note colours.
 */
#include "wizard/picturesounds.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "music/scale.h"

namespace pictone {

namespace {

// The whole number of a setting when it reads and lies within low..high, else fallback.
int ReadInt(const QSettings& settings, const QString& key, int low, int high, int fallback) {
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

}  // namespace

// The group of a picture: a digest of its absolute path, since a path's slashes would nest groups.
QString PictureGroup(const std::string& path) {
    // Made absolute so that a relative and a full path to the same place share a group. Symbolic
    // links are not resolved, so a picture reached through a link has a group of its own.
    const QString absolute =
        QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())))
            .absoluteFilePath();
    return QStringLiteral("pictures/") +
           QString::fromLatin1(
               QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// "FF8000" for red 255, green 128, blue 0.
QString ColourKey(Colour colour) {
    // Red lies in the lowest byte of a Colour and blue in the third, so 0x0080FF is written as
    // "FF8000".
    return QString::asprintf("%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                             (colour >> 16) & 0xFF);
}

bool ReadColourKey(const QString& key, Colour& colour) {
    bool ok = false;
    const uint value = key.toUInt(&ok, 16);
    // The length is tested too, since a shorter key such as "FF80" also reads as a hexadecimal
    // number. colour is left untouched on failure.
    if (!ok || key.size() != 6) {
        return false;
    }
    // Swaps the outer bytes back: "FF8000" reads as 0xFF8000, its FF goes to the lowest byte, 80
    // stays in the middle and 00 goes to the third, giving 0x0080FF.
    colour = ((value >> 16) & 0xFF) | (((value >> 8) & 0xFF) << 8) | ((value & 0xFF) << 16);
    return true;
}

PictureSounds LoadPictureSounds(QSettings& settings, const std::string& path) {
    PictureSounds sounds;
    settings.beginGroup(PictureGroup(path));
    // Scale and key count only as a pair; with one of them missing both stay at 0 and scaleChosen
    // stays false.
    if (settings.contains(QStringLiteral("scale")) && settings.contains(QStringLiteral("key"))) {
        sounds.scale =
            ReadInt(settings, QStringLiteral("scale"), 0, static_cast<int>(Scales().size()) - 1, 0);
        sounds.tonic = ReadInt(settings, QStringLiteral("key"), 0, 11, 0);
        sounds.scaleChosen = true;
    }
    settings.beginGroup(QStringLiteral("colours"));
    for (const QString& key : settings.childGroups()) {
        Colour colour = 0;
        if (!ReadColourKey(key, colour)) {
            continue;
        }
        settings.beginGroup(key);
        TrackChoice choice;
        choice.program = ReadInt(settings, QStringLiteral("instrument"), 0, 128, 0);
        choice.volume = ReadInt(settings, QStringLiteral("volume"), -1, 127, -1);
        choice.mute = settings.value(QStringLiteral("mute")).toBool();
        choice.hold = settings.value(QStringLiteral("hold")).toBool();
        // The drum kit takes the instrument's place.
        choice.drums = settings.value(QStringLiteral("drums")).toBool();
        if (choice.drums) {
            choice.program = 0;
        }
        settings.endGroup();
        if (choice != TrackChoice{}) {
            sounds.colours[colour] = choice;
        }
    }
    // Two groups were opened, the picture's and "colours" inside it, so two are closed; one too
    // few would leave the caller's settings inside the picture's group.
    settings.endGroup();
    settings.endGroup();
    return sounds;
}

void SavePictureSounds(QSettings& settings, const std::string& path, const PictureSounds& sounds) {
    // The picture's other remembered settings stay.
    settings.beginGroup(PictureGroup(path));
    // Removing "colours" takes all its subgroups along, so a colour that no longer has a choice
    // does not linger from an earlier save.
    for (const char* key : {"scale", "key", "colours"}) {
        settings.remove(QLatin1String(key));
    }
    settings.setValue(QStringLiteral("path"),
                      QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    // Without a chosen scale both keys stay removed, which is how the next load knows that none
    // was chosen.
    if (sounds.scaleChosen) {
        settings.setValue(QStringLiteral("scale"), sounds.scale);
        settings.setValue(QStringLiteral("key"), sounds.tonic);
    }
    for (const auto& [colour, choice] : sounds.colours) {
        if (choice == TrackChoice{}) {
            continue;
        }
        // The slash opens two levels in one beginGroup, and a single endGroup leaves both.
        settings.beginGroup(QStringLiteral("colours/") + ColourKey(colour));
        settings.setValue(QStringLiteral("instrument"), choice.program);
        settings.setValue(QStringLiteral("volume"), choice.volume);
        settings.setValue(QStringLiteral("mute"), choice.mute);
        settings.setValue(QStringLiteral("hold"), choice.hold);
        // Written only when set; a missing key reads as false on loading.
        if (choice.drums) {
            settings.setValue(QStringLiteral("drums"), true);
        }
        settings.endGroup();
    }
    settings.endGroup();
    settings.sync();
}

// Choices follow the colour, not the track number: a colour that moves from track 0 to track 2
// takes its sound along. Tracks whose colour has no entry, and those past the last note colour,
// keep the default TrackChoice.
std::array<TrackChoice, 16> TracksOfColours(const ConverterState& state,
                                            const std::map<Colour, TrackChoice>& colours) {
    std::array<TrackChoice, 16> tracks{};
    for (int t = 0; t < state.NoteColourCount && t < kNoteColourCapacity; ++t) {
        const auto found = colours.find(state.NoteColours[static_cast<std::size_t>(t)]);
        if (found != colours.end()) {
            tracks[static_cast<std::size_t>(t)] = found->second;
        }
    }
    return tracks;
}

}  // namespace pictone
