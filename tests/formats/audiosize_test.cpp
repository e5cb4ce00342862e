// Sound files whose 32-bit size fields cannot hold the sound: refused through the one place that
// writes every output, before anything is written, with a message that names the kind refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "formats/outputfile.h"

namespace pictone {
namespace {

class AudioSizeTest : public test::EngineTest {};

TEST_F(AudioSizeTest, aWavOrAiffPast4GiBIsRefusedNamingItsKindAndLeavesTheOldFile) {
    // 210 whole notes at 1 a minute: 210 × 240 s, 4.4 GB of 16-bit samples.
    state.Picture->Assign(210, 1, std::vector<Colour>(210, 0x0000FF));
    ASSERT_TRUE(CountColours(engine));
    state.NoteLength = "1";
    state.Tempo = 1;
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"long.wav", "a WAV"}, {"long.aiff", "an AIFF"}, {"long.AIF", "an AIFF"}};
    for (const auto& c : cases) {
        output.shown.clear();
        state.OutputPath = dir.Write(c.name, "old content");
        EXPECT_FALSE(WriteOutput(engine)) << c.name;
        EXPECT_EQ(output.Texts(),
                  std::vector<std::string>{"Error: The sound of this score would make \"" +
                                           state.OutputPath + "\" larger than 4 GiB, more than " +
                                           c.kind + " file can hold: save it as FLAC (.flac) " +
                                           "instead."});
        EXPECT_EQ(test::ReadFile(state.OutputPath), "old content");
        std::filesystem::remove(state.OutputPath);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.name;
    }
}

}  // namespace
}  // namespace pictone
