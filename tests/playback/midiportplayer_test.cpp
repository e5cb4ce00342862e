// The MIDI port player with a connection that records what it is sent: the events of the note
// stream in order, every key released and All Notes Off sent whenever playing ends early, and a
// port that cannot be opened or goes away ending playing with an error that names it.
#include "playback/midiportplayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "music/midievents.h"
#include "music/walknotes.h"
#include "sound/synthesiser.h"

namespace pictone {
namespace {

struct Recording {
    std::mutex mutex;
    std::vector<ChannelMessage> messages;
    std::vector<std::int64_t> dues;                 // the times the timed messages were handed with
    std::atomic<int> presentChecksLeft{1'000'000};  // the port goes away when this reaches 0
    std::vector<ChannelMessage> Messages() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

class RecordingConnection final : public MidiConnection {
  public:
    explicit RecordingConnection(Recording& recording) : recording_(recording) {}
    bool Send(const std::uint8_t* bytes, std::size_t size) override {
        ChannelMessage message;
        std::copy_n(bytes, size, message.bytes.begin());
        message.size = static_cast<std::uint8_t>(size);
        std::lock_guard lock(recording_.mutex);
        recording_.messages.push_back(message);
        return true;
    }
    bool SendAt(const std::uint8_t* bytes, std::size_t size, std::int64_t dueNs) override {
        {
            std::lock_guard lock(recording_.mutex);
            recording_.dues.push_back(dueNs);
        }
        return Send(bytes, size);
    }
    bool Present() override { return --recording_.presentChecksLeft > 0; }

  private:
    Recording& recording_;
};

// Strikes less releases of every key of every channel, and the channels that had All Notes Off.
struct Balance {
    std::map<std::pair<int, int>, int> keys;
    std::map<int, int> allNotesOff;
    explicit Balance(const std::vector<ChannelMessage>& messages) {
        for (const ChannelMessage& m : messages) {
            const int kind = m.bytes[0] & 0xF0;
            const int channel = m.bytes[0] & 0x0F;
            if (kind == 0x90 || kind == 0x80) {
                keys[{channel, m.bytes[1]}] += kind == 0x90 && m.bytes[2] > 0 ? 1 : -1;
            } else if (kind == 0xB0 && m.bytes[1] == 123) {
                ++allNotesOff[channel];
            }
        }
    }
    bool Balanced() const {
        return std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.second == 0; });
    }
};

class MidiPortPlayerTest : public test::EngineTest {
  protected:
    // Three colours on 3 rows: a long note on each row, so that something always sounds.
    void LongNotes(int width) {
        std::vector<Colour> pixels(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<std::size_t>(y * width + x)] =
                    static_cast<Colour>(0x202020 * (y + 1));
            }
        }
        state.Picture->Assign(width, 3, pixels);
        state.MaxTopOffset = 72;
        ASSERT_TRUE(CountColours(engine));
    }
    std::unique_ptr<NoteSource> Notes(bool hold) {
        Settings chosen = SettingsOf(state);
        for (TrackChoice& track : chosen.music.tracks) {
            track.hold = hold;
        }
        return MakeScoreNotes(*state.Picture, PaletteOf(state), chosen, timing);
    }
    MidiPortPlayer::Opener Opener() {
        return [this](const std::string& port, std::string& error) {
            ports.push_back(port);
            if (port == "missing") {
                error = "there is no such port";
                return std::unique_ptr<MidiConnection>();
            }
            return std::unique_ptr<MidiConnection>(new RecordingConnection(recording));
        };
    }
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    MusicTiming timing{{1, 32}, 999};  // 7.5 ms a column
    Recording recording;
    std::vector<std::string> ports;
};

TEST_F(MidiPortPlayerTest, playingToTheEnd_sendsThePerformancesEventsInOrderAndNothingElse) {
    LongNotes(40);
    std::unique_ptr<NoteSource> notes = Notes(false);
    std::vector<ChannelMessage> expected;
    PerformanceEvents events(*notes->Performed(), 0);
    for (std::vector<TimedMessage> stretch; events.Next(stretch);) {
        for (const TimedMessage& event : stretch) {
            expected.push_back(event.message);
        }
    }
    MidiPortPlayer player("synth:in", Opener());
    ASSERT_TRUE(player.Play(std::move(notes), timing, 0));
    ASSERT_TRUE(WaitFor([&] { return !player.Playing(); }));
    EXPECT_EQ(player.Error(), "");
    EXPECT_EQ(recording.Messages(), expected);
    EXPECT_EQ(ports, std::vector<std::string>{"synth:in"});
    EXPECT_EQ(player.HeardSample(), ColumnStartSample(timing, 40, kSampleRate));
}

// Every event is handed with its column's time, counted from the first on the steady clock, so
// that a connection with a clock of its own can place it exactly.
TEST_F(MidiPortPlayerTest, eachEvent_isHandedWithItsColumnsTime) {
    LongNotes(40);
    std::unique_ptr<NoteSource> notes = Notes(false);
    std::vector<std::int64_t> columns;
    PerformanceEvents events(*notes->Performed(), 3);
    for (std::vector<TimedMessage> stretch; events.Next(stretch);) {
        for (const TimedMessage& event : stretch) {
            columns.push_back(ColumnStartSample(timing, event.column, 1'000'000'000));
        }
    }
    ASSERT_GT(columns.size(), 4U);
    ASSERT_NE(columns.front(), columns.back());
    MidiPortPlayer player("synth:in", Opener());
    ASSERT_TRUE(player.Play(std::move(notes), timing, 3));
    ASSERT_TRUE(WaitFor([&] { return !player.Playing(); }));
    std::lock_guard lock(recording.mutex);
    ASSERT_EQ(recording.dues.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(recording.dues[i] - recording.dues[0], columns[i] - columns[0]) << i;
    }
}

// Stop, a seek (Play again from another column) and the player's end each leave every key
// released, with All Notes Off on each channel used; held notes too.
TEST_F(MidiPortPlayerTest, stopSeekAndDestruction_releaseEveryKeyAndSendAllNotesOff) {
    LongNotes(100000);
    for (const bool hold : {false, true}) {
        recording.messages.clear();
        // Programs and strikes, and without hold a few columns more.
        const int enough = hold ? 6 : 20;
        {
            MidiPortPlayer player("synth:in", Opener());
            ASSERT_TRUE(player.Play(Notes(hold), timing, 0));
            ASSERT_TRUE(WaitFor([&] { return player.SentEvents() >= enough; }));
            player.Stop();
            Balance stopped(recording.Messages());
            EXPECT_TRUE(stopped.Balanced()) << hold;
            EXPECT_EQ(stopped.allNotesOff.size(), 3U) << hold;
            ASSERT_TRUE(player.Play(Notes(hold), timing, 5000));
            ASSERT_TRUE(WaitFor([&] { return player.SentEvents() >= enough; }));
            ASSERT_TRUE(player.Play(Notes(hold), timing, 70000));  // a seek while playing
            ASSERT_TRUE(WaitFor([&] { return player.SentEvents() > 3; }));
            EXPECT_TRUE(player.Playing());
        }
        Balance ended(recording.Messages());
        EXPECT_TRUE(ended.Balanced()) << hold;
        EXPECT_EQ(ended.allNotesOff.size(), 3U) << hold;
        EXPECT_EQ(ended.allNotesOff.begin()->second, 3) << hold;
    }
    // One connection served every play.
    EXPECT_EQ(ports.size(), 2U);
}

TEST_F(MidiPortPlayerTest, aPortThatCannotBeOpenedOrGoesAway_endsPlayingWithAnErrorNamingIt) {
    LongNotes(100000);
    MidiPortPlayer missing("missing", Opener());
    ASSERT_TRUE(missing.Play(Notes(false), timing, 0));
    ASSERT_TRUE(WaitFor([&] { return !missing.Playing(); }));
    EXPECT_EQ(missing.Error(), "the MIDI port \"missing\" cannot be opened: there is no such port");

    MidiPortPlayer player("synth:in", Opener());
    recording.presentChecksLeft = 2;
    ASSERT_TRUE(player.Play(Notes(false), timing, 0));
    ASSERT_TRUE(WaitFor([&] { return !player.Playing(); }));
    EXPECT_EQ(player.Error(), "the MIDI port \"synth:in\" is gone");
    EXPECT_TRUE(Balance(recording.Messages()).Balanced());
    EXPECT_GT(player.HeardSample(), 0);
}

// pictone's own port is opened as soon as it is chosen, so that programs can connect first.
TEST_F(MidiPortPlayerTest, theOwnPort_isOpenedWhenChosen) {
    MidiPortPlayer player("synth:in", Opener());
    EXPECT_TRUE(ports.empty());
    player.SetPort(kOwnMidiPort);
    EXPECT_EQ(ports, std::vector<std::string>{kOwnMidiPort});
}

}  // namespace
}  // namespace pictone
