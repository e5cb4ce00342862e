/*
 * Checks that initialising replaces earlier values with the defaults and supplies an empty picture
 * and an empty score list, and that releasing works when no bitmap was ever loaded.
 */
#include "engine/converterstate.h"

#include <gtest/gtest.h>

namespace pictone {
namespace {

TEST(ConverterState, startsWithItsDefaultsAndReleasesWithoutALoad) {
    // Both flags and the tempo start away from their defaults, so the checks fail unless
    // InitConverterState writes them: 7 has to become 125.
    RunSettings settings{true, true};
    ConverterState state;
    state.Tempo = 7;
    InitConverterState(settings, state);

    EXPECT_FALSE(settings.Verbose);
    EXPECT_FALSE(settings.WizardMode);
    EXPECT_TRUE(state.BitmapPath.empty());
    EXPECT_TRUE(state.OutputPath.empty());
    ASSERT_NE(state.Picture, nullptr);
    EXPECT_EQ(state.Picture->Width(), 0);
    EXPECT_EQ(state.Picture->Height(), 0);
    EXPECT_EQ(state.PaletteCount, 0);
    EXPECT_EQ(state.NoteColourCount, 0);
    EXPECT_EQ(state.MaxTopOffset, 0);
    EXPECT_EQ(state.TopOffset, 0);
    EXPECT_EQ(state.NoteType, 1);
    EXPECT_EQ(state.NoteLength, "32");
    EXPECT_EQ(state.Tempo, 125);
    EXPECT_FALSE(state.UseTransparentColour);
    EXPECT_EQ(state.TransparentIndex, 0);
    ASSERT_NE(state.ScoreLines, nullptr);
    EXPECT_EQ(state.ScoreLines->Count(), 0u);
    EXPECT_FALSE(state.OnProgress);

    ReleaseConverterState(state);
    EXPECT_EQ(state.Picture, nullptr);
    EXPECT_EQ(state.ScoreLines, nullptr);
}

}  // namespace
}  // namespace pictone
