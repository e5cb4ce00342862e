#include "formats/midifile.h"

#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "music/midievents.h"

namespace pictone {

namespace {

// The largest delta time a variable-length quantity holds (four bytes).
constexpr std::int64_t kMaxDelta = 0x0FFFFFFF;
// The tempo field's three bytes.
constexpr std::int64_t kMaxTempo = 0xFFFFFF;
// Room one column boundary can take: up to 75 releases and 75 strikes of at most 4 + 3 bytes,
// with a few filler events before them.
constexpr std::size_t kBoundaryBytes = 2 * 75 * 7 + 64;

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// A block of a track takes a few hundred kilobytes on a busy picture; the buffers that keep it are
// smaller than the sink's, so that the blocks in flight hold little memory.
constexpr std::size_t kHeldSize = std::size_t{1} << 18;

// Full buffers and length patches passed from the thread that makes the file to the thread that
// writes it, in order, with the emptied buffers coming back for reuse.
class HandOff {
  public:
    struct Item {
        std::unique_ptr<char[]> bytes;  // a buffer to write; none for a patch or the end
        std::size_t size = 0;
        std::string patch;  // bytes to rewrite at patchAt
        std::uint64_t patchAt = 0;
        bool end = false;
    };

    // Waits while a few items are queued already.
    void Push(Item item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < kDepth; });
        queue_.push_back(std::move(item));
        changed_.notify_all();
    }
    Item Pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty(); });
        Item item = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return item;
    }
    void GiveBack(std::unique_ptr<char[]> bytes) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(bytes));
    }
    std::unique_ptr<char[]> Buffer() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) {
            return std::unique_ptr<char[]>(new char[kBufferSize]);
        }
        std::unique_ptr<char[]> bytes = std::move(free_.back());
        free_.pop_back();
        return bytes;
    }
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }

  private:
    static constexpr std::size_t kDepth = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    std::vector<std::unique_ptr<char[]>> free_;
    std::atomic<bool> failed_ = false;
};

// Buffers shared by the threads that encode blocks, handed back once written.
class BufferPool {
  public:
    std::unique_ptr<char[]> Take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) {
            return std::unique_ptr<char[]>(new char[kHeldSize]);
        }
        std::unique_ptr<char[]> bytes = std::move(free_.back());
        free_.pop_back();
        return bytes;
    }
    void GiveBack(std::unique_ptr<char[]> bytes) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(bytes));
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> free_;
};

// A run of encoded bytes kept for later.
struct HeldBytes {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

// Bytes on their way to the sink, a megabyte at a time: written to it, or handed off to the thread
// that writes it; or kept in `held` buffers from a pool, a quarter of that each. Without any they
// are only counted.
class ByteBuffer {
  public:
    ByteBuffer(MidiSink* sink, HandOff* handOff)
        : sink_(sink), handOff_(handOff), capacity_(kBufferSize), bytes_(new char[kBufferSize]) {}
    ByteBuffer(BufferPool& pool, std::vector<HeldBytes>& held)
        : sink_(nullptr),
          handOff_(nullptr),
          pool_(&pool),
          held_(&held),
          capacity_(kHeldSize),
          bytes_(pool.Take()) {}
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() {
        if (pool_ != nullptr && bytes_) {
            pool_->GiveBack(std::move(bytes_));
        }
    }

    // Room for n bytes (n ≤ 64 KB), to be filled and then taken with Advance.
    char* Room(std::size_t n) {
        if (size_ + n > capacity_) {
            Flush();
        }
        return bytes_.get() + size_;
    }
    void Advance(std::size_t n) { size_ += n; }
    void Put(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), std::size_t{4096});
            std::memcpy(Room(n), bytes.data(), n);
            Advance(n);
            bytes.remove_prefix(n);
        }
    }
    void Flush() {
        if (held_ != nullptr) {
            if (size_ > 0) {
                held_->push_back({std::move(bytes_), size_});
                bytes_ = pool_->Take();
            }
        } else if (handOff_ != nullptr) {
            failed_ = failed_ || handOff_->Failed();
            if (!failed_ && size_ > 0) {
                handOff_->Push({std::move(bytes_), size_, {}, 0, false});
                bytes_ = handOff_->Buffer();
            }
        } else if (sink_ != nullptr && !failed_ && size_ > 0 &&
                   !sink_->Write(std::string_view(bytes_.get(), size_))) {
            failed_ = true;
        }
        total_ += size_;
        size_ = 0;
    }
    // Writes bytes kept elsewhere after those put so far, straight to the sink.
    void PutHeld(std::string_view bytes) {
        if (sink_ == nullptr || bytes.size() < 4096) {
            Put(bytes);
            return;
        }
        Flush();
        if (!failed_ && !sink_->Write(bytes)) {
            failed_ = true;
        }
        total_ += bytes.size();
    }
    // Rewrites bytes already flushed.
    void Patch(std::uint64_t offset, std::string bytes) {
        if (failed_) {
            return;
        }
        if (handOff_ != nullptr) {
            handOff_->Push({nullptr, 0, std::move(bytes), offset, false});
        } else if (sink_ != nullptr && !sink_->Patch(offset, bytes)) {
            failed_ = true;
        }
    }
    // Every byte put so far, flushed or not.
    std::uint64_t Total() const { return total_ + size_; }
    bool Failed() const { return failed_; }

  private:
    MidiSink* sink_;
    HandOff* handOff_;
    BufferPool* pool_ = nullptr;
    std::vector<HeldBytes>* held_ = nullptr;
    std::size_t capacity_;
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::uint64_t total_ = 0;
    bool failed_ = false;
};

char* PutVarint(char* out, std::int64_t value) {
    if (value < 0x80) {
        *out = static_cast<char>(value);
        return out + 1;
    }
    auto v = static_cast<std::uint32_t>(value);
    char reversed[4];
    int n = 0;
    reversed[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0) {
        reversed[n++] = static_cast<char>((v & 0x7F) | 0x80);
    }
    while (n > 0) {
        *out++ = reversed[--n];
    }
    return out;
}

std::string BigEndian(std::uint64_t value, int bytes) {
    std::string text(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return text;
}

// A meta event at delta 0.
std::string Meta(std::uint8_t type, std::string_view data) {
    char length[4];
    const char* end = PutVarint(length, static_cast<std::int64_t>(data.size()));
    std::string event{'\0', static_cast<char>(0xFF), static_cast<char>(type)};
    event.append(length, static_cast<std::size_t>(end - length));
    event.append(data);
    return event;
}

// Writes delta times longer than four bytes hold as empty text events in between.
char* PutFillers(char* out, std::int64_t& pending, bool& running) {
    while (pending > kMaxDelta) {
        out = PutVarint(out, kMaxDelta);
        *out++ = static_cast<char>(0xFF);
        *out++ = 0x01;
        *out++ = 0;
        pending -= kMaxDelta;
        running = false;  // a meta event ends running status
    }
    return out;
}

// Takes the bottom-most row (the highest y) out of a set that is not empty.
int TakeBottomRow(RowSet& rows) {
    std::uint64_t& word = rows.high != 0 ? rows.high : rows.low;
    const int b = 63 - std::countl_zero(word);
    word &= ~(std::uint64_t{1} << b);
    return (&word == &rows.high ? 64 : 0) + b;
}

// Puts delta time 0, key and velocity for every row of `rows` from the bottom-most up: note events
// under running status. The rows are taken from the top down, each by clearing the lowest bit
// left, and put from the end backwards, so that no step waits on the one before it: the events of a
// busy picture are most of a file.
// Made twice, with and without the population count instruction that the baseline instruction set
// lacks (std::popcount is a library call there); the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
char* PutRunningEvents(char* p, const std::array<std::uint8_t, 128>& keys, const RowSet& rows,
                       char velocity) {
    char* const end = p + 3 * (std::popcount(rows.low) + std::popcount(rows.high));
    char* q = end;
    auto put = [&q, &keys, velocity](std::size_t row) {
        q -= 3;
        q[0] = 0;
        q[1] = static_cast<char>(keys[row]);
        q[2] = velocity;
    };
    for (std::uint64_t bits = rows.low; bits != 0; bits &= bits - 1) {
        put(static_cast<std::size_t>(std::countr_zero(bits)));
    }
    for (std::uint64_t bits = rows.high; bits != 0; bits &= bits - 1) {
        put(static_cast<std::size_t>(64 + std::countr_zero(bits)));
    }
    return end;
}

// How a block of a track encoded on its own begins. Its first event's delta time, the
// fillers before it and whether it needs the status byte depend on the blocks before it, so they
// are put in when the blocks are joined.
struct BlockLead {
    bool any = false;        // the block has an event (a note, or the track's end)
    std::int64_t ticks = 0;  // ticks from the block's start to its first event
    bool note = false;       // the first event is a note event
};

// One track's note stream as MIDI events. A change releases, then strikes; a column without one
// writes nothing and the time goes on to the next event.
class TrackEvents {
  public:
    // With `lead`, the first event's delta time, fillers and status byte are left out and
    // described there instead, for a block encoded apart from the ones before it.
    TrackEvents(ByteBuffer& out, const std::array<std::uint8_t, 128>& keys, int channel,
                std::int64_t columnTicks, BlockLead* lead = nullptr)
        : out_(out),
          keys_(keys),
          status_(static_cast<char>(0x90 | channel)),
          columnTicks_(columnTicks),
          lead_(lead) {}

    // Ticks since the last event.
    std::int64_t Pending() const { return pending_; }
    // The last event was a note event of this track's channel.
    bool Running() const { return running_; }

    void Column(const NoteChange& change, const RowSet& /*rows*/, int /*x*/) {
        Events(change.releases, change.strikes);
        pending_ += columnTicks_;
    }

    void Repeat(const NoteChange& change, const RowSet& /*rows*/, int count) {
        if (change.Empty()) {
            // Silence, or notes that go on sounding.
            pending_ += columnTicks_ * count;
            return;
        }
        // The first repeat may need the status byte or fillers; every later one is the same
        // bytes: the same change one column after the one before.
        Events(change.releases, change.strikes);
        pending_ += columnTicks_;
        if (count == 1) {
            return;
        }
        char pattern[kBoundaryBytes];
        char* p = pattern;
        std::int64_t delta = columnTicks_;
        ForEachNoteEvent(keys_, change.releases, change.strikes,
                         [&](std::uint8_t key, std::uint8_t velocity) {
                             p = PutVarint(p, delta);
                             delta = 0;
                             *p++ = static_cast<char>(key);
                             *p++ = static_cast<char>(velocity);
                         });
        const auto size = static_cast<std::size_t>(p - pattern);
        // Copies in runs of up to 64 KB, each run doubling what it has copied so far.
        const std::size_t perRun = std::max<std::size_t>(1, 65536 / size);
        for (auto left = static_cast<std::size_t>(count - 1); left > 0;) {
            const std::size_t n = std::min(left, perRun);
            char* to = out_.Room(n * size);
            std::memcpy(to, pattern, size);
            for (std::size_t done = size; done < n * size;) {
                const std::size_t more = std::min(done, n * size - done);
                std::memcpy(to + done, to, more);
                done += more;
            }
            out_.Advance(n * size);
            left -= n;
        }
    }

    // Releases the last column's notes and ends the track at the end of the music.
    void End(const RowSet& releases) {
        Events(releases, {});
        char* start = out_.Room(64);
        char* p = start;
        if (Leading()) {
            *lead_ = {true, pending_, false};
        } else {
            p = PutFillers(p, pending_, running_);
            p = PutVarint(p, pending_);
        }
        pending_ = 0;
        *p++ = static_cast<char>(0xFF);
        *p++ = 0x2F;
        *p++ = 0;
        out_.Advance(static_cast<std::size_t>(p - start));
    }

  private:
    void Events(const RowSet& releases, const RowSet& strikes) {
        if (releases.Empty() && strikes.Empty()) {
            return;
        }
        char* start = out_.Room(kBoundaryBytes);
        char* p = start;
        if (!Leading()) {
            p = PutFillers(p, pending_, running_);
        }
        // The events in ForEachNoteEvent's order: the releases (a strike with velocity 0, which
        // keeps the running status), then the strikes, each from the bottom-most row up. Only the
        // first carries a delta time or the status byte.
        RowSet releasing = releases;
        RowSet striking = strikes;
        const bool strikeFirst = releasing.Empty();
        const int firstRow = TakeBottomRow(strikeFirst ? striking : releasing);
        if (Leading()) {
            *lead_ = {true, pending_, true};
            running_ = true;
        } else {
            p = PutVarint(p, pending_);
        }
        pending_ = 0;
        if (!running_) {
            *p++ = status_;
            running_ = true;
        }
        *p++ = static_cast<char>(keys_[static_cast<std::size_t>(firstRow)]);
        *p++ = static_cast<char>(strikeFirst ? kStrikeVelocity : 0);
        p = PutRunningEvents(p, keys_, releasing, 0);
        p = PutRunningEvents(p, keys_, striking, static_cast<char>(kStrikeVelocity));
        out_.Advance(static_cast<std::size_t>(p - start));
    }

    // The next event is the block's first, left for the join.
    bool Leading() const { return lead_ != nullptr && !lead_->any; }

    ByteBuffer& out_;
    const std::array<std::uint8_t, 128>& keys_;
    const char status_;
    const std::int64_t columnTicks_;
    BlockLead* const lead_;
    std::int64_t pending_ = 0;  // ticks since the last event
    bool running_ = false;      // the last event was a note event of this track's channel
};

struct SongPlan {
    const Performance& performance;
    MidiTiming timing;
};

// What note track t starts with: its name and its channel's start messages.
void TrackHead(const SongPlan& plan, int t, ByteBuffer& out) {
    const Performance& performance = plan.performance;
    out.Put(Meta(0x03, performance.Source().TrackName(t)));
    std::array<ChannelMessage, 2> start;
    const int messages = TrackStartMessages(performance, t, start);
    for (int i = 0; i < messages; ++i) {
        const ChannelMessage& message = start[static_cast<std::size_t>(i)];
        out.Put(std::string_view("\0", 1));  // at delta 0
        out.Put(
            std::string_view(reinterpret_cast<const char*>(message.bytes.data()), message.size));
    }
}

// The events of note track t, from its name to its end.
void TrackBody(const SongPlan& plan, int t, ByteBuffer& out) {
    const Performance& performance = plan.performance;
    TrackHead(plan, t, out);
    TrackEvents events(out, performance.RowKeys(t), performance.Channel(t),
                       plan.timing.columnTicks);
    const int blocks = performance.Blocks();
    for (int block = 0; block < blocks && !out.Failed(); ++block) {
        performance.WalkNotes(t, block, events);
    }
}

// The first track: the sequence's name, the time signature and the tempo, ending with the music.
void TempoTrack(const SongPlan& plan, std::string_view name, ByteBuffer& out) {
    out.Put(Meta(0x03, name));
    out.Put(Meta(0x58, std::string_view("\x04\x02\x18\x08", 4)));  // 4/4, 24 clocks, 8 32nds
    out.Put(Meta(0x51, BigEndian(plan.timing.tempo, 3)));
    std::int64_t pending = plan.timing.columnTicks * plan.performance.Columns();
    bool running = false;
    char* start = out.Room(64);
    char* p = PutFillers(start, pending, running);
    p = PutVarint(p, pending);
    *p++ = static_cast<char>(0xFF);
    *p++ = 0x2F;
    *p++ = 0;
    out.Advance(static_cast<std::size_t>(p - start));
}

// Writes one track chunk whose events `body` puts into a buffer.
template <class Body>
void Chunk(MidiSink& sink, ByteBuffer& out, Body body) {
    if (sink.CanPatch()) {
        out.Put("MTrk");
        const std::uint64_t lengthAt = out.Total();
        out.Put(std::string_view("\0\0\0\0", 4));
        body(out);
        const std::uint64_t length = out.Total() - lengthAt - 4;
        out.Flush();
        out.Patch(lengthAt, BigEndian(length, 4));
        return;
    }
    ByteBuffer counter(nullptr, nullptr);
    body(counter);
    out.Put("MTrk");
    out.Put(BigEndian(counter.Total(), 4));
    body(out);
}

// The file's header chunk.
void FileHeader(const SongPlan& plan, ByteBuffer& out) {
    out.Put("MThd");
    out.Put(BigEndian(6, 4));
    out.Put(BigEndian(1, 2));
    out.Put(
        BigEndian(static_cast<std::uint64_t>(plan.performance.Source().Walk().Tracks() + 1), 2));
    out.Put(BigEndian(static_cast<std::uint64_t>(plan.timing.division), 2));
}

// A block of a note track encoded on a worker thread.
struct EncodedBlock {
    std::vector<HeldBytes> held;
    BlockLead lead;
    std::int64_t after = 0;  // ticks from the last event to the block's end
    bool running = false;    // the running status holds at the block's end
    bool done = false;
};

EncodedBlock EncodeBlock(const SongPlan& plan, int t, int block, BufferPool& pool) {
    const Performance& performance = plan.performance;
    EncodedBlock encoded;
    ByteBuffer out(pool, encoded.held);
    TrackEvents events(out, performance.RowKeys(t), performance.Channel(t), plan.timing.columnTicks,
                       &encoded.lead);
    performance.WalkNotes(t, block, events);
    encoded.after = events.Pending();
    encoded.running = events.Running();
    out.Flush();
    return encoded;
}

// Writes the file with the blocks of every note track encoded on worker threads, a bounded
// window of them ahead of the one being written, and joined in track and block order so that the
// bytes are those of one thread. The sink must be able to patch. Answers nothing when no thread
// could be started (nothing is written then).
std::optional<bool> WriteSideBySide(const SongPlan& plan, std::string_view sequenceName,
                                    MidiSink& sink) {
    const Performance& performance = plan.performance;
    const int tracks = performance.Source().Walk().Tracks();
    const int blocks = performance.Blocks();
    const std::int64_t units = static_cast<std::int64_t>(tracks) * blocks;
    const auto wanted =
        static_cast<std::int64_t>(std::max(1U, std::thread::hardware_concurrency()));
    const auto workers = static_cast<int>(std::min(units, wanted));
    const auto window = static_cast<std::size_t>(workers + 2);

    BufferPool pool;
    std::vector<EncodedBlock> slots(window);  // unit u waits in slot u % window
    std::mutex mutex;
    std::condition_variable room;   // a slot came free, or the file ended
    std::condition_variable ready;  // a block is encoded
    std::int64_t claimed = 0;       // units handed to a worker
    std::int64_t joined = 0;        // units written
    bool stop = false;

    auto work = [&] {
        for (;;) {
            std::int64_t unit = 0;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] {
                    return stop || claimed >= units ||
                           claimed < joined + static_cast<std::int64_t>(window);
                });
                if (stop || claimed >= units) {
                    return;
                }
                unit = claimed++;
            }
            EncodedBlock encoded = EncodeBlock(plan, static_cast<int>(unit / blocks),
                                               static_cast<int>(unit % blocks), pool);
            encoded.done = true;
            std::lock_guard lock(mutex);
            slots[static_cast<std::size_t>(unit) % window] = std::move(encoded);
            ready.notify_one();  // only this thread waits there
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) {
        return std::nullopt;
    }

    ByteBuffer out(&sink, nullptr);
    FileHeader(plan, out);
    Chunk(sink, out, [&](ByteBuffer& to) { TempoTrack(plan, sequenceName, to); });
    for (int t = 0; t < tracks && !out.Failed(); ++t) {
        out.Put("MTrk");
        const std::uint64_t lengthAt = out.Total();
        out.Put(std::string_view("\0\0\0\0", 4));
        TrackHead(plan, t, out);
        const char status = static_cast<char>(0x90 | performance.Channel(t));
        std::int64_t pending = 0;
        bool running = false;
        for (int b = 0; b < blocks && !out.Failed(); ++b) {
            const std::int64_t unit = static_cast<std::int64_t>(t) * blocks + b;
            EncodedBlock encoded;
            {
                std::unique_lock lock(mutex);
                EncodedBlock& slot = slots[static_cast<std::size_t>(unit) % window];
                ready.wait(lock, [&] { return slot.done; });
                encoded = std::move(slot);
                slot = EncodedBlock{};
            }
            if (encoded.lead.any) {
                std::int64_t delta = pending + encoded.lead.ticks;
                char* start = out.Room(64);
                char* p = PutFillers(start, delta, running);
                p = PutVarint(p, delta);
                if (encoded.lead.note && !running) {
                    *p++ = status;
                }
                out.Advance(static_cast<std::size_t>(p - start));
                for (HeldBytes& held : encoded.held) {
                    out.PutHeld(std::string_view(held.bytes.get(), held.size));
                    pool.GiveBack(std::move(held.bytes));
                }
                pending = encoded.after;
                running = encoded.running;
            } else {
                pending += encoded.after;
            }
            std::lock_guard lock(mutex);
            ++joined;
            room.notify_one();
        }
        const std::uint64_t length = out.Total() - lengthAt - 4;
        out.Flush();
        out.Patch(lengthAt, BigEndian(length, 4));
    }
    out.Flush();
    {
        std::lock_guard lock(mutex);
        stop = true;
        room.notify_all();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return !out.Failed();
}

}  // namespace

MidiTiming MidiTimingOf(const MusicTiming& music) {
    MidiTiming timing;
    // The file's quarter is the music's quarter divided by `scale`.
    std::int64_t scale = 1;
    while (60'000'000 / (static_cast<std::int64_t>(music.tempo) * scale) > kMaxTempo) {
        scale *= 2;
    }
    const std::int64_t perQuarter = static_cast<std::int64_t>(music.tempo) * scale;
    timing.tempo = static_cast<std::uint32_t>((60'000'000 + perQuarter / 2) / perQuarter);
    // A column lasts 4 × scale × length of the file's quarters: a / b in lowest terms.
    std::int64_t a = 4 * scale * music.column.numerator;
    std::int64_t b = music.column.denominator;
    const std::int64_t common = std::gcd(a, b);
    a /= common;
    b /= common;
    // A division the usual sequencers' grids divide well, when it fits 15 bits.
    constexpr std::int64_t kUsual = 480;
    std::int64_t division = std::lcm(b, kUsual);
    if (division > 0x7FFF) {
        division = b < kUsual ? (kUsual + b - 1) / b * b : b;
    }
    timing.division = static_cast<int>(division);
    timing.columnTicks = division / b * a;
    return timing;
}

bool WriteMidi(const Performance& performance, std::string_view sequenceName, MidiSink& sink) {
    const ColumnWalk& walk = performance.Source().Walk();
    SongPlan plan{performance, MidiTimingOf(performance.Timing())};
    auto make = [&](ByteBuffer& out) {
        FileHeader(plan, out);
        Chunk(sink, out, [&](ByteBuffer& to) { TempoTrack(plan, sequenceName, to); });
        for (int t = 0; t < walk.Tracks() && !out.Failed(); ++t) {
            Chunk(sink, out, [&](ByteBuffer& to) { TrackBody(plan, t, to); });
        }
        out.Flush();
        return !out.Failed();
    };
    if (!walk.WorthThreads()) {
        ByteBuffer out(&sink, nullptr);
        return make(out);
    }
    if (sink.CanPatch()) {
        if (const std::optional<bool> written = WriteSideBySide(plan, sequenceName, sink)) {
            return *written;
        }
    }
    // A large file for a sink that cannot patch: one thread makes it while this one writes it.
    HandOff handOff;
    std::thread maker;
    try {
        maker = std::thread([&] {
            ByteBuffer out(nullptr, &handOff);
            make(out);
            handOff.Push({nullptr, 0, {}, 0, true});
        });
    } catch (const std::system_error&) {
        ByteBuffer out(&sink, nullptr);
        return make(out);
    }
    bool written = true;
    for (HandOff::Item item = handOff.Pop(); !item.end; item = handOff.Pop()) {
        if (written && item.bytes) {
            written = sink.Write(std::string_view(item.bytes.get(), item.size));
        } else if (written) {
            written = sink.Patch(item.patchAt, item.patch);
        }
        if (!written) {
            handOff.Fail();
        }
        if (item.bytes) {
            handOff.GiveBack(std::move(item.bytes));
        }
    }
    maker.join();
    return written;
}

}  // namespace pictone
