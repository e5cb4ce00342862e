#include "engine/scorebuilder.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/bitmaploader.h"
#include "engine/scoreoutput.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictone {

namespace {

// The rows of one column that hold a track's colour, as a bit set: bit y is row y (0 = top).
// A picture has at most 75 rows, so two words suffice.
struct RowSet {
    std::uint64_t low = 0;   // rows 0..63
    std::uint64_t high = 0;  // rows 64..127
    bool Empty() const { return (low | high) == 0; }
    // Exactly one row (the set is not empty).
    bool Single() const {
        return (low & (low - 1)) == 0 && (high & (high - 1)) == 0 && (low == 0 || high == 0);
    }
    // The row of a single-row set.
    int OnlyRow() const { return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(high); }
    bool operator==(const RowSet&) const = default;
};

void AddRows(RowSet& rows, std::uint64_t bits, int y) {
    // Callers pass chunks that never straddle bit 64.
    if (y < 64) {
        rows.low |= bits << y;
    } else {
        rows.high |= bits << (y - 64);
    }
}

RowSet MatchIndexes(const std::uint8_t* column, int height, std::uint8_t wanted) {
    RowSet rows;
    int y = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi8(static_cast<char>(wanted));
    auto match16 = [&](int at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key))));
    };
    for (; y + 16 <= height; y += 16) {
        AddRows(rows, match16(y), y);
    }
    if (y < height && height >= 16) {
        // The last rows: one load that ends at the column's end and overlaps rows already seen.
        // y is a multiple of 16 and fewer than 16 rows remain, so they stay on one side of 64.
        AddRows(rows, match16(height - 16) >> (y - (height - 16)), y);
        return rows;
    }
#endif
    for (; y < height; ++y) {
        if (column[y] == wanted) {
            AddRows(rows, 1, y);
        }
    }
    return rows;
}

RowSet MatchColours(const Colour* column, int height, Colour wanted) {
    RowSet rows;
    for (int y = 0; y < height; ++y) {
        if (column[y] == wanted) {
            AddRows(rows, 1, y);
        }
    }
    return rows;
}

// The note of each picture row under the current settings, made once per conversion: its token
// with the octave mark ("o9c") and without ("c"), each as a word that is stored whole and then
// advanced over by its length, so that writing a note takes no branch.
struct NoteTable {
    std::uint32_t marked[128] = {};
    std::uint32_t bare[128] = {};
    char name[128] = {};
    int octave[128] = {};
};

std::uint32_t Word(char a, char b, char c) {
    const char bytes[4] = {a, b, c, 0};
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

NoteTable MakeNoteTable(const ConverterState& state, int height) {
    NoteTable table;
    // Row y (0 = top) is pitch step j + MaxTopOffset - TopOffset with j = height - 1 - y.
    for (int y = 0; y < height && y < 128; ++y) {
        const int step = (height - 1 - y) + state.MaxTopOffset - state.TopOffset;
        const auto octave = static_cast<std::size_t>(step / 7);
        const char name =
            NoteNames[static_cast<std::size_t>(state.NoteType)][static_cast<std::size_t>(step % 7)];
        table.marked[y] = Word('o', OctaveTexts[octave], name);
        table.bare[y] = Word(name, 0, 0);
        table.name[y] = name;
        table.octave[y] = step / 7;
    }
    return table;
}

// Room a column's token can take: a chord of 75 notes with up to 11 octave marks in brackets,
// plus the 3 bytes a whole word may store past the token's end.
constexpr std::size_t kMaxTokenBytes = 1 + 75 + 2 * 11 + 1 + 3;

// Writes the notes of a column from the bottom row up, an octave mark before the first note and
// before every note whose octave differs from the one before it.
char* ChordText(const RowSet& rows, const NoteTable& notes, char* out) {
    int lastOctave = -1;
    auto emit = [&](int y) {
        const bool mark = notes.octave[y] != lastOctave;
        lastOctave = notes.octave[y];
        const std::uint32_t word = mark ? notes.marked[y] : notes.bare[y];
        std::memcpy(out, &word, sizeof word);
        out += mark ? 3 : 1;
    };
    // Highest set bit first: the bottom-most row.
    for (std::uint64_t bits = rows.high; bits != 0;) {
        const int b = 63 - std::countl_zero(bits);
        emit(64 + b);
        bits &= ~(std::uint64_t{1} << b);
    }
    for (std::uint64_t bits = rows.low; bits != 0;) {
        const int b = 63 - std::countl_zero(bits);
        emit(b);
        bits &= ~(std::uint64_t{1} << b);
    }
    return out;
}

// Runs first and second at the same time, second on a thread of its own; both on the calling
// thread, one after the other, when no thread can be started.
template <class First, class Second>
void RunSideBySide(First first, Second second) {
    std::thread other;
    try {
        other = std::thread(second);
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    first();
    other.join();
}

// The columns the tracks read: the picture's own, or a copy of only those columns that do not
// repeat the one before them. Pixel art repeats most columns (a held note is a run of equal
// columns), and the copy is then a fraction of the picture that every track reads as one stream
// instead of picking scattered columns out of memory.
struct ColumnSource {
    const std::uint8_t* indexes = nullptr;  // indexed: column k at indexes + k * height
    const Colour* colours = nullptr;        // otherwise: column k at colours + k * height
    std::size_t height = 0;
    bool indexed = true;
    bool compact = false;          // holds only the columns that do not repeat the one before
    std::vector<int> blockStarts;  // compact: the copy's columns before each block's first
    IndexStorage indexCopy;
    ColourStorage colourCopy;

    void Prefetch(int k) const {
        const char* begin = indexed ? reinterpret_cast<const char*>(indexes + k * height)
                                    : reinterpret_cast<const char*>(colours + k * height);
        const std::size_t bytes = height * (indexed ? 1 : sizeof(Colour));
        for (std::size_t at = 0; at < bytes; at += 64) {
            __builtin_prefetch(begin + at);
        }
        __builtin_prefetch(begin + bytes - 1);
    }
};

// One track: its colour, and where that colour is in the picture's table.
struct TrackSource {
    Colour colour = 0;
    int wantedIndex = -1;  // the colour's index in an indexed picture; -1 when absent
    char letter = 'A';

    // The rows of column k of columns.
    RowSet Rows(const ColumnSource& columns, int k) const {
        const std::size_t at = static_cast<std::size_t>(k) * columns.height;
        if (columns.indexed) {
            if (wantedIndex < 0) {
                return {};
            }
            return MatchIndexes(columns.indexes + at, static_cast<int>(columns.height),
                                static_cast<std::uint8_t>(wantedIndex));
        }
        return MatchColours(columns.colours + at, static_cast<int>(columns.height), colour);
    }
};

// Which columns equal the column before them, pixel for pixel. There every track has the same
// rows as in the column before, so its token is a repeat and the column need not be read again
// for each track.
class RepeatedColumns {
  public:
    // Marks the columns of picture; with `threads`, half of them on a second thread.
    void Mark(const Bitmap& picture, bool threads) {
        const int width = picture.Width();
        words_.assign(static_cast<std::size_t>(width) / 64 + 1, 0);
        if (!threads) {
            MarkRange(picture, 1, width);
            return;
        }
        // Split on a word boundary, so that the threads never write the same word.
        const int middle = std::max(1, width / 2 / 64 * 64);
        RunSideBySide([&] { MarkRange(picture, 1, std::min(middle, width)); },
                      [&] { MarkRange(picture, middle, width); });
    }

    bool Repeats(int x) const {
        return (words_[static_cast<std::size_t>(x) / 64] >> (x % 64) & 1) != 0;
    }

    // The first column from x on (below limit) that does not repeat the one before it, or limit.
    int RunEnd(int x, int limit) const {
        while (x < limit) {
            const std::uint64_t fresh = ~words_[static_cast<std::size_t>(x) / 64] >> (x % 64);
            if (fresh != 0) {
                return std::min(limit, x + std::countr_zero(fresh));
            }
            x = (x | 63) + 1;
        }
        return limit;
    }

    // The number of columns before `to` that do not repeat the one before them.
    int FreshBefore(int from, int to) const {
        int count = 0;
        for (int x = RunEnd(from, to); x < to; x = RunEnd(x + 1, to)) {
            ++count;
        }
        return count;
    }

  private:
    void MarkRange(const Bitmap& picture, int from, int to) {
        const auto height = static_cast<std::size_t>(picture.Height());
        for (int x = from; x < to; ++x) {
            const bool same =
                picture.IsIndexed()
                    ? std::memcmp(picture.IndexColumn(x), picture.IndexColumn(x - 1), height) == 0
                    : std::memcmp(picture.ColourColumn(x), picture.ColourColumn(x - 1),
                                  height * sizeof(Colour)) == 0;
            if (same) {
                words_[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
            }
        }
    }

    std::vector<std::uint64_t> words_;  // bit x % 64 of word x / 64: column x repeats x - 1
};

// Everything one conversion shares between its threads; read-only while tracks are built.
struct ScorePlan {
    std::vector<TrackSource> tracks;
    NoteTable notes;
    std::string noteLength;
    int width = 0;
    int blockColumns = 1;
    int blocksPerTrack = 0;
    const ProgressHook* progress = nullptr;  // only on a single thread
    RepeatedColumns repeats;                 // marked when there is no progress to report
    ColumnSource columns;

    int Jobs() const { return static_cast<int>(tracks.size()) * blocksPerTrack; }
    // Bytes a job's tokens may take.
    std::size_t JobBytes() const {
        return static_cast<std::size_t>(blockColumns) * kMaxTokenBytes + noteLength.size();
    }
};

// Writes the tokens of one block of columns of one track (job j) to out, which has JobBytes()
// of room; answers their end. The token of a column depends on the column before it, which the
// block reads again, so blocks are independent of one another.
char* TrackTokens(const ScorePlan& plan, int job, char* out) {
    const int t = job / plan.blocksPerTrack;
    const int block = job % plan.blocksPerTrack;
    const int x0 = block * plan.blockColumns;
    const int x1 = std::min(plan.width, x0 + plan.blockColumns);
    const TrackSource& track = plan.tracks[static_cast<std::size_t>(t)];
    const NoteTable& notes = plan.notes;
    const ColumnSource& columns = plan.columns;
    // k: where column x is in `columns`. A compact copy holds only the columns that do not
    // repeat the one before them, so a column that does is the copy's column before.
    int k = x0;
    if (columns.compact) {
        k = columns.blockStarts[static_cast<std::size_t>(block)] -
            (x0 > 0 && plan.repeats.Repeats(x0) ? 1 : 0);
    }
    // The rows of the previous column; empty when it was silent, or none came yet.
    RowSet previous;
    if (x0 > 0) {
        previous = track.Rows(
            columns,
            columns.compact ? columns.blockStarts[static_cast<std::size_t>(block)] - 1 : x0 - 1);
    }
    const std::int64_t total = static_cast<std::int64_t>(plan.width) * std::ssize(plan.tracks);
    std::int64_t done = static_cast<std::int64_t>(t) * plan.width + x0;
    // The picture's columns to read are scattered between repeats, which the processor does not
    // foresee: keep fetching the one a few reads ahead.
    constexpr int kFetchAhead = 8;
    int ahead = x0;
    auto fetchNext = [&] {
        if (ahead < x1) {
            ahead = plan.repeats.RunEnd(ahead + 1, x1);
            if (ahead < x1) {
                columns.Prefetch(ahead);
            }
        }
    };
    const bool skipRepeats = plan.progress == nullptr;
    const bool fetch = skipRepeats && !columns.compact;
    if (fetch) {
        for (int f = 0; f < kFetchAhead; ++f) {
            fetchNext();
        }
    }
    for (int x = x0; x < x1;) {
        if (plan.progress != nullptr) {
            ++done;
            (*plan.progress)(static_cast<std::int32_t>(done * 100 / total));
        }
        const RowSet rows = track.Rows(columns, k);
        // The column text is a function of the row set, so equal sets mean equal texts.
        if (rows.Empty()) {
            *out++ = '_';
        } else if (rows == previous) {
            // The bare note name of a repeated single note, or the repeat of a chord.
            *out++ = rows.Single() ? notes.name[rows.OnlyRow()] : ',';
        } else if (rows.Single()) {
            const std::uint32_t word = notes.marked[rows.OnlyRow()];
            std::memcpy(out, &word, sizeof word);
            out += 3;
        } else {
            *out++ = '[';
            out = ChordText(rows, notes, out);
            *out++ = ']';
        }
        if (x == 0) {
            std::memcpy(out, plan.noteLength.data(), plan.noteLength.size());
            out += plan.noteLength.size();
        }
        previous = rows;
        ++x;
        ++k;
        if (skipRepeats) {
            // The columns that repeat this one all repeat its token.
            const int end = plan.repeats.RunEnd(x, x1);
            const char repeat = rows.Empty()    ? '_'
                                : rows.Single() ? notes.name[rows.OnlyRow()]
                                                : ',';
            std::memset(out, repeat, static_cast<std::size_t>(end - x));
            out += end - x;
            if (!columns.compact) {
                k = end;
            }
            x = end;
            if (fetch) {
                fetchNext();
            }
        }
    }
    return out;
}

// The score's bytes on their way to the sink: a reused buffer that wraps track lines as they come
// and hands whole lines on whenever it fills up.
class LineBuffer {
  public:
    explicit LineBuffer(ScoreSink& sink) : sink_(sink), bytes_(new char[kSize]) {}

    // Appends complete lines, each already followed by CR LF.
    void Lines(std::string_view image) {
        if (size_ + image.size() > kSize) {
            Flush();
            if (image.size() > kSize) {
                Hand(image);
                return;
            }
        }
        std::memcpy(bytes_.get() + size_, image.data(), image.size());
        size_ += image.size();
        lineEnd_ = size_;
    }

    // Continues the current track line with text, splitting it as AddWrappedLine does: pieces of
    // 80 characters, each continuation starting with four spaces.
    void TrackText(std::string_view text) {
        while (!text.empty()) {
            if (size_ + kWidth + 8 > kSize) {
                Flush();
            }
            if (used_ == kWidth) {
                // The piece is full and more of the line follows.
                std::memcpy(bytes_.get() + size_, "\r\n    ", 6);
                lineEnd_ = size_ + 2;
                size_ += 6;
                used_ = 4;
            }
            const std::size_t n = std::min(text.size(), kWidth - used_);
            std::memcpy(bytes_.get() + size_, text.data(), n);
            size_ += n;
            used_ += n;
            text.remove_prefix(n);
        }
    }
    void EndTrack() {
        if (size_ + 2 > kSize) {
            Flush();
        }
        std::memcpy(bytes_.get() + size_, "\r\n", 2);
        size_ += 2;
        lineEnd_ = size_;
        used_ = 0;
    }

    // Hands on everything but a line still being written.
    void Flush() {
        Hand(std::string_view(bytes_.get(), lineEnd_));
        std::memmove(bytes_.get(), bytes_.get() + lineEnd_, size_ - lineEnd_);
        size_ -= lineEnd_;
        lineEnd_ = 0;
    }
    bool Failed() const { return failed_; }

  private:
    static constexpr std::size_t kSize = std::size_t{1} << 20;
    static constexpr std::size_t kWidth = 80;

    void Hand(std::string_view lines) {
        if (!failed_ && !lines.empty() && !sink_.Write(lines)) {
            failed_ = true;
        }
    }

    ScoreSink& sink_;
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;     // bytes held
    std::size_t lineEnd_ = 0;  // end of the last complete line held
    std::size_t used_ = 0;     // characters in the current piece of a track line
    bool failed_ = false;      // the sink refused bytes; nothing more goes to it
};

// Runs the jobs of a plan and consumes their tokens in order on the calling thread. With
// `threads` a second thread builds jobs ahead, into a few reused buffers; the calling thread
// builds jobs too whenever the next one it needs is not ready.
class TrackPipeline {
  public:
    TrackPipeline(const ScorePlan& plan, bool threads) : plan_(plan), jobs_(plan.Jobs()) {
        const int slots = threads ? kSlots : 1;
        for (int k = 0; k < slots; ++k) {
            slots_.push_back({std::unique_ptr<char[]>(new char[plan.JobBytes()]), nullptr, false});
        }
        if (threads && jobs_ > 1) {
            try {
                helper_ = std::thread([this] { HelperLoop(); });
            } catch (const std::system_error&) {
                // No second thread to be had: the calling thread builds every job.
            }
        }
    }
    ~TrackPipeline() { Stop(); }
    TrackPipeline(const TrackPipeline&) = delete;
    TrackPipeline& operator=(const TrackPipeline&) = delete;

    // Calls consume(job, tokens) for every job in order; stops early when consume answers false.
    template <class Consume>
    void Run(Consume consume) {
        for (int j = 0; j < jobs_; ++j) {
            Slot& slot = SlotOf(j);
            {
                std::unique_lock lock(mutex_);
                while (!slot.ready) {
                    if (CanStart()) {
                        BuildNext(lock);
                    } else {
                        changed_.wait(lock);
                    }
                }
            }
            const bool more =
                consume(j, std::string_view(slot.bytes.get(),
                                            static_cast<std::size_t>(slot.end - slot.bytes.get())));
            {
                std::lock_guard lock(mutex_);
                slot.ready = false;
                ++consumed_;
            }
            changed_.notify_all();
            if (!more) {
                break;
            }
        }
        Stop();
    }

  private:
    static constexpr int kSlots = 4;
    struct Slot {
        std::unique_ptr<char[]> bytes;
        char* end;
        bool ready;
    };

    Slot& SlotOf(int job) { return slots_[static_cast<std::size_t>(job) % slots_.size()]; }
    // A job may start once the job that used its buffer before has been consumed.
    bool CanStart() const {
        return next_ < jobs_ && next_ < consumed_ + static_cast<int>(slots_.size());
    }
    // Takes the next job and builds it with the lock released.
    void BuildNext(std::unique_lock<std::mutex>& lock) {
        const int job = next_++;
        Slot& slot = SlotOf(job);
        lock.unlock();
        char* end = TrackTokens(plan_, job, slot.bytes.get());
        lock.lock();
        slot.end = end;
        slot.ready = true;
        changed_.notify_all();
    }
    void HelperLoop() {
        std::unique_lock lock(mutex_);
        while (true) {
            while (!stop_ && next_ < jobs_ && !CanStart()) {
                changed_.wait(lock);
            }
            if (stop_ || next_ >= jobs_) {
                return;
            }
            BuildNext(lock);
        }
    }
    void Stop() {
        if (helper_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            helper_.join();
        }
    }

    const ScorePlan& plan_;
    const int jobs_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;      // the next job to build
    int consumed_ = 0;  // jobs consumed so far
    bool stop_ = false;
    std::thread helper_;
};

std::string ColourLine(const ConverterState& state, int tracks) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = "*COLR\"";
    for (int i = 0; i < tracks; ++i) {
        if (i > 0) {
            line += ' ';
        }
        const Colour c = state.NoteColours[static_cast<std::size_t>(i)];
        line += TrackLetters[static_cast<std::size_t>(i)];
        line += '(';
        for (int shift = 0; shift <= 16; shift += 8) {  // red, green, blue
            const unsigned byte = (c >> shift) & 255;
            line += kHex[byte >> 4];
            line += kHex[byte & 15];
        }
        line += ')';
    }
    line += '"';
    return line;
}

// The lines before the first track.
TextList Header(const ConverterState& state, int tracks) {
    TextList lines;
    WrapColourLine(ColourLine(state, tracks), lines);
    lines.Append("");
    lines.Append("*MARK\"\"");
    std::string line = "@";
    for (int i = 0; i < tracks; ++i) {
        line += TrackLetters[static_cast<std::size_t>(i)];
    }
    line += " T0";
    lines.Append(line);
    // Plain concatenation: both percent signs reach the file.
    lines.Append("\\=%%" + std::to_string(state.Tempo));
    lines.Append("*FING\"v0?0p0q0" +
                 std::string(NoteTypeIds[static_cast<std::size_t>(state.NoteType)]) + "\"");
    lines.Append("");
    return lines;
}

// The lines after the last track.
TextList Trailer() {
    TextList lines;
    lines.Append("");
    lines.Append("%");
    lines.Append("*FING\"v100o4\"");
    lines.Append("*MARK\"\"");
    return lines;
}

// Below this many columns times tracks a second thread costs more than it saves.
constexpr std::int64_t kThreadedWork = std::int64_t{1} << 18;
constexpr int kBlockColumns = 16384;
// The largest copy of the columns that do not repeat: with the buffers of the pipeline, the score
// then never takes more than 64 MB beside the picture.
constexpr std::size_t kMaxCompactBytes = std::size_t{52} << 20;

// Sets up the columns the tracks read. Without progress to report, marks the repeated columns
// and, when most columns repeat, copies the others so that the tracks read them as one stream.
void ChooseColumns(ScorePlan& plan, const Bitmap& picture, bool threads) {
    ColumnSource& columns = plan.columns;
    columns.height = static_cast<std::size_t>(picture.Height());
    const bool indexed = picture.IsIndexed();
    columns.indexed = indexed;
    columns.indexes = indexed ? picture.IndexColumn(0) : nullptr;
    columns.colours = indexed ? nullptr : picture.ColourColumn(0);
    if (plan.progress != nullptr || plan.tracks.empty()) {
        return;
    }
    plan.repeats.Mark(picture, threads);

    std::vector<int> starts;
    int fresh = 0;
    for (int x0 = 0; x0 < plan.width; x0 += plan.blockColumns) {
        starts.push_back(fresh);
        fresh += plan.repeats.FreshBefore(x0, std::min(plan.width, x0 + plan.blockColumns));
    }
    const std::size_t columnBytes = columns.height * (indexed ? 1 : sizeof(Colour));
    const std::size_t bytes = static_cast<std::size_t>(fresh) * columnBytes;
    if (static_cast<std::int64_t>(fresh) * 4 > plan.width || bytes > kMaxCompactBytes) {
        return;
    }
    if (indexed) {
        columns.indexCopy = IndexStorage(bytes);
    } else {
        columns.colourCopy = ColourStorage(bytes / sizeof(Colour));
    }
    char* copy = indexed ? reinterpret_cast<char*>(columns.indexCopy.data())
                         : reinterpret_cast<char*>(columns.colourCopy.data());
    const char* source = indexed ? reinterpret_cast<const char*>(picture.IndexColumn(0))
                                 : reinterpret_cast<const char*>(picture.ColourColumn(0));
    auto copyBlocks = [&](int firstBlock, int endBlock) {
        for (int b = firstBlock; b < endBlock; ++b) {
            const int x0 = b * plan.blockColumns;
            const int x1 = std::min(plan.width, x0 + plan.blockColumns);
            char* to =
                copy + static_cast<std::size_t>(starts[static_cast<std::size_t>(b)]) * columnBytes;
            for (int x = plan.repeats.RunEnd(x0, x1); x < x1; x = plan.repeats.RunEnd(x + 1, x1)) {
                std::memcpy(to, source + static_cast<std::size_t>(x) * columnBytes, columnBytes);
                to += columnBytes;
            }
        }
    };
    const int blocks = static_cast<int>(starts.size());
    if (threads) {
        RunSideBySide([&] { copyBlocks(0, blocks / 2); }, [&] { copyBlocks(blocks / 2, blocks); });
    } else {
        copyBlocks(0, blocks);
    }
    columns.compact = true;
    columns.blockStarts = std::move(starts);
    columns.indexes = indexed ? columns.indexCopy.data() : nullptr;
    columns.colours = indexed ? nullptr : columns.colourCopy.data();
}

// The one score writer behind both entry points.
bool WriteScoreTo(ConverterState& state, ScoreSink& sink, const ProgressHook* progress) {
    OrderNoteColours(state);
    const int tracks = std::max(state.NoteColourCount, 0);
    const Bitmap& picture = *state.Picture;

    ScorePlan plan;
    plan.notes = MakeNoteTable(state, picture.Height());
    plan.noteLength = state.NoteLength;
    plan.width = picture.Width();
    plan.blockColumns = std::max(1, std::min(plan.width, kBlockColumns));
    plan.blocksPerTrack = std::max(1, (plan.width + plan.blockColumns - 1) / plan.blockColumns);
    plan.progress = progress;
    for (int t = 0; t < tracks; ++t) {
        TrackSource track;
        track.colour = state.NoteColours[static_cast<std::size_t>(t)];
        track.letter = TrackLetters[static_cast<std::size_t>(t)];
        if (picture.IsIndexed()) {
            const auto table = picture.IndexColours();
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (table[k] == track.colour) {
                    track.wantedIndex = static_cast<int>(k);
                }
            }
        }
        plan.tracks.push_back(track);
    }

    LineBuffer out(sink);
    out.Lines(Header(state, tracks).Contents());
    const bool threads = progress == nullptr && std::thread::hardware_concurrency() > 1 &&
                         static_cast<std::int64_t>(plan.width) * tracks >= kThreadedWork;
    ChooseColumns(plan, picture, threads);
    TrackPipeline pipeline(plan, threads);
    pipeline.Run([&](int job, std::string_view tokens) {
        if (job % plan.blocksPerTrack == 0) {
            const char start[] = {
                '#', plan.tracks[static_cast<std::size_t>(job / plan.blocksPerTrack)].letter, '0',
                ' '};
            out.TrackText(std::string_view(start, sizeof start));
        }
        out.TrackText(tokens);
        if (job % plan.blocksPerTrack == plan.blocksPerTrack - 1) {
            out.EndTrack();
        }
        return !out.Failed();
    });
    out.Lines(Trailer().Contents());
    out.Flush();
    return !out.Failed();
}

// Collects the bytes as the lines of a list.
class ListSink final : public ScoreSink {
  public:
    bool Write(std::string_view lines) override {
        list.AppendLines(lines);
        return true;
    }
    TextList list;
};

}  // namespace

void BuildScore(ConverterState& state) {
    state.ScoreLines->Clear();
    ListSink sink;
    WriteScoreTo(state, sink, state.OnProgress ? &state.OnProgress : nullptr);
    *state.ScoreLines = std::move(sink.list);
}

bool StreamScore(ConverterState& state, ScoreSink& sink) {
    state.ScoreLines->Clear();
    return WriteScoreTo(state, sink, nullptr);
}

}  // namespace pictone
