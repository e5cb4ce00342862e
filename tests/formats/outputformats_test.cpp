// The table of output kinds: which kind a name chooses, and the texts that name the kinds (the
// refusal of an unwritable name, the save dialogs' filters, the manual page) in English and in
// every shipped catalogue, so that a kind added to the table cannot be left out of them.
#include "formats/outputformats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/outputfile.h"
#include "res/translations.h"

namespace pictone {
namespace {

// Only the last extension counts: "a.wav.mus" is a .mus name, and the dot in "dir.mid/score"
// belongs to the folder, so that name has no extension and falls to MuseScore like plain "a". An
// extension outside the writable ones gives Unwritable instead of that default, and a mere prefix
// such as ".xm" does not match ".xml".
TEST(OutputFormats, theKindFollowsTheExtensionWhateverItsCase) {
    struct Case {
        const char* path;
        OutputKind kind;
    };
    for (const Case c : {
             Case{"a.mus", OutputKind::MuseScore},
             Case{"a", OutputKind::MuseScore},
             Case{"wav", OutputKind::MuseScore},
             Case{"a.wav.mus", OutputKind::MuseScore},
             Case{"dir.mid/score", OutputKind::MuseScore},
             Case{"a.mid", OutputKind::Midi},
             Case{"A.MIDI", OutputKind::Midi},
             Case{"a.wav", OutputKind::Audio},
             Case{"dir/A.WAV", OutputKind::Audio},
             Case{"x.Flac", OutputKind::Audio},
             Case{"song.OGG", OutputKind::Audio},
             Case{"a.opus", OutputKind::Audio},
             Case{"a.mp3", OutputKind::Audio},
             Case{"a.aiff", OutputKind::Audio},
             Case{"a.AIF", OutputKind::Audio},
             Case{"a.musicxml", OutputKind::MusicXml},
             Case{"a.XML", OutputKind::MusicXml},
             Case{"a.mxl", OutputKind::Mxl},
             Case{"a.png", OutputKind::Unwritable},
             Case{"a.oga", OutputKind::Unwritable},
             Case{"a.PDF", OutputKind::Unwritable},
             Case{"a.abc", OutputKind::Unwritable},
             Case{"a.xm", OutputKind::Unwritable},
         }) {
        EXPECT_EQ(OutputKindOf(c.path), c.kind) << c.path;
    }
}

// The return value tells whether the name is audio, and the encoding comes back through the second
// argument. The Wav in the rows marked false only fills the field and is not compared.
TEST(OutputFormats, audioNamesChooseTheirEncodingAndNoOtherNameIsAudio) {
    struct Case {
        const char* path;
        bool audio;
        AudioFormat format;
    };
    for (const Case c :
         {Case{"a.wav", true, AudioFormat::Wav}, Case{"dir/A.WAV", true, AudioFormat::Wav},
          Case{"x.Flac", true, AudioFormat::Flac}, Case{"song.OGG", true, AudioFormat::Ogg},
          Case{"a.opus", true, AudioFormat::Opus}, Case{"a.mp3", true, AudioFormat::Mp3},
          Case{"a.aiff", true, AudioFormat::Aiff}, Case{"a.aif", true, AudioFormat::Aiff},
          Case{"a.mus", false, AudioFormat::Wav}, Case{"a.mid", false, AudioFormat::Wav},
          Case{"wav", false, AudioFormat::Wav}, Case{"a.wav.mus", false, AudioFormat::Wav},
          Case{"a.oga", false, AudioFormat::Wav}}) {
        // Starting from Wav means that the Flac, Ogg, Opus, Mp3 and Aiff rows pass only if the
        // call really stores its answer.
        AudioFormat format = AudioFormat::Wav;
        EXPECT_EQ(AudioFormatOfPath(c.path, format), c.audio) << c.path;
        if (c.audio) {
            EXPECT_EQ(format, c.format) << c.path;
        }
    }
}

TEST(OutputFormats, everyRowIsChosenByItsOwnNamesAndEveryWrittenKindIsOffered) {
    for (const OutputFormat& format : OutputFormats()) {
        for (const std::string_view extension : format.extensions) {
            // Comparing addresses checks that the lookup returns the very row of the table, not an
            // equal copy. An extension listed in two rows would fail for one of them.
            EXPECT_EQ(&OutputFormatOf("name" + std::string(extension)), &format) << extension;
        }
        // Later tests rely on this pairing: they test the writer and then dereference the filter.
        EXPECT_EQ(format.write != nullptr, format.filter.has_value())
            << "a kind is written exactly when the save dialogs offer it";
    }
    // The first row is the default for names without an extension. Its own extension list is
    // empty, so the loops over extensions, here and in the tests below, do not reach ".mus"; the
    // cases with literal names cover it.
    EXPECT_EQ(OutputFormats().front().kind, OutputKind::MuseScore);
    EXPECT_TRUE(OutputFormats().front().extensions.empty());
}

// The texts in English and in every shipped catalogue.
std::vector<std::pair<std::string, ResStrs>> EveryLanguage() {
    // The one element made here holds default-constructed texts, which are the English ones.
    std::vector<std::pair<std::string, ResStrs>> languages(1);
    languages[0].first = "en";
    for (const auto& entry : std::filesystem::directory_iterator(PICTONE_CATALOGUES)) {
        if (entry.path().extension() == ".po") {
            // Fresh texts for each catalogue keep one language's strings from showing up in the
            // next, and an entry the catalogue lacks stays visible as English.
            ResStrs texts;
            ApplyCatalogueFile(texts, entry.path().string());
            languages.emplace_back(entry.path().filename().string(), texts);
        }
    }
    // English and at least two catalogues; with an empty folder the loops over languages would
    // otherwise pass having checked English alone.
    EXPECT_GE(languages.size(), 3u);
    return languages;
}

// Whether `text` names `extension` as a word of its own: not followed by a letter or digit, so that
// ".mid" is not found in ".midi" alone.
bool Names(const std::string& text, std::string_view extension) {
    // A rejected hit does not end the search. In ".midi, .mid" the hit for ".mid" at 0 is followed
    // by "i", so the search resumes at 1 and accepts the hit at 7, which ends the text.
    for (std::size_t at = text.find(extension); at != std::string::npos;
         at = text.find(extension, at + 1)) {
        const std::size_t end = at + extension.size();
        // The cast matters because translated texts hold non-ASCII bytes, and isalnum is undefined
        // for a negative char.
        if (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))) {
            return true;
        }
    }
    return false;
}

TEST(OutputFormats, theRefusalAndTheFiltersNameEveryWrittenExtensionInEveryLanguage) {
    for (const auto& [language, texts] : EveryLanguage()) {
        const std::string dialogs = SaveDialogFilter(texts);
        for (const OutputFormat& format : OutputFormats()) {
            for (const std::string_view extension : format.extensions) {
                const std::string pattern = "*" + std::string(extension);
                // A row that has extensions but no writer must stay out of the dialogs. Skipping
                // the rest also avoids dereferencing its filter, which is empty.
                if (!format.write) {
                    EXPECT_FALSE(Names(dialogs, pattern)) << language << " " << extension;
                    continue;
                }
                EXPECT_TRUE(Names(texts[Res::reseunwritablekind], extension))
                    << language << " " << extension;
                EXPECT_TRUE(Names(texts[*format.filter], pattern)) << language << " " << extension;
                EXPECT_TRUE(Names(dialogs, pattern)) << language << " " << extension;
            }
        }
    }
}

// Labels and patterns alternate between bars, with semicolons inside a pattern list. Kinds can
// share one entry: .mxl has its own OutputKind yet sits in the MusicXML entry, which must appear
// only once.
TEST(OutputFormats, theDialogsOfferTheScoreThenEachKindOnceThenAllFiles) {
    const ResStrs texts;
    EXPECT_EQ(SaveDialogFilter(texts),
              "Muse Data File|*.mus|MIDI File|*.mid;*.midi|"
              "Audio File|*.wav;*.flac;*.ogg;*.opus;*.mp3;*.aiff;*.aif|"
              "MusicXML File|*.musicxml;*.mxl;*.xml|All Files|*.*");
}

TEST(OutputFormats, everyKindHasItsNameInEveryLanguage) {
    const ResStrs english;
    const std::pair<const char*, const char*> cases[] = {
        {"a.mus", "Muse data file"},
        {"a", "Muse data file"},
        {"a.MID", "MIDI file"},
        {"a.midi", "MIDI file"},
        {"a.wav", "Audio, WAV"},
        {"a.Flac", "Audio, FLAC"},
        {"a.ogg", "Audio, Ogg Vorbis"},
        {"a.opus", "Audio, Opus"},
        {"a.mp3", "Audio, MP3"},
        {"a.aiff", "Audio, AIFF"},
        {"a.aif", "Audio, AIFF"},
        {"a.musicxml", "Sheet music, MusicXML"},
        {"a.xml", "Sheet music, MusicXML"},
        {"a.mxl", "Sheet music, compressed MusicXML"},
        {"a.png", "Not a kind of file pictone writes"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(OutputKindName(OutputFormatOf(path), english), name) << path;
    }
    // Translated, the format's own name (FLAC) stays as it is.
    for (const char* language : {"de", "ja"}) {
        ResStrs texts;
        ApplyCatalogueFile(texts, std::string(PICTONE_CATALOGUES) + "/pictone." + language + ".po");
        for (const OutputFormat& format : OutputFormats()) {
            const std::string name = OutputKindName(format, texts);
            // A catalogue that failed to load would leave the English name, so a difference shows
            // that the translation was applied.
            EXPECT_NE(name, OutputKindName(format, english)) << language;
            EXPECT_NE(name.find(format.detail), std::string::npos) << language << " " << name;
            // The placeholder must be replaced by the detail, not shown to the user.
            EXPECT_EQ(name.find("%0:s"), std::string::npos) << language << " " << name;
        }
    }
}

TEST(OutputFormats, theManualPageNamesEveryWrittenExtension) {
    std::ifstream file(PICTONE_MANUAL_PAGE);
    std::stringstream page;
    page << file.rdbuf();
    // A page that could not be opened also reads as empty, and the test stops here.
    ASSERT_FALSE(page.str().empty());
    for (const OutputFormat& format : OutputFormats()) {
        if (!format.write) {
            continue;
        }
        for (const std::string_view extension : format.extensions) {
            // The extension must be the first argument of a bold macro: .B alone, or .BR when
            // roman text such as a comma follows. Names keeps ".B .midi" from counting as ".B
            // .mid".
            EXPECT_TRUE(Names(page.str(), ".B " + std::string(extension)) ||
                        Names(page.str(), ".BR " + std::string(extension)))
                << extension;
        }
    }
}

}  // namespace
}  // namespace pictone
