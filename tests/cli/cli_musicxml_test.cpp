// Sheet music from the command line: MusicXML by name, and the refusal of pictures whose rows fall
// below octave 0. What MuseScore and LilyPond make of the files is tested by
// musicxml_readers_test.py.
#include <filesystem>
#include <vector>

#include "cli_fixture.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

using MusicXml = CliTest;

TEST_F(MusicXml, namesInAnyCaseGiveMusicXmlAndCompressedMusicXml) {
    WriteExample();
    for (const std::string name : {"a.musicxml", "b.XML", "c.MusicXML"}) {
        ASSERT_EQ(Run({"-O", "4", "-o", name, "pic.bmp"}).status, 0) << name;
        const std::string xml = ReadFile(dir.File(name));
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0U) << name;
        EXPECT_NE(xml.find("<score-partwise version=\"4.0\">"), std::string::npos);
        EXPECT_NE(xml.find("<part-name>A(FF0000)</part-name>"), std::string::npos);
        EXPECT_NE(xml.find("<work-title>pic.bmp</work-title>"), std::string::npos);
        EXPECT_TRUE(xml.ends_with("</part>\n</score-partwise>\n"));
    }
    ASSERT_EQ(Run({"-O", "4", "-o", "d.MXL", "pic.bmp"}).status, 0);
    const std::string mxl = ReadFile(dir.File("d.MXL"));
    // A ZIP container whose first entry is the stored media type.
    EXPECT_EQ(mxl.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(mxl.substr(30, 8), "mimetype");
    EXPECT_EQ(mxl.substr(38, 34), "application/vnd.recordare.musicxml");
}

TEST_F(MusicXml, rowsBelowOctaveZeroAreRefusedNamingAnOffsetThatFits) {
    WriteColours("tall.bmp", 1, 10);
    const ProgramResult low = Run({"-O", "60", "-o", "tall.musicxml", "tall.bmp"});
    EXPECT_EQ(low.status, 1);
    EXPECT_EQ(low.err,
              "Error: MusicXML cannot write notes below octave 0, where the lowest rows of the "
              "picture fall in the scale C-major: a top offset of 58 fits.\n");
    EXPECT_FALSE(fs::exists(dir.File("tall.musicxml")));
    // The offset named fits; the MIDI file of the same rows is written as before.
    EXPECT_EQ(Run({"-O", "58", "-o", "tall.mxl", "tall.bmp"}).status, 0);
    EXPECT_EQ(Run({"-O", "60", "-o", "tall.mid", "tall.bmp"}).status, 0);
    // 75 rows reach below octave 0 at every offset.
    WriteColours("full.bmp", 1, 75);
    const ProgramResult full = Run({"-o", "full.mxl", "full.bmp"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "Error: MusicXML cannot write notes below octave 0, where the lowest rows of the "
              "picture fall in the scale C-major at every top offset: the picture has too many "
              "rows for sheet music.\n");
    EXPECT_FALSE(fs::exists(dir.File("full.mxl")));
    // A length that cannot be played is refused as for MIDI.
    const ProgramResult length = Run({"-l", "x", "-o", "tall.xml", "tall.bmp"});
    EXPECT_EQ(length.status, 1);
    EXPECT_FALSE(fs::exists(dir.File("tall.xml")));
}

TEST_F(MusicXml, temposReadersWouldClampAreWrittenScaledAndTooFastOnesAreRefused) {
    WriteExample();
    const struct {
        std::vector<std::string> options;
        const char* tempo;
        const char* type;
    } cases[] = {{{"-p", "1"}, "8", "quarter"},
                 {{"-l", "3", "-p", "5"}, "7.5", "half"},
                 {{"-l", "256", "-p", "889"}, "889", "256th"}};
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-O", "4", "-o", "t.musicxml", "pic.bmp"});
        ASSERT_EQ(Run(args).status, 0) << c.tempo;
        const std::string xml = ReadFile(dir.File("t.musicxml"));
        EXPECT_NE(xml.find(std::string("<sound tempo=\"") + c.tempo + "\"/>"), std::string::npos)
            << c.tempo;
        EXPECT_NE(xml.find(std::string("<type>") + c.type + "</type>"), std::string::npos)
            << c.tempo;
    }
    dir.Write("fast.mxl", "old content");
    for (const std::string name : {"fast.musicxml", "fast.mxl"}) {
        const ProgramResult fast = Run({"-l", "999..", "-p", "999", "-o", name, "pic.bmp"});
        EXPECT_EQ(fast.status, 1);
        EXPECT_EQ(fast.err,
                  "Error: MusicXML cannot write the note length \"999..\" at tempo 999: even as "
                  "1024th notes, its columns would need a tempo above 999, the fastest that "
                  "notation programs play. Choose a longer note length or a slower tempo.\n");
    }
    EXPECT_FALSE(fs::exists(dir.File("fast.musicxml")));
    EXPECT_EQ(ReadFile(dir.File("fast.mxl")), "old content");
    // The MIDI file of the same music is written as before.
    EXPECT_EQ(Run({"-l", "999..", "-p", "999", "-o", "fast.mid", "pic.bmp"}).status, 0);
}

TEST_F(MusicXml, failedWritesNameTheFileAndTheReason) {
    WriteExample();
    for (const std::string name : {"full.xml", "full.mxl"}) {
        // A device is written directly, the compressed file too.
        fs::create_symlink("/dev/full", dir.File(name));
        const ProgramResult result = Run({"-O", "4", "-o", name, "pic.bmp"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err,
                  "Error: Unable to write file \"" + name + "\" (No space left on device)\n");
    }
    const ProgramResult missing = Run({"-O", "4", "-o", "no/such/x.mxl", "pic.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "Error: Unable to create file \"no/such/x.mxl\" (No such file or directory)\n");
}

}  // namespace
}  // namespace pictone::test
