// Sheet music: the written timing of note lengths, the split of lengths into standard values,
// key signatures and spelling, clefs, and the MusicXML writer on small pictures (chords, rests,
// held notes, barline splits, every measure filled).
#include "formats/musicxmlfile.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "music/notation.h"

namespace pictone {
namespace {

struct TimingCase {
    const char* length;
    std::int64_t divisions;
    std::int64_t columnUnits;
    const char* tempo;  // for a tempo of 125
};

TEST(NotationTiming, powerOfTwoLengthsStayAndOthersBecomeStandardValuesAtAnExactTempo) {
    const TimingCase cases[] = {
        {"32", 8, 1, "125"},           {"1", 1, 4, "125"},     {"4", 1, 1, "125"},
        {"8.", 4, 3, "125"},           {"4..", 4, 7, "125"},   {"128", 32, 1, "125"},
        {"3", 1, 1, "93.75"},          {"12", 4, 1, "93.75"},  {"7", 2, 1, "109.375"},
        {"5.", 4, 3, "78.125"},        {"3..", 4, 7, "93.75"}, {"256", 32, 1, "250"},
        {"999", 32, 1, "975.5859375"},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.length);
        MusicTiming music;
        ASSERT_TRUE(ParseNoteLength(c.length, music.column));
        const NotationTiming timing = NotationTimingOf(music);
        EXPECT_EQ(timing.divisions, c.divisions);
        EXPECT_EQ(timing.columnUnits, c.columnUnits);
        EXPECT_EQ(timing.tempoText, c.tempo);
        // The sound is the music's: a column lasts as long at the written tempo as it does at the
        // music's.
        const double written = static_cast<double>(timing.columnUnits) /
                               static_cast<double>(timing.divisions) * 60 / timing.tempo;
        const double music_ = static_cast<double>(music.column.numerator) * 240 /
                              static_cast<double>(music.column.denominator) / 125;
        EXPECT_NEAR(written, music_, 1e-12);
    }
}

struct TempoCase {
    const char* length;
    int tempo;
    std::int64_t divisions;
    std::int64_t columnUnits;
    const char* written;
};

TEST(NotationTiming, writtenTemposLieWithin5To999WithValuesScaledByThePowerOfTwo) {
    const TempoCase cases[] = {
        // Too slow: longer values at a faster tempo.
        {"32", 1, 1, 1, "8"},
        {"32", 4, 4, 1, "8"},
        {"32", 5, 8, 1, "5"},
        {"3", 5, 1, 2, "7.5"},
        {"1", 1, 1, 32, "8"},
        {"8.", 2, 1, 3, "8"},
        // Too fast: shorter values than a 128th at a slower tempo.
        {"256", 499, 32, 1, "998"},
        {"256", 500, 64, 1, "500"},
        {"256", 889, 64, 1, "889"},
        {"999", 999, 256, 1, "974.6103515625"},
        {"128..", 999, 128, 7, "999"},
    };
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " at " + std::to_string(c.tempo));
        MusicTiming music;
        ASSERT_TRUE(ParseNoteLength(c.length, music.column));
        music.tempo = c.tempo;
        EXPECT_TRUE(NotationTempoFits(music));
        const NotationTiming timing = NotationTimingOf(music);
        EXPECT_EQ(timing.divisions, c.divisions);
        EXPECT_EQ(timing.columnUnits, c.columnUnits);
        EXPECT_EQ(timing.tempoText, c.written);
        const double written = static_cast<double>(timing.columnUnits) /
                               static_cast<double>(timing.divisions) * 60 / timing.tempo;
        const double music_ = static_cast<double>(music.column.numerator) * 240 /
                              static_cast<double>(music.column.denominator) / c.tempo;
        EXPECT_NEAR(written / music_, 1, 1e-12);
    }
    // Where even 1024th notes need a tempo above 999, nothing fits.
    for (const auto& [length, tempo] :
         {std::pair{"999..", 257}, {"999..", 999}, {"512...", 999}, {"256.....", 999}}) {
        SCOPED_TRACE(length);
        MusicTiming music;
        ASSERT_TRUE(ParseNoteLength(length, music.column));
        music.tempo = tempo;
        EXPECT_FALSE(NotationTempoFits(music));
    }
    // 7/3996 of a whole note at 256: 1024th notes at exactly 999.
    MusicTiming fits;
    ASSERT_TRUE(ParseNoteLength("999..", fits.column));
    fits.tempo = 256;
    EXPECT_TRUE(NotationTempoFits(fits));
}

std::string Values(std::int64_t position, std::int64_t length, std::int64_t divisions) {
    std::vector<NoteValue> values;
    SplitIntoValues(position, length, divisions, values);
    std::string text;
    for (const NoteValue& value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(value.denominator) +
                (value.dots != 0 ? "." : "");
    }
    return text;
}

TEST(NotationValues, lengthsSplitIntoStandardValuesThatStartWhereTheirSizeMay) {
    EXPECT_EQ(Values(0, 32, 8), "1");
    EXPECT_EQ(Values(0, 24, 8), "2.");
    EXPECT_EQ(Values(0, 3, 4), "8.");
    EXPECT_EQ(Values(3, 3, 4), "16 8");
    EXPECT_EQ(Values(4, 12, 4), "4 2");
    EXPECT_EQ(Values(1, 7, 8), "32 16 8");
    EXPECT_EQ(Values(0, 5, 1), "1 4");  // the caller splits at the barline; shown for the table
    EXPECT_EQ(Values(2, 1, 1), "4");
    EXPECT_EQ(Values(0, 3, 1), "2.");
    EXPECT_EQ(Values(1, 3, 1), "4 2");
}

struct PitchCase {
    const char* scale;
    int step;
    const char* written;  // step, alter, octave
};

std::string Written(const WrittenPitch& pitch) {
    return std::string(1, pitch.step) + (pitch.alter > 0 ? std::string(pitch.alter, '#') : "") +
           (pitch.alter < 0 ? std::string(-pitch.alter, 'b') : "") + std::to_string(pitch.octave);
}

TEST(NotationPitch, stepsAreSpelledInTheKeyWithMiddleCAsC4) {
    const PitchCase cases[] = {
        {"C-major", 35, "C4"},   {"C-major", 74, "G9"},           {"C-major", 7, "C0"},
        {"C-major", 6, "B-1"},   {"D-major", 37, "F#4"},          {"F-major", 38, "Bb4"},
        {"E-major", 36, "F#4"},  {"E-major", 41, "D#5"},          {"Bb-minor", 36, "C4"},
        {"Bb-minor", 37, "Db4"}, {"G-harmonic-minor", 41, "F#4"}, {"G-harmonic-minor", 37, "Bb3"},
        {"F#-major", 41, "E#4"}, {"A-harmonic-minor", 41, "G#4"}, {"D-dorian", 37, "F4"},
        {"C-blues", 38, "Gb4"},  {"C-chromatic", 36, "C#4"},      {"F-chromatic", 36, "Gb4"},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " " + std::to_string(c.step));
        ScaleKey scale;
        ASSERT_TRUE(ParseScale(c.scale, scale));
        const WrittenPitch pitch = PitchOfStep(scale, c.step);
        EXPECT_EQ(Written(pitch), c.written);
        // The written pitch sounds the step's key.
        const int natural[] = {9, 11, 0, 2, 4, 5, 7};
        EXPECT_EQ(12 * (pitch.octave + 1) + natural[pitch.step - 'A'] + pitch.alter,
                  KeyOfStep(scale, c.step));
    }
}

TEST(NotationKey, keySignaturesFollowTheScalesMajorKey) {
    const std::pair<const char*, KeySignature> cases[] = {
        {"C-major", {0, "major"}},
        {"E-major", {4, "major"}},
        {"F#-major", {6, "major"}},
        {"Db-major", {-5, "major"}},
        {"A-minor", {0, "minor"}},
        {"Bb-minor", {-5, "minor"}},
        {"D-dorian", {0, "dorian"}},
        {"E-phrygian", {0, "phrygian"}},
        {"G-harmonic-minor", {-2, "minor"}},
        {"C-blues", {-3, "minor"}},
        {"D-major-pentatonic", {2, "major"}},
        {"C-chromatic", {0, ""}},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        ScaleKey scale;
        ASSERT_TRUE(ParseScale(name, scale));
        const KeySignature key = KeySignatureOf(scale);
        EXPECT_EQ(key.fifths, expected.fifths);
        EXPECT_EQ(key.mode, expected.mode);
    }
}

struct ClefCase {
    int lowest;
    int highest;
    const char* clef;  // sign, octave change, "/", octave line
};

// The staff step of a key, counting letters from C-1 (sharps on their letter).
int StaffStep(int key) {
    static constexpr int kStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return key / 12 * 7 + kStep[key % 12];
}

TEST(NotationClef, theClefSuitsTheRangeAndReadsAsItSounds) {
    const ClefCase cases[] = {
        {60, 79, "G0/0"},   {40, 55, "F0/0"},  {12, 30, "F-2/0"},  {30, 45, "F-1/0"},
        {80, 88, "G1/0"},   {90, 100, "G2/0"}, {100, 112, "G2/1"}, {113, 127, "G2/1"},
        {119, 127, "G2/1"}, {12, 127, "G0/0"}, {12, 20, "F-2/0"},  {62, 62, "G0/0"},
    };
    for (const ClefCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowest) + ".." + std::to_string(c.highest));
        const Clef clef = ClefForRange(c.lowest, c.highest);
        EXPECT_EQ(std::string(1, clef.sign) + std::to_string(clef.octaveChange) + "/" +
                      std::to_string(clef.ottava),
                  c.clef);
        // Read as printed, the middle line sounds what the notes sound: B4 on a treble clef's,
        // D3 on a bass clef's, moved by the clef's octaves and the octave line.
        const int plain = clef.sign == 'G' ? 71 : 50;
        EXPECT_EQ(plain + 12 * (clef.octaveChange + clef.ottava), clef.middle);
        EXPECT_EQ(clef.line, clef.sign == 'G' ? 2 : 4);
        // Only 8va lines, which every reader labels as it plays them.
        EXPECT_LE(clef.ottava, 1);
        if (c.highest - c.lowest <= 19) {
            // A range of up to a twelfth lies within four ledger lines of the staff.
            EXPECT_LE(StaffStep(c.highest) - StaffStep(clef.middle), 12);
            EXPECT_LE(StaffStep(clef.middle) - StaffStep(c.lowest), 12);
        }
    }
}

TEST(NotationRange, rowsBelowOctaveZeroAreNotWritableAndAnOffsetThatFitsIsNamed) {
    const ScaleKey major;
    EXPECT_TRUE(RowsWritable(major, 68, 0));   // steps 7..74: C0 to G9
    EXPECT_FALSE(RowsWritable(major, 69, 0));  // step 6 is B-1
    EXPECT_FALSE(RowsWritable(major, 10, 60));
    EXPECT_EQ(WritableTopOffset(major, 10, 65, 60), 58);
    EXPECT_EQ(WritableTopOffset(major, 75, 0, 0), -1);
}

// Collects the file a writer makes.
class StringSink final : public ByteSink {
  public:
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

class MusicXmlTest : public test::EngineTest {
  protected:
    // A picture from rows of keys: R red, B blue, . white (silent with -T's white).
    void Picture(const std::vector<std::string>& rows, int topOffset) {
        const int width = static_cast<int>(rows[0].size());
        const int height = static_cast<int>(rows.size());
        std::vector<Colour> pixels;
        for (const std::string& row : rows) {
            for (const char key : row) {
                pixels.push_back(key == 'R' ? 0x281EDCu : key == 'B' ? 0xDC281Eu : 0xFFFFFFu);
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 75 - height;
        state.TopOffset = topOffset;
        ASSERT_TRUE(CountColours(engine));
        // White is silent.
        state.UseTransparentColour = false;
        for (int i = 0; i < state.PaletteCount; ++i) {
            if (state.Palette[static_cast<std::size_t>(i)] == 0xFFFFFF) {
                state.UseTransparentColour = true;
                state.TransparentIndex = i;
            }
        }
    }
    std::string Write(const char* length, const Arrangement& arrangement = {}) {
        MusicTiming timing;
        EXPECT_TRUE(ParseNoteLength(length, timing.column));
        const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr, false);
        const Performance performance(piece, timing, arrangement);
        StringSink sink;
        EXPECT_TRUE(WriteMusicXml(performance, "pic.bmp", sink));
        CheckMeasuresFilled(sink.text);
        return sink.text;
    }
    // Every measure of every part lasts four quarters: the durations of its notes that are not
    // a chord's later notes add up to 4 × divisions.
    static void CheckMeasuresFilled(const std::string& xml) {
        const std::regex divisions("<divisions>(\\d+)</divisions>");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(xml, match, divisions));
        const long whole = 4 * std::stol(match[1]);
        const std::regex token("<measure number=\"(\\d+)\">|<note>(<chord/>)?|<duration>(\\d+)<");
        long sum = -1;
        bool chord = false;
        int measures = 0;
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (m[1].matched) {
                if (sum >= 0) {
                    EXPECT_EQ(sum, whole) << "measure before " << m[1];
                }
                sum = 0;
                ++measures;
            } else if (m[3].matched) {
                if (!chord) {
                    sum += std::stol(m[3]);
                }
            } else {
                chord = m[2].matched;
            }
        }
        EXPECT_EQ(sum, whole) << "the last measure";
        EXPECT_GT(measures, 0);
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(MusicXmlTest, columnsAreChordsOrRestsAndTheLastMeasureIsFilled) {
    // At offset 40 the rows are steps 34 (B3) and 33 (A3).
    Picture({"RR.R", "B.RR"}, 40);
    const std::string xml = Write("4");
    EXPECT_NE(xml.find("<part-name>A(DC1E28)</part-name>"), std::string::npos);
    EXPECT_NE(xml.find("<part-name>B(1E28DC)</part-name>"), std::string::npos);
    EXPECT_NE(xml.find("<midi-channel>2</midi-channel><midi-program>1</midi-program>"),
              std::string::npos);
    EXPECT_EQ(Count(xml, "<part id="), 2);
    EXPECT_EQ(Count(xml, "<sound tempo=\"125\"/>"), 1);
    // Track A (red): B3, B3, A3, the chord A3 B3; no ties without hold.
    const std::string a = xml.substr(xml.find("<part id=\"P1\">"),
                                     xml.find("<part id=\"P2\">") - xml.find("<part id=\"P1\">"));
    EXPECT_EQ(Count(a, "<step>B</step><octave>3</octave>"), 3);
    EXPECT_EQ(Count(a, "<step>A</step><octave>3</octave>"), 2);
    EXPECT_EQ(Count(a, "<chord/><pitch><step>B</step>"), 1);
    EXPECT_EQ(Count(a, "<tie "), 0);
    EXPECT_EQ(Count(a, "<rest"), 0);
    // Track B (blue): a quarter, then three quarters of rest.
    const std::string b = xml.substr(xml.find("<part id=\"P2\">"));
    EXPECT_EQ(Count(b, "<step>A</step><octave>3</octave>"), 1);
    EXPECT_NE(b.find("<note><rest/><duration>1</duration><voice>1</voice><type>quarter</type>"),
              std::string::npos);
    EXPECT_NE(b.find("<note><rest/><duration>2</duration><voice>1</voice><type>half</type>"),
              std::string::npos);
}

TEST_F(MusicXmlTest, aHeldRunAcrossTheBarlineIsTiedBothWays) {
    Picture({"RRRRRR"}, 40);
    Arrangement held;
    held.tracks.push_back(TrackSound{});
    held.tracks[0].hold = true;
    const std::string xml = Write("4", held);
    // Six quarters: a whole note tied to a half note in the second measure, then a half rest.
    EXPECT_EQ(Count(xml, "<measure number="), 2);
    EXPECT_EQ(Count(xml, "<type>whole</type>"), 1);
    EXPECT_EQ(Count(xml, "<tie type=\"start\"/>"), 1);
    EXPECT_EQ(Count(xml, "<tie type=\"stop\"/>"), 1);
    EXPECT_EQ(Count(xml, "<tied type=\"start\"/>"), 1);
    EXPECT_EQ(Count(xml, "<tied type=\"stop\"/>"), 1);
    const std::size_t second = xml.find("<measure number=\"2\">");
    EXPECT_NE(
        xml.find("<duration>2</duration><tie type=\"stop\"/><voice>1</voice><type>half", second),
        std::string::npos);
    // Without hold, each column is struck: six quarter notes and no ties.
    const std::string struck = Write("4");
    EXPECT_EQ(Count(struck, "<type>quarter</type>"), 6);
    EXPECT_EQ(Count(struck, "<tie "), 0);
}

TEST_F(MusicXmlTest, aHeldNoteTiesIntoTheChordItGoesOnInWhileNewNotesAreStruck) {
    // Row 0 sounds in columns 0 to 2, row 1 only in column 1.
    Picture({"RRR", ".R."}, 40);
    Arrangement held;
    held.tracks.push_back(TrackSound{});
    held.tracks[0].hold = true;
    const std::string xml = Write("8", held);
    // Column 1 is a chord: A3 new, B3 tied from column 0 and on to column 2.
    EXPECT_NE(xml.find("<note><pitch><step>A</step><octave>3</octave></pitch><duration>1</"
                       "duration><voice>1</voice><type>eighth</type></note>\n<note><chord/><pitch>"
                       "<step>B</step><octave>3</octave></pitch><duration>1</duration><tie "
                       "type=\"stop\"/><tie type=\"start\"/>"),
              std::string::npos);
    EXPECT_EQ(Count(xml, "<tie type=\"start\"/>"), 2);
    EXPECT_EQ(Count(xml, "<tie type=\"stop\"/>"), 2);
}

TEST_F(MusicXmlTest, oddLengthsAndLongPicturesFillEveryMeasure) {
    std::string row(37, 'R');
    for (std::size_t x = 0; x < row.size(); x += 5) {
        row[x] = '.';
    }
    Picture({row, std::string(37, 'B')}, 40);
    for (const char* length : {"3", "12", "7", "5.", "4..", "1", "2.", "256"}) {
        SCOPED_TRACE(length);
        Arrangement held;
        held.tracks.resize(2);
        held.tracks[1].hold = true;
        Write(length, held);
    }
}

TEST_F(MusicXmlTest, mutedTracksAndPicturesWithoutNotesAreRests) {
    Picture({"RB"}, 40);
    Arrangement muted;
    muted.tracks.resize(2);
    muted.tracks[0].mute = true;
    const std::string xml = Write("4", muted);
    EXPECT_EQ(Count(xml, "<part id="), 2);
    EXPECT_EQ(Count(xml, "<pitch>"), 1);
    Picture({"...."}, 40);
    const std::string silent = Write("4");
    EXPECT_EQ(Count(silent, "<part id="), 1);
    EXPECT_EQ(Count(silent, "<rest measure=\"yes\"/>"), 1);
}

TEST_F(MusicXmlTest, theStaffSizeSuitsTheMostCrowdedMeasure) {
    // The same notes struck in every column, or held as one: 40 columns, more than a measure of
    // 32nds.
    Picture({std::string(40, 'R'), std::string(40, 'B')}, 40);
    const auto staff = [](const std::string& xml) {
        const std::size_t at = xml.find("<millimeters>");
        return xml.substr(at + 13, xml.find('<', at + 13) - at - 13);
    };
    Arrangement held;
    held.tracks.resize(2);
    held.tracks[0].hold = true;
    held.tracks[1].hold = true;
    EXPECT_EQ(staff(Write("32", held)), "7.00");
    const std::string struck = Write("32");
    EXPECT_EQ(staff(struck), "4.84");
    EXPECT_EQ(Count(struck, "<defaults>"), 1);
    EXPECT_LT(struck.find("</identification>"), struck.find("<defaults>"));
    EXPECT_LT(struck.find("</defaults>"), struck.find("<part-list>"));
}

TEST_F(MusicXmlTest, theKeyClefAndTitleAreWritten) {
    // The top row, in octave 9: written as it sounds, two octaves up by the clef and one by the
    // 8va line.
    Picture({"R"}, 0);
    Arrangement arrangement;
    ASSERT_TRUE(ParseScale("Eb-major", arrangement.scale));
    MusicTiming timing;
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr, false);
    const Performance performance(piece, timing, arrangement);
    StringSink sink;
    ASSERT_TRUE(WriteMusicXml(performance, "a<&\x01\xff.bmp", sink));
    EXPECT_NE(sink.text.find("<work-title>a&lt;&amp;??.bmp</work-title>"), std::string::npos);
    EXPECT_NE(sink.text.find("<key><fifths>-3</fifths><mode>major</mode></key>"),
              std::string::npos);
    EXPECT_NE(sink.text.find("<clef><sign>G</sign><line>2</line><clef-octave-change>2</"
                             "clef-octave-change></clef>"),
              std::string::npos);
    EXPECT_NE(sink.text.find("<pitch><step>B</step><alter>-1</alter><octave>9</octave></pitch>"),
              std::string::npos);
    EXPECT_EQ(Count(sink.text, "<octave-shift type=\"down\" size=\"8\"/>"), 1);
    EXPECT_EQ(Count(sink.text, "<octave-shift type=\"stop\" size=\"8\"/>"), 1);
    EXPECT_EQ(Count(sink.text, "<octave-shift"), 2);
}

}  // namespace
}  // namespace pictone
