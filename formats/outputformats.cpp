/*
 * Maps a file name to the way its output is made, through one constant table searched in order. A
 * lookup compares the end of the name with each row's extensions and hands back a reference into
 * the table, which stays valid after the call. The first row is special: it has no extensions,
 * serves as the fallback, and its filter text frames the save dialogs' list, so it must stay first
 * and keep a filter.
 */
#include "formats/outputformats.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/formatwriters.h"
#include "platform/textformat.h"

namespace pictone {

namespace {

// Only text is folded to lower case, so suffix must already be lower case. For "Take.WAV" and
// ".wav" the first 4 of 8 characters are dropped and ".WAV" is compared.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // Adding 32 turns an ASCII capital into its small letter ('W' is 87, 'w' is 119). Bytes of
        // multi-byte UTF-8 characters lie outside A to Z and pass unchanged.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// Extensions here and below are lower case and keep their dot, so a name like "pyramid" does not
// count as MIDI. The table's rows point into these arrays.
constexpr std::string_view kMidi[] = {".mid", ".midi"};
constexpr std::string_view kWav[] = {".wav"};
constexpr std::string_view kFlac[] = {".flac"};
constexpr std::string_view kOgg[] = {".ogg"};
constexpr std::string_view kOpus[] = {".opus"};
constexpr std::string_view kMp3[] = {".mp3"};
constexpr std::string_view kAiff[] = {".aiff", ".aif"};
constexpr std::string_view kMusicXml[] = {".musicxml", ".xml"};
constexpr std::string_view kMxl[] = {".mxl"};

// Extensions of picture, sound, video and document formats that pictone does not write. A user
// who names one expects that format; score text under such a name would be a surprise.
constexpr std::string_view kUnwritable[] = {
    // pictures
    ".png", ".bmp", ".dib", ".gif", ".jpg", ".jpeg", ".jpe", ".jfif", ".webp", ".tif", ".tiff",
    ".ico", ".cur", ".svg", ".svgz", ".psd", ".xcf", ".ppm", ".pgm", ".pbm", ".pnm", ".tga",
    ".heic", ".heif", ".avif", ".jxl", ".ase", ".aseprite", ".pcx", ".xpm", ".exr",
    // sound
    ".aac", ".m4a", ".m4b", ".wma", ".mp2", ".ac3", ".amr", ".ape", ".wv", ".au", ".snd", ".caf",
    ".w64", ".oga", ".spx", ".mka", ".ra", ".kar", ".rmi", ".mod", ".xm", ".s3m", ".it",
    // video
    ".mp4", ".m4v", ".mkv", ".webm", ".avi", ".mov", ".wmv", ".flv", ".mpg", ".mpeg", ".3gp",
    ".ogv", ".ts",
    // documents and notation
    ".pdf", ".ps", ".eps", ".doc", ".docx", ".odt", ".rtf", ".html", ".htm", ".epub", ".mscz",
    ".mscx", ".ly", ".abc", ".sib",
    // archives and programs
    ".zip", ".gz", ".xz", ".bz2", ".zst", ".7z", ".tar", ".exe", ".so", ".deb"};

// A name is matched against the rows in this order; the first whose extension ends it chooses.
const std::array kFormats = {
    OutputFormat{OutputKind::MuseScore,
                 {},
                 Res::resmuspathsavedialogfilter,
                 nullptr,
                 WriteScoreOutput,
                 AudioFormat::Wav,
                 Res::resmusekindname},
    OutputFormat{OutputKind::Midi, kMidi, Res::resmidipathsavedialogfilter, CheckPlayable,
                 WriteMidiOutput, AudioFormat::Wav, Res::resmidikindname},
    OutputFormat{OutputKind::Audio, kWav, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Wav, Res::resaudiokindname, "WAV"},
    OutputFormat{OutputKind::Audio, kFlac, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Flac, Res::resaudiokindname, "FLAC"},
    OutputFormat{OutputKind::Audio, kOgg, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Ogg, Res::resaudiokindname, "Ogg Vorbis"},
    OutputFormat{OutputKind::Audio, kOpus, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Opus, Res::resaudiokindname, "Opus"},
    OutputFormat{OutputKind::Audio, kMp3, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Mp3, Res::resaudiokindname, "MP3"},
    OutputFormat{OutputKind::Audio, kAiff, Res::resaudiopathsavedialogfilter, CheckPlayable,
                 WriteAudioOutput, AudioFormat::Aiff, Res::resaudiokindname, "AIFF"},
    OutputFormat{OutputKind::MusicXml, kMusicXml, Res::resmusicxmlpathsavedialogfilter,
                 CheckSheetMusic, WriteMusicXmlOutput, AudioFormat::Wav, Res::resmusicxmlkindname},
    OutputFormat{OutputKind::Mxl, kMxl, Res::resmusicxmlpathsavedialogfilter, CheckSheetMusic,
                 WriteMxlOutput, AudioFormat::Wav, Res::resmxlkindname},
    OutputFormat{OutputKind::Unwritable, kUnwritable, std::nullopt, RefuseUnwritable, nullptr,
                 AudioFormat::Wav, Res::resunwritablekindname},
};

}  // namespace

std::span<const OutputFormat> OutputFormats() {
    return kFormats;
}

// Only the very end of the name counts: "song.mid.txt" matches no row and falls back to the score.
const OutputFormat& OutputFormatOf(std::string_view path) {
    for (const OutputFormat& format : kFormats) {
        for (const std::string_view extension : format.extensions) {
            if (EndsWithNoCase(path, extension)) {
                return format;
            }
        }
    }
    return kFormats.front();
}

bool AudioFormatOfPath(std::string_view path, AudioFormat& format) {
    const OutputFormat& row = OutputFormatOf(path);
    // Rows of other kinds also carry a Wav value as filler, so the kind must be tested before
    // audio is read. On false, format keeps its old value.
    if (row.kind != OutputKind::Audio) {
        return false;
    }
    format = row.audio;
    return true;
}

std::string OutputKindName(const OutputFormat& format, const ResStrs& texts) {
    return FormatText(texts[format.name], {std::string(format.detail)});
}

std::string SaveDialogFilter(const ResStrs& texts) {
    // The score's filter names the score, then every file; the other kinds go between the two.
    const std::string& score = texts[*kFormats.front().filter];
    const std::size_t bar = score.find('|');
    // Finds the second bar, where the score's own name and pattern end. With "A|*.a|All|*" it is
    // at 5, so filter starts as "A|*.a" and "|All|*" is left for the end. With fewer than two
    // bars, rest is npos and the whole text is taken at once.
    const std::size_t rest = bar == std::string::npos ? bar : score.find('|', bar + 1);
    std::string filter = score.substr(0, rest);
    std::vector<Res> offered;
    for (const OutputFormat& format : OutputFormats().subspan(1)) {
        // The empty filter is tested first because it must not be dereferenced. The search keeps a
        // shared filter from appearing twice: the six audio rows add one entry, and so do the two
        // MusicXML rows.
        if (!format.filter ||
            std::find(offered.begin(), offered.end(), *format.filter) != offered.end()) {
            continue;
        }
        offered.push_back(*format.filter);
        filter += '|';
        filter += texts[*format.filter];
    }
    // The remainder begins with its own bar, so no separator is added; substr would throw if it
    // were given npos.
    if (rest != std::string::npos) {
        filter += score.substr(rest);
    }
    return filter;
}

}  // namespace pictone
