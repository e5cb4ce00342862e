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
#include "engine/piece.h"
#include "engine/scoreoutput.h"

namespace pictone {

namespace {

// The text of a column's notes, from tables made once per conversion.
//
// A column's notes are written from the bottom row up, an octave mark ("o" and the octave's
// digit) before the first note of each octave: the text is the octave groups' texts one after
// the other, lowest octave first, and the text of a group is a function of which of its seven
// rows sound. So the row set is cut into fields of seven rows that line up with octaves, and each
// field's text comes whole from a table of its 128 row patterns: one fixed-size copy per field,
// advanced over by its length, with no branch on the notes. A field with no note has length 0,
// and what was copied for it is written over.

// Fields of seven rows that 75 rows, shifted by up to 6, can take.
constexpr int kMaxFields = 12;
static_assert(kMaxRows + 6 <= 7 * kMaxFields, "the fields must hold every row");

struct NoteTable {
    // texts[j][pattern]: the text of the j-th field written (0: the lowest octave), by the pattern
    // of its rows (bit i: the field's row i from the top, whose note is the octave's note 6 − i):
    // the octave mark, then the notes from the lowest up; its length (0 for no note) in the last
    // byte, where the copy's address finds it.
    char texts[kMaxFields][128][16] = {};
    // The name of each row's note, for a single note that repeats.
    char name[128] = {};
    int fields = 1;  // fields that hold the picture's rows
    int align = 0;   // bits the row set moves up to put the lowest octave's field at the top
};

// Room a column's token can take: a chord of 75 notes with up to 11 octave marks in brackets,
// plus the 16 bytes a field's copy may store past the token's end.
constexpr std::size_t kMaxTokenBytes = 1 + 75 + 2 * 11 + 1 + 16;

NoteTable MakeNoteTable(const Piece& piece) {
    NoteTable table;
    const auto& names = NoteNames[static_cast<std::size_t>(piece.Chosen().noteType)];
    for (int y = 0; y < piece.Height() && y < 128; ++y) {
        table.name[y] = names[static_cast<std::size_t>(piece.StepOfRow(y) % 7)];
    }
    // The top field starts `shift` rows above row 0, at the top step of an octave; its rows are
    // bits 0 to 6 of the row set moved up by shift.
    const int top = piece.StepOfRow(0);
    const int shift = (6 - top % 7 + 7) % 7;
    const int topOctave = (top + shift) / 7;
    table.fields = (piece.Height() - 1 + shift) / 7 + 1;
    table.align = 128 - 7 * table.fields + shift;
    for (int j = 0; j < table.fields; ++j) {
        const int octave = topOctave - (table.fields - 1 - j);
        for (int pattern = 1; pattern < 128; ++pattern) {
            char* text = table.texts[j][pattern];
            int at = 0;
            text[at++] = 'o';
            text[at++] = OctaveTexts[static_cast<std::size_t>(octave)];
            for (int i = 6; i >= 0; --i) {
                if ((pattern >> i & 1) != 0) {
                    text[at++] = names[static_cast<std::size_t>(6 - i)];
                }
            }
            text[15] = static_cast<char>(at);
        }
    }
    return table;
}

// Writes the notes of a column (not empty) from the bottom row up, in brackets when there are
// more than one. kFields is notes.fields.
template <int kFields>
char* NotesText(const RowSet& rows, const NoteTable& notes, char* out) {
    // The row set moved up so that the lowest octave's field fills the top seven bits, the next
    // the seven below, and so on.
    __extension__ using Bits = unsigned __int128;
    const Bits bits = ((static_cast<Bits>(rows.high) << 64) | rows.low) << notes.align;
    const bool chord = !rows.Single();
    *out = '[';
    out += chord;
    for (int j = 0; j < kFields; ++j) {
        // The field's seven rows: the entry of its pattern.
        const auto pattern = static_cast<std::size_t>(bits >> (121 - 7 * j)) & 0x7F;
        const char* text = notes.texts[j][pattern];
        std::memcpy(out, text, 16);
        out += static_cast<unsigned char>(text[15]);
    }
    *out = ']';
    out += chord;
    return out;
}

// Everything one conversion shares between its threads; read-only while tracks are built.
struct ScorePlan {
    const ColumnWalk& walk;
    NoteTable notes;
    std::string noteLength;

    int Jobs() const { return walk.Tracks() * walk.BlocksPerTrack(); }
    // Bytes a job's tokens may take.
    std::size_t JobBytes() const {
        return static_cast<std::size_t>(walk.BlockColumns()) * kMaxTokenBytes + noteLength.size();
    }
};

// The score's text as a destination of the column walk: one token per column. kFields is
// notes.fields, fixed so that the fields of a column are copied without a loop.
template <int kFields>
struct TokenWriter {
    const NoteTable& notes;
    std::string_view noteLength;
    char* out;

    // Writes through a local pointer: a store through a char pointer may change any object, so
    // the compiler would reload and store `out` around each one.
    void Column(const RowSet& rows, const RowSet& previous, int x) {
        char* o = out;
        // The column text is a function of the row set, so equal sets mean equal texts.
        if (rows.Empty()) {
            *o++ = '_';
        } else if (rows == previous) {
            // The bare note name of a repeated single note, or the repeat of a chord.
            *o++ = rows.Single() ? notes.name[rows.OnlyRow()] : ',';
        } else {
            o = NotesText<kFields>(rows, notes, o);
        }
        if (x == 0) {
            std::memcpy(o, noteLength.data(), noteLength.size());
            o += noteLength.size();
        }
        out = o;
    }
    // The columns that repeat the one before all repeat its token.
    void Repeat(const RowSet& rows, int count) {
        const char repeat = rows.Empty() ? '_' : rows.Single() ? notes.name[rows.OnlyRow()] : ',';
        std::memset(out, repeat, static_cast<std::size_t>(count));
        out += count;
    }
};

template <int kFields>
char* WalkTokens(const ScorePlan& plan, int t, int block, char* out) {
    TokenWriter<kFields> writer{plan.notes, plan.noteLength, out};
    plan.walk.WalkBlock(t, block, writer);
    return writer.out;
}

// Writes the tokens of one block of columns of one track (job j) to out, which has JobBytes()
// of room; answers their end. Blocks are independent of one another.
char* TrackTokens(const ScorePlan& plan, int job, char* out) {
    const int t = job / plan.walk.BlocksPerTrack();
    const int block = job % plan.walk.BlocksPerTrack();
    // The writer for the picture's number of fields.
    using Walk = char* (*)(const ScorePlan&, int, int, char*);
    static constexpr Walk kWalks[kMaxFields] = {WalkTokens<1>,  WalkTokens<2>,  WalkTokens<3>,
                                                WalkTokens<4>,  WalkTokens<5>,  WalkTokens<6>,
                                                WalkTokens<7>,  WalkTokens<8>,  WalkTokens<9>,
                                                WalkTokens<10>, WalkTokens<11>, WalkTokens<12>};
    return kWalks[plan.notes.fields - 1](plan, t, block, out);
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
            if (text.size() >= kWidth) {
                // A whole line's worth copied at once, of a size the compiler knows; the bytes
                // past the piece are written over next (the flush above leaves room).
                std::memcpy(bytes_.get() + size_, text.data(), kWidth);
            } else {
                std::memcpy(bytes_.get() + size_, text.data(), n);
            }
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
// `helpers` > 0 that many more threads build jobs ahead, into a few reused buffers; the calling
// thread builds jobs too whenever the next one it needs is not ready.
class TrackPipeline {
  public:
    TrackPipeline(const ScorePlan& plan, int helpers) : plan_(plan), jobs_(plan.Jobs()) {
        helpers = jobs_ > 1 ? std::max(0, helpers) : 0;
        const int slots = helpers > 0 ? kSlotsPerThread * (helpers + 1) : 1;
        for (int k = 0; k < slots; ++k) {
            slots_.push_back({std::unique_ptr<char[]>(new char[plan.JobBytes()]), nullptr, false});
        }
        for (int k = 0; k < helpers; ++k) {
            try {
                helpers_.emplace_back([this] { HelperLoop(); });
            } catch (const std::system_error&) {
                // No more threads to be had: those there are build the jobs.
                break;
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
    static constexpr int kSlotsPerThread = 2;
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
        if (helpers_.empty()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& helper : helpers_) {
            helper.join();
        }
        helpers_.clear();
    }

    const ScorePlan& plan_;
    const int jobs_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;      // the next job to build
    int consumed_ = 0;  // jobs consumed so far
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

std::string ColourLine(const Piece& piece) {
    std::string line = "*COLR\"";
    for (int i = 0; i < piece.Tracks(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += piece.TrackName(i);
    }
    line += '"';
    return line;
}

// The lines before the first track.
TextList Header(const Piece& piece) {
    const int tracks = piece.Tracks();
    TextList lines;
    WrapColourLine(ColourLine(piece), lines);
    lines.Append("");
    lines.Append("*MARK\"\"");
    std::string line = "@";
    for (int i = 0; i < tracks; ++i) {
        line += TrackLetters[static_cast<std::size_t>(i)];
    }
    line += " T0";
    lines.Append(line);
    // Plain concatenation: both percent signs reach the file.
    lines.Append("\\=%%" + std::to_string(piece.Chosen().tempo));
    lines.Append("*FING\"v0?0p0q0" +
                 std::string(NoteTypeIds[static_cast<std::size_t>(piece.Chosen().noteType)]) +
                 "\"");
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

// Reports every column of every track to a progress hook, in order: the percentage of all of
// them done so far, once per column.
class ColumnProgress {
  public:
    ColumnProgress(const ColumnWalk& walk, const ProgressHook* hook)
        : hook_(hook),
          width_(walk.Width()),
          blockColumns_(walk.BlockColumns()),
          total_(static_cast<std::int64_t>(walk.Width()) * walk.Tracks()) {}

    // The columns of a track's block `block` are done.
    void Block(int block) {
        if (hook_ == nullptr) {
            return;
        }
        const int x0 = block * blockColumns_;
        const int x1 = std::min(width_, x0 + blockColumns_);
        for (int x = x0; x < x1; ++x) {
            // done × 100 / total, divided only when it grows.
            if (++done_ >= nextPercentAt_) {
                percent_ = static_cast<std::int32_t>(done_ * 100 / total_);
                nextPercentAt_ = ((percent_ + 1) * total_ + 99) / 100;
            }
            (*hook_)(percent_);
        }
    }

  private:
    const ProgressHook* hook_;
    int width_;
    int blockColumns_;
    std::int64_t total_;
    std::int64_t done_ = 0;
    std::int32_t percent_ = 0;
    std::int64_t nextPercentAt_ = 0;  // the first count at which the percentage grows again
};

// The one score writer behind both entry points. helpers: the threads that make a large
// picture's tokens ahead of the calling thread.
bool WriteScoreTo(ConverterState& state, ScoreSink& sink, const ProgressHook* progress,
                  int helpers) {
    // The state's note colours are the tracks as the piece orders them.
    OrderNoteColours(state);
    // The walk itself reports nothing, so that it may skip repeated columns and use a second
    // thread; the columns are reported below, in order and on this thread, as each block of
    // them is taken into the score.
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state), nullptr, true);
    const ColumnWalk& walk = piece.Walk();
    ScorePlan plan{walk, MakeNoteTable(piece), state.NoteLength};

    LineBuffer out(sink);
    out.Lines(Header(piece).Contents());
    TrackPipeline pipeline(plan, walk.WorthThreads() ? helpers : 0);
    ColumnProgress columns(walk, progress);
    pipeline.Run([&](int job, std::string_view tokens) {
        const int perTrack = walk.BlocksPerTrack();
        columns.Block(job % perTrack);
        if (job % perTrack == 0) {
            const char start[] = {'#', piece.TrackLetter(job / perTrack), '0', ' '};
            out.TrackText(std::string_view(start, sizeof start));
        }
        out.TrackText(tokens);
        if (job % perTrack == perTrack - 1) {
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
    // Keeping the lines and reporting every column keep the calling thread busier than a
    // stream to a file does: a third thread takes on more of the tokens, where there is a core
    // for it.
    const int helpers = std::thread::hardware_concurrency() > 2 ? 2 : 1;
    WriteScoreTo(state, sink, state.OnProgress ? &state.OnProgress : nullptr, helpers);
    *state.ScoreLines = std::move(sink.list);
}

bool StreamScore(ConverterState& state, ScoreSink& sink) {
    state.ScoreLines->Clear();
    return WriteScoreTo(state, sink, nullptr, 1);
}

}  // namespace pictone
