// The merged event stream a MIDI port plays: from the first column, the MIDI file's events in the
// order a player merges its tracks; from any later column, the same events after it, with every
// key struck there released again by the end.
#include "music/midievents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "formats/midifile.h"

namespace pictone {
namespace {

struct StringSink final : public MidiSink {
    bool Write(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }
    std::string bytes_;
};

// The channel messages of a Standard MIDI File with the tick each sounds at, merged by tick, the
// tracks in their order at the same tick (a stable sort, as players merge them).
std::vector<std::pair<std::int64_t, ChannelMessage>> FileEvents(const std::string& file) {
    std::vector<std::tuple<std::int64_t, int, ChannelMessage>> events;
    std::size_t at = 14;
    auto byte = [&] { return static_cast<std::uint8_t>(file.at(at++)); };
    auto varint = [&] {
        std::int64_t value = 0;
        std::uint8_t b = 0;
        do {
            b = byte();
            value = value << 7 | (b & 0x7F);
        } while ((b & 0x80) != 0);
        return value;
    };
    for (int track = 0; at < file.size(); ++track) {
        EXPECT_EQ(file.substr(at, 4), "MTrk");
        at += 8;
        std::int64_t tick = 0;
        std::uint8_t status = 0;
        for (bool end = false; !end;) {
            tick += varint();
            std::uint8_t first = byte();
            if (first == 0xFF) {
                end = byte() == 0x2F;
                at += static_cast<std::size_t>(varint());
                continue;
            }
            if ((first & 0x80) != 0) {
                status = first;
                first = byte();
            }
            ChannelMessage message{{status, first, 0}, 2};
            if ((status & 0xF0) != 0xC0) {
                message.bytes[2] = byte();
                message.size = 3;
            }
            events.emplace_back(tick, track, message);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<std::pair<std::int64_t, ChannelMessage>> merged;
    for (const auto& [tick, track, message] : events) {
        merged.emplace_back(tick, message);
    }
    return merged;
}

std::vector<TimedMessage> AllEvents(const Performance& performance, std::int64_t first) {
    PerformanceEvents walk(performance, first);
    std::vector<TimedMessage> all;
    std::vector<TimedMessage> stretch;
    while (walk.Next(stretch)) {
        all.insert(all.end(), stretch.begin(), stretch.end());
    }
    return all;
}

class MidiEventsTest : public test::EngineTest {
  protected:
    // A picture of `width` columns and `height` rows in 17 colours (16 tracks with the first
    // silent), in runs of repeated columns, mostly the two tracks that share a channel.
    void RandomPicture(int width, unsigned seed, int height = 6) {
        std::mt19937 random(seed);
        std::vector<Colour> pixels(static_cast<std::size_t>(width) * height);
        for (int i = 0; i < 17; ++i) {
            pixels[static_cast<std::size_t>(i % height) * width + i / height] = ColourOf(i);
        }
        for (int x = 3; x < width;) {
            const int run = 1 + static_cast<int>(random() % 5);
            std::vector<Colour> column(height);
            for (Colour& c : column) {
                const unsigned pick = random() % 6;
                c = ColourOf(pick < 2 ? 0 : pick < 4 ? 15 : pick < 5 ? 16 : 1 + random() % 14);
            }
            for (int k = 0; k < run && x < width; ++k, ++x) {
                for (int y = 0; y < height; ++y) {
                    pixels[static_cast<std::size_t>(y) * width + x] =
                        column[static_cast<std::size_t>(y)];
                }
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 75 - height;
        ASSERT_TRUE(CountColours(engine));
        state.UseTransparentColour = true;
        state.TransparentIndex = 0;
    }
    static Colour ColourOf(int i) { return static_cast<Colour>(16 - i) * 0x0F0F0F; }

    // The MIDI file of every arrangement against the merged event stream, from the first column.
    void CheckFileAgainstEvents(int width, int height);

    // Arrangements that change the stream: none chosen; instruments and volumes; everything held;
    // one of the shared channel's tracks held and another track muted.
    static std::vector<Arrangement> Arrangements() {
        std::vector<Arrangement> all(4, ArrangementOf({}, 16));
        for (int t = 0; t < 16; ++t) {
            all[1].tracks[static_cast<std::size_t>(t)].program = 40 + t;
            all[1].tracks[static_cast<std::size_t>(t)].volumeChosen = t % 2 == 0;
            all[1].tracks[static_cast<std::size_t>(t)].volume = 60 + t;
            all[2].tracks[static_cast<std::size_t>(t)].hold = true;
        }
        all[3].tracks[15].hold = true;
        all[3].tracks[4].mute = true;
        return all;
    }
};

TEST_F(MidiEventsTest, fromTheFirstColumn_theEventsAreTheMidiFilesInPlayingOrder) {
    // More than one block of the walk; and the tallest picture, whose rows fill both words of a
    // row set, so that many rows change together.
    for (const auto& [width, height] : {std::pair{20000, 6}, std::pair{1000, 75}}) {
        SCOPED_TRACE(height);
        CheckFileAgainstEvents(width, height);
    }
}

void MidiEventsTest::CheckFileAgainstEvents(int width, int height) {
    RandomPicture(width, 7, height);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 16);
    int index = 0;
    for (const Arrangement& arrangement : Arrangements()) {
        const Performance performance(piece, MusicTiming{}, arrangement);
        StringSink sink;
        ASSERT_TRUE(WriteMidi(performance, "random.bmp", sink));
        const auto file = FileEvents(sink.bytes_);
        const std::vector<TimedMessage> events = AllEvents(performance, 0);
        const std::int64_t ticks = MidiTimingOf(performance.Timing()).columnTicks;
        ASSERT_EQ(events.size(), file.size()) << index;
        for (std::size_t i = 0; i < events.size(); ++i) {
            ASSERT_EQ(events[i].column * ticks, file[i].first) << index << " " << i;
            ASSERT_EQ(events[i].message, file[i].second) << index << " " << i;
        }
        ++index;
    }
}

TEST_F(MidiEventsTest, fromAnyColumn_everyKeyStruckIsReleasedOnceAndTheEventsAfterItAreTheSame) {
    RandomPicture(20000, 8);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    const int blockColumns = piece.Walk().BlockColumns();
    for (const Arrangement& arrangement : Arrangements()) {
        const Performance performance(piece, MusicTiming{}, arrangement);
        const std::vector<TimedMessage> whole = AllEvents(performance, 0);
        for (const std::int64_t first : {std::int64_t{1}, std::int64_t{777},
                                         std::int64_t{blockColumns}, std::int64_t{19999}}) {
            const std::vector<TimedMessage> events = AllEvents(performance, first);
            // Every track starts with its program, then the keys it sounds there.
            std::map<int, int> programs;
            std::map<std::pair<int, int>, int> sounding;
            for (const TimedMessage& event : events) {
                ASSERT_GE(event.column, first);
                const int kind = event.message.bytes[0] & 0xF0;
                const int channel = event.message.bytes[0] & 0x0F;
                if (kind == 0xC0) {
                    EXPECT_EQ(event.column, first);
                    ++programs[channel];
                } else if (kind == 0x90) {
                    int& count = sounding[{channel, event.message.bytes[1]}];
                    count += event.message.bytes[2] > 0 ? 1 : -1;
                    ASSERT_GE(count, 0) << first << " " << event.column;
                    ASSERT_LE(count, 1) << first << " " << event.column;
                }
            }
            EXPECT_EQ(programs.size(), 15U);
            for (const auto& [key, count] : sounding) {
                EXPECT_EQ(count, 0) << first << " channel " << key.first << " key " << key.second;
            }
            // After the start column, exactly what playing from the beginning sends there.
            std::vector<TimedMessage> later;
            std::copy_if(whole.begin(), whole.end(), std::back_inserter(later),
                         [&](const TimedMessage& e) { return e.column > first; });
            const auto after =
                std::find_if(events.begin(), events.end(),
                             [&](const TimedMessage& e) { return e.column > first; });
            ASSERT_EQ(static_cast<std::size_t>(events.end() - after), later.size()) << first;
            EXPECT_TRUE(std::equal(later.begin(), later.end(), after,
                                   [](const TimedMessage& a, const TimedMessage& b) {
                                       return a.column == b.column && a.message == b.message;
                                   }))
                << first;
        }
    }
}

}  // namespace
}  // namespace pictone
