/*
 * Sends a performance's channel messages to a MIDI port in real time. Play fixes the sample range
 * and starts the worker, Run, which draws batches from PerformanceEvents, waits until each message
 * is due and hands it to the connection, while SoundingKeys keeps what must be released if playing
 * is cut short. SetPort changes connection_ and port_ only after Stop has joined the worker, so
 * they need no lock; mutex_ guards stop_, errorMutex_ guards error_, and the positions both
 * threads use are atomic.
 */
#include "playback/midiportplayer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "music/midievents.h"
#include "music/performance.h"
#include "sound/synthesiser.h"

namespace pictone {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Nanoseconds(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// How often a port of another program is looked for while the music waits for its next event.
constexpr auto kPresenceCheck = std::chrono::milliseconds(250);

// The keys sounding on each channel (how many strikes are not yet released) and the channels used.
class SoundingKeys {
  public:
    // Called after a message has been sent. A note-on with velocity 0 counts as a release, as MIDI
    // defines it: 0x93 60 100 raises the count of key 60 on channel index 3 to 1, and 0x93 60 0
    // brings it back to 0. Other kinds only mark their channel as used.
    void Sent(const ChannelMessage& message) {
        const int channel = message.bytes[0] & 0x0F;
        used_ |= 1u << channel;
        const int kind = message.bytes[0] & 0xF0;
        std::uint16_t& count = counts_[static_cast<std::size_t>(channel)][message.bytes[1] & 0x7F];
        if (kind == 0x90 && message.bytes[2] > 0) {
            ++count;
        } else if ((kind == 0x90 || kind == 0x80) && count > 0) {
            // The test for a count above 0 keeps a release without a strike from wrapping the
            // unsigned count to 65535.
            --count;
        }
    }
    // Releases every key still sounding, then All Notes Off on every channel used.
    void ReleaseAll(MidiConnection& connection) {
        for (int channel = 0; channel < 16; ++channel) {
            if ((used_ >> channel & 1) == 0) {
                continue;
            }
            for (int key = 0; key < 128; ++key) {
                std::uint16_t& count =
                    counts_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
                // One note-off goes out per strike still open, so a key struck twice gets two. The
                // count is a reference, so the table is back at zero afterwards.
                for (; count > 0; --count) {
                    const std::uint8_t off[] = {static_cast<std::uint8_t>(0x80 | channel),
                                                static_cast<std::uint8_t>(key), 0};
                    connection.Send(off, sizeof off);
                }
            }
            const std::uint8_t allOff[] = {static_cast<std::uint8_t>(0xB0 | channel), 123, 0};
            connection.Send(allOff, sizeof allOff);
        }
    }

  private:
    std::array<std::array<std::uint16_t, 128>, 16> counts_{};
    std::uint32_t used_ = 0;
};

}  // namespace

MidiPortPlayer::MidiPortPlayer(std::string port, Opener open)
    : port_(std::move(port)), open_(std::move(open)) {
    // connection_ is still null here, so SetPort does not return early and pictone's own port is
    // opened during construction.
    SetPort(port_);
}

MidiPortPlayer::~MidiPortPlayer() {
    // The worker must be joined before the members it uses are destroyed; destroying a joinable
    // std::thread would also end the program.
    Stop();
}

void MidiPortPlayer::SetPort(std::string port) {
    Stop();
    // Only an open connection is kept. After a failed opening, setting the same port again goes on
    // and retries pictone's own port.
    if (connection_ && port == port_) {
        return;
    }
    connection_.reset();
    port_ = std::move(port);
    if (port_ == kOwnMidiPort) {
        std::string error;
        // The reason for a failure is dropped here: connection_ stays null, and Run opens the port
        // again and reports what goes wrong then.
        connection_ = open_(port_, error);
    }
}

bool MidiPortPlayer::Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
                          std::int64_t first) {
    // The old worker must be joined before worker_ is assigned again, since assigning to a
    // joinable std::thread ends the program. A Play that returns false has therefore still stopped
    // the music.
    Stop();
    {
        std::lock_guard lock(errorMutex_);
        error_.clear();
    }
    if (!notes || notes->Performed() == nullptr) {
        return false;
    }
    first = std::clamp<std::int64_t>(first, 0, notes->Columns());
    startSample_ = ColumnStartSample(timing, first, kSampleRate);
    endSample_ = ColumnStartSample(timing, notes->Columns(), kSampleRate);
    startedAt_ = Nanoseconds(Clock::now());
    // From here HeardSample counts from the clock instead of returning the old stopping place, so
    // the range and start time are stored first.
    stoppedAt_ = -1;
    sent_ = 0;
    {
        std::lock_guard lock(mutex_);
        // Stop has just set this flag; left true, it would end the new worker at its first event.
        stop_ = false;
    }
    // Set before the thread starts, because Run clears it at its end: the other order could
    // overwrite that false after a very short play.
    playing_ = true;
    worker_ = std::thread(&MidiPortPlayer::Run, this, std::move(notes), timing, first);
    return true;
}

void MidiPortPlayer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        // Run sends its releases before it returns, so after the join nothing more is sent by the
        // worker.
        worker_.join();
    }
    playing_ = false;
}

std::int64_t MidiPortPlayer::HeardSample() const {
    const std::int64_t stopped = stoppedAt_.load();
    if (stopped >= 0) {
        return stopped;
    }
    const std::int64_t since = Nanoseconds(Clock::now()) - startedAt_.load();
    // Multiplying before dividing keeps fractions of a second: at a rate of 48000, 500,000,000 ns
    // would add 24,000 samples. The upper bound below is never under the lower one, as std::clamp
    // requires.
    const std::int64_t at = startSample_.load() + since * kSampleRate / 1'000'000'000;
    return std::clamp(at, startSample_.load(), std::max(startSample_.load(), endSample_.load()));
}

std::string MidiPortPlayer::Error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

void MidiPortPlayer::Fail(const std::string& why) {
    std::lock_guard lock(errorMutex_);
    error_ = "the MIDI port \"" + port_ + "\" " + why;
}

void MidiPortPlayer::Run(std::unique_ptr<NoteSource> notes, MusicTiming timing,
                         std::int64_t first) {
    // A port of another program is opened on the worker, so Play does not wait for it. The
    // connection then stays for later plays.
    if (!connection_) {
        std::string error;
        connection_ = open_(port_, error);
        if (!connection_) {
            Fail("cannot be opened: " + error);
            // Nothing was played, so the position rests at the starting column. The error and
            // position are stored before playing_ turns false, for a caller that reads them once
            // playing has ended.
            stoppedAt_ = startSample_.load();
            playing_ = false;
            return;
        }
    }
    MidiConnection& connection = *connection_;
    const Performance& performance = *notes->Performed();
    // Each event's time is worked out from the start, never from the event before, so that a
    // long piece does not drift.
    const Clock::time_point start = Clock::now();
    startedAt_ = Nanoseconds(start);  // the clock starts once the port is open
    // A rate of 1,000,000,000 samples a second makes a sample one nanosecond, so the same function
    // yields column times. With startNs at 2,000,000,000, a column at 2,500,000,000 is due half a
    // second after start.
    const std::int64_t startNs = ColumnStartSample(timing, first, 1'000'000'000);
    PerformanceEvents events(performance, first);
    SoundingKeys sounding;
    std::vector<TimedMessage> batch;
    Clock::time_point nextCheck = start + kPresenceCheck;
    bool stopped = false;
    bool failed = false;
    std::int64_t sent = 0;
    while (!stopped && !failed && events.Next(batch)) {
        for (const TimedMessage& event : batch) {
            const Clock::time_point due =
                start + std::chrono::nanoseconds(
                            ColumnStartSample(timing, event.column, 1'000'000'000) - startNs);
            // Sleeps until the event is due, waking for Stop and to see that the port is there.
            std::unique_lock lock(mutex_);
            // An event already due skips the wait and is sent at once, still with its proper due
            // time.
            while (!stop_ && Clock::now() < due) {
                if (Clock::now() >= nextCheck) {
                    lock.unlock();
                    const bool present = connection.Present();
                    lock.lock();
                    nextCheck = Clock::now() + kPresenceCheck;
                    if (!present) {
                        // This break leaves only the waiting loop; the flag then ends the batch
                        // and the outer loop.
                        failed = true;
                        break;
                    }
                }
                wake_.wait_until(lock, std::min(due, nextCheck));
            }
            stopped = stop_;
            lock.unlock();
            if (stopped || failed) {
                break;
            }
            if (!connection.SendAt(event.message.bytes.data(), event.message.size,
                                   Nanoseconds(due))) {
                failed = true;
                break;
            }
            // Counted only once the connection has accepted it, so ReleaseAll does not release a
            // strike that was refused.
            sounding.Sent(event.message);
            sent_ = ++sent;
        }
    }
    if (failed) {
        Fail("is gone");
    }
    if (stopped || failed) {
        sounding.ReleaseAll(connection);
        // stoppedAt_ is still -1, so HeardSample works from the clock and its answer is frozen
        // here.
        stoppedAt_ = HeardSample();
    } else {
        stoppedAt_ = endSample_.load();
    }
    playing_ = false;
}

}  // namespace pictone
