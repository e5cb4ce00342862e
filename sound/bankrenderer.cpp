#include "sound/bankrenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "sound/bankloader.h"
#include "sound/librarylog.h"
#include "sound/limiter.h"
#include "sound/synthesiser.h"
#include "sound/workerpool.h"

namespace pictone {

namespace {

// Columns read from the notes at a time, and samples rendered at a time.
constexpr std::int64_t kColumnBlock = 256;
constexpr std::int64_t kRenderBlock = 1024;

// After the last column: time for the bank's releases (a piano's lasts about a second), the last
// 20 ms faded out so that a release still sounding ends without a click.
constexpr int kTailMilliseconds = 1500;
constexpr int kFadeMilliseconds = 20;

// FluidSynth's output level: a single note of a General MIDI bank's piano or flute peaks at a
// tenth to a fifth of full scale, so that a melody or a chord of a few notes stays below the
// limiter's ceiling (which otherwise turns its gain down at once, an audible click); dense chords
// reach it.
constexpr double kBankGain = 1.0;
constexpr int kPolyphony = 256;

constexpr int kVolumeController = 7;

// FluidSynth renders in blocks of this many samples and starts and stops notes only at their
// starts: an event given at sample p takes effect at the first block start at or after p.
constexpr std::int64_t kFluidBlock = 64;

// A note played once alone is kept for its repeats only up to this length (its sounding part
// and its release); a note still sounding then, or a longer one, is played live.
constexpr std::int64_t kLongestKeptNoteSeconds = 10;

std::int64_t FluidBlockStart(std::int64_t sample) {
    return (sample + kFluidBlock - 1) / kFluidBlock * kFluidBlock;
}

KeySet Both(const KeySet& a, const KeySet& b) {
    return {a.low & b.low, a.high & b.high};
}
KeySet Either(const KeySet& a, const KeySet& b) {
    return {a.low | b.low, a.high | b.high};
}
KeySet Without(const KeySet& a, const KeySet& b) {
    return {a.low & ~b.low, a.high & ~b.high};
}

// The columns of the notes (the keys each track sounds and strikes afresh), read once and handed
// to two readers in order: the bank's channels (reader 0) and the built-in synthesiser that plays
// the keys the bank lacks (reader 1). Only the blocks between the two readers are kept.
class SharedColumns {
  public:
    explicit SharedColumns(NoteSource& notes)
        : notes_(notes), tracks_(notes.Tracks()), columns_(notes.Columns()) {}

    int Tracks() const { return tracks_; }
    std::int64_t Columns() const { return columns_; }
    const Arrangement& Sounds() const { return notes_.Sounds(); }
    bool EveryKeyFresh(int t) const { return notes_.EveryKeyFresh(t); }

    // Column c: the keys each track sounds in it, and those it strikes afresh (not filled for a
    // track that strikes every key afresh). A reader asks for its columns in order.
    struct Keys {
        const KeySet* sounding;
        const KeySet* fresh;
    };
    Keys Column(int reader, std::int64_t c) {
        if (tracks_ == 0) {
            return {nullptr, nullptr};
        }
        const std::int64_t block = c / kColumnBlock;
        at_[static_cast<std::size_t>(reader)] = block;
        while (first_ + static_cast<std::int64_t>(blocks_.size()) <= block) {
            const std::int64_t start =
                (first_ + static_cast<std::int64_t>(blocks_.size())) * kColumnBlock;
            const auto count = static_cast<int>(std::min(kColumnBlock, columns_ - start));
            const auto entries = static_cast<std::size_t>(count * tracks_);
            Block& block = blocks_.emplace_back(
                Block{std::vector<KeySet>(entries), std::vector<KeySet>(entries)});
            notes_.Read(start, count, block.sounding.data(), block.fresh.data());
        }
        while (first_ < std::min(at_[0], at_[1])) {
            blocks_.pop_front();
            ++first_;
        }
        const Block& found = blocks_[static_cast<std::size_t>(block - first_)];
        const std::int64_t at = (c % kColumnBlock) * tracks_;
        return {found.sounding.data() + at, found.fresh.data() + at};
    }

  private:
    NoteSource& notes_;
    int tracks_;
    std::int64_t columns_;
    struct Block {
        std::vector<KeySet> sounding;
        std::vector<KeySet> fresh;
    };
    std::deque<Block> blocks_;
    std::int64_t first_ = 0;  // the block blocks_.front() holds
    std::array<std::int64_t, 2> at_{};
};

// The keys the bank has no sound for, for the built-in synthesiser: each track in the timbre of
// its channel's instrument family, at its channel's volume.
class MissingKeys final : public NoteSource {
  public:
    MissingKeys(SharedColumns& columns, std::vector<KeySet> sounded)
        : columns_(columns), sounded_(std::move(sounded)) {
        const Arrangement& given = columns.Sounds();
        arrangement_ = given;
        arrangement_.tracks.resize(static_cast<std::size_t>(columns.Tracks()));
        for (int t = 0; t < columns.Tracks(); ++t) {
            TrackSound& sound = arrangement_.tracks[static_cast<std::size_t>(t)];
            sound = given.Track(t);
            sound.program = given.ChannelProgram(t);
            sound.volume = given.ChannelSound(t).volume;
        }
    }

    int Tracks() const override { return columns_.Tracks(); }
    std::int64_t Columns() const override { return columns_.Columns(); }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) override {
        const int tracks = Tracks();
        for (int c = 0; c < count; ++c) {
            const SharedColumns::Keys column = columns_.Column(1, first + c);
            for (int t = 0; t < tracks; ++t) {
                const KeySet& sounded = sounded_[static_cast<std::size_t>(t)];
                keys[c * tracks + t] = Without(column.sounding[t], sounded);
                fresh[c * tracks + t] = Without(column.fresh[t], sounded);
            }
        }
    }
    bool EveryKeyFresh(int t) const override { return columns_.EveryKeyFresh(t); }
    const Arrangement& Sounds() const override { return arrangement_; }

  private:
    SharedColumns& columns_;
    std::vector<KeySet> sounded_;  // by track: the keys its channel's preset sounds
    Arrangement arrangement_;
};

// Makes a synthesiser that renders the bank offline (no driver; loading and rendering on the
// caller's thread) with the channels in `channels` (bit c for channel c) set up as the MIDI file
// has them. It reads the bank through the open file, which must outlive it. Null when FluidSynth
// cannot load the bank.
fluid_synth_t* NewBankSynth(fluid_settings_t* settings, const BankFile& bank,
                            const Arrangement& arrangement, int tracks, unsigned channels) {
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth == nullptr) {
        return nullptr;
    }
    if (!AddBankFileLoader(synth, settings) ||
        fluid_synth_sfload(synth, BankLoadName(bank).c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        return nullptr;
    }
    for (int t = 0; t < tracks; ++t) {
        // The channel's program and volume are those of its first track.
        const int channel = arrangement.Channel(t);
        if (arrangement.ChannelLead(t) != t || (channels >> channel & 1U) == 0) {
            continue;
        }
        // On the percussion channel FluidSynth plays the bank's drum kits (bank 128).
        fluid_synth_program_change(synth, channel, arrangement.ChannelProgram(t));
        const TrackSound sound = arrangement.ChannelSound(t);
        if (sound.volumeChosen) {
            fluid_synth_cc(synth, channel, kVolumeController, sound.volume);
        }
    }
    return synth;
}

// The notes of the bank, each played once alone and kept: a picture repeats the same few notes
// (a channel, a key, a length) many times, and FluidSynth's cost grows with the voices sounding at
// once, which a piano's long releases make many. Without reverb and chorus every voice sounds on
// its own, so the music is the sum of its notes played alone, each placed at the block where
// FluidSynth would start it. The notes kept take at most `budget` bytes; the notes past it are
// played live. Which notes are kept depends only on the notes before, so the same music gives the
// same samples however it is asked for.
class NoteCache {
  public:
    NoteCache(fluid_synth_t* solo, int sampleRate, std::size_t budget)
        : solo_(solo),
          budget_(budget),
          longest_(kLongestKeptNoteSeconds * sampleRate),
          left_(kRenderBlock),
          right_(kRenderBlock) {}

    // The samples of `key` struck on `channel` for `blocks` of FluidSynth's blocks and then
    // released, to its release's end; null when the note is to be played live.
    const std::vector<float>* Note(int channel, int key, std::int64_t blocks) {
        if (solo_ == nullptr || blocks * kFluidBlock >= longest_) {
            return nullptr;
        }
        const std::uint64_t id = static_cast<std::uint64_t>(blocks) << 11 |
                                 static_cast<std::uint64_t>(channel) << 7 |
                                 static_cast<std::uint64_t>(key);
        const auto found = notes_.find(id);
        if (found != notes_.end()) {
            return found->second.empty() ? nullptr : &found->second;
        }
        if (used_ >= budget_) {
            return nullptr;
        }
        std::vector<float>& samples = notes_[id];
        if (PlayAlone(channel, key, blocks, samples)) {
            used_ += samples.capacity() * sizeof(float);
        } else {
            samples = {};
        }
        return samples.empty() ? nullptr : &samples;
    }

  private:
    // Renders the note on the solo synthesiser, which always stands at a block start and sounds
    // nothing between notes. False when it still sounds after the longest kept length.
    bool PlayAlone(int channel, int key, std::int64_t blocks, std::vector<float>& samples) {
        fluid_synth_noteon(solo_, channel, key, kNoteVelocity);
        std::int64_t left = blocks * kFluidBlock;
        bool released = false;
        while (true) {
            if (left == 0 && !released) {
                fluid_synth_noteoff(solo_, channel, key);
                released = true;
            }
            if (released && fluid_synth_get_active_voice_count(solo_) == 0) {
                break;
            }
            if (static_cast<std::int64_t>(samples.size()) >= longest_) {
                // Silence it, and let it end, before the next note.
                fluid_synth_all_sounds_off(solo_, channel);
                for (int i = 0; i < 16 && fluid_synth_get_active_voice_count(solo_) > 0; ++i) {
                    fluid_synth_write_float(solo_, kFluidBlock, left_.data(), 0, 1, right_.data(),
                                            0, 1);
                }
                return false;
            }
            const auto count = static_cast<int>(
                released ? kRenderBlock : std::min<std::int64_t>(left, kRenderBlock));
            fluid_synth_write_float(solo_, count, left_.data(), 0, 1, right_.data(), 0, 1);
            for (int i = 0; i < count; ++i) {
                const auto k = static_cast<std::size_t>(i);
                samples.push_back((left_[k] + right_[k]) * 0.5f);
            }
            left -= released ? 0 : count;
        }
        while (!samples.empty() && samples.back() == 0.0f) {
            samples.pop_back();
        }
        samples.shrink_to_fit();
        return true;
    }

    fluid_synth_t* solo_;
    std::size_t budget_;
    std::int64_t longest_;
    std::size_t used_ = 0;
    std::unordered_map<std::uint64_t, std::vector<float>> notes_;
    std::vector<float> left_, right_;
};

void IgnoreFluidMessage(int, const char*, void*) {}

template <class F>
void ForEachKey(const KeySet& keys, F f) {
    if (keys.Empty()) {
        return;
    }
    for (int key = 0; key < 128; ++key) {
        if (keys.Has(key)) {
            f(key);
        }
    }
}

// into[0..count-1] += from[0..count-1], four samples an instruction: each is still the sum of the
// same two numbers, so the result is that of adding them one by one.
void AddTo(float* into, const float* from, std::int64_t count) {
    using Four = float __attribute__((vector_size(16)));
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Four a, b, c, d;
        std::memcpy(&a, into + i, sizeof a);
        std::memcpy(&b, from + i, sizeof b);
        std::memcpy(&c, into + i + 4, sizeof c);
        std::memcpy(&d, from + i + 4, sizeof d);
        a += b;
        c += d;
        std::memcpy(into + i, &a, sizeof a);
        std::memcpy(into + i + 4, &c, sizeof c);
    }
    for (; i < count; ++i) {
        into[i] += from[i];
    }
}

// A kept note struck: its samples, from `start` on, added to the mix in the order struck.
struct Placed {
    const float* samples;
    std::int64_t start;
    std::int64_t length;
};

// The start of a column within a span of samples, with what a kept note struck there lasts.
struct ColumnStart {
    std::int64_t sample;     // the column's first sample, where its note events happen
    std::int64_t keptStart;  // where FluidSynth would start a note struck there
    std::int64_t blocks;     // FluidSynth's blocks until the next column's notes start
};

// The note events of one channel at a column start of the span.
struct ChannelEvent {
    int at;  // the span's column start
    int channel;
    KeySet releases;
    KeySet fresh;
};

// The channels of the bank that sound alike (the same instrument, volume and kind of notes) on
// synthesisers of their own, which play a note the same on any of them, so that they keep their
// notes together. Without reverb and chorus every voice sounds on its own, so the music is the
// sum of these parts, each rendered apart: the parts render side by side, each always on one
// thread at a time.
class ChannelPart {
  public:
    ChannelPart(int channel, bool kept)
        : channel_(channel), channels_(1U << channel), kept_(kept) {}

    // Another channel that sounds like the first.
    void Add(int channel) { channels_ |= 1U << channel; }
    ~ChannelPart() {
        if (solo_ != nullptr) {
            delete_fluid_synth(solo_);
        }
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
    }
    ChannelPart(const ChannelPart&) = delete;
    ChannelPart& operator=(const ChannelPart&) = delete;

    // Loads the bank for this channel alone; false when FluidSynth cannot.
    bool Load(fluid_settings_t* settings, const BankFile& bank, const Arrangement& arrangement,
              int tracks, int sampleRate, std::size_t noteCacheBytes) {
        synth_ = NewBankSynth(settings, bank, arrangement, tracks, channels_);
        if (synth_ == nullptr) {
            return false;
        }
        if (kept_ && noteCacheBytes > 0) {
            solo_ = NewBankSynth(settings, bank, arrangement, tracks, 1U << channel_);
            if (solo_ == nullptr) {
                return false;
            }
        }
        cache_ = std::make_unique<NoteCache>(solo_, sampleRate, noteCacheBytes);
        return true;
    }

    bool Kept() const { return kept_; }
    std::vector<ChannelEvent>& Events() { return events_; }
    const std::vector<float>& Out() const { return out_; }
    // The kept notes struck in the span, with the column start each was struck at, in order.
    const std::vector<std::pair<int, Placed>>& Struck() const { return struck_; }

    // Renders the span's `count` samples from `first` on into Out(), with Events() happening at
    // their column starts, and collects the kept notes struck into Struck().
    void Play(const std::vector<ColumnStart>& starts, std::int64_t first, int count) {
        out_.resize(static_cast<std::size_t>(count));
        left_.resize(out_.size());
        right_.resize(out_.size());
        struck_.clear();
        std::int64_t at = first;
        for (const ChannelEvent& event : events_) {
            const ColumnStart& start = starts[static_cast<std::size_t>(event.at)];
            Write(at - first, start.sample - at);
            at = start.sample;
            Apply(event, start);
        }
        Write(at - first, first + count - at);
        events_.clear();
    }

  private:
    void Write(std::int64_t from, std::int64_t count) {
        if (count <= 0) {
            return;
        }
        const auto n = static_cast<int>(count);
        const auto f = static_cast<std::size_t>(from);
        fluid_synth_write_float(synth_, n, left_.data() + f, 0, 1, right_.data() + f, 0, 1);
        for (std::size_t i = f; i < f + static_cast<std::size_t>(n); ++i) {
            out_[i] = (left_[i] + right_[i]) * 0.5f;
        }
    }

    // As the MIDI file has it: a key struck afresh is released first if it sounded, a key that
    // stops is released, a held key goes on sounding. A kept channel's notes that are in the
    // cache are placed instead of played.
    void Apply(const ChannelEvent& event, const ColumnStart& start) {
        const int channel = event.channel;
        if (!kept_) {
            ForEachKey(event.releases, [&](int key) { fluid_synth_noteoff(synth_, channel, key); });
            ForEachKey(event.fresh,
                       [&](int key) { fluid_synth_noteon(synth_, channel, key, kNoteVelocity); });
            return;
        }
        KeySet& live = live_[static_cast<std::size_t>(channel)];
        ForEachKey(Both(event.releases, live),
                   [&](int key) { fluid_synth_noteoff(synth_, channel, key); });
        live = Without(live, event.releases);
        ForEachKey(event.fresh, [&](int key) {
            // Every channel of the part plays the note as its first channel does.
            const std::vector<float>* note = cache_->Note(channel_, key, start.blocks);
            if (note != nullptr) {
                struck_.emplace_back(event.at, Placed{note->data(), start.keptStart,
                                                      static_cast<std::int64_t>(note->size())});
            } else {
                fluid_synth_noteon(synth_, channel, key, kNoteVelocity);
                live.Add(key);
            }
        });
    }

    int channel_;        // the first channel
    unsigned channels_;  // bit c: channel c belongs to the part
    bool kept_;          // every note is struck for one column: its notes are kept
    fluid_synth_t* synth_ = nullptr;
    fluid_synth_t* solo_ = nullptr;  // plays the kept notes alone, once each
    std::unique_ptr<NoteCache> cache_;
    std::array<KeySet, 16> live_{};  // by channel: the kept notes' keys that sound live
    std::vector<ChannelEvent> events_;
    std::vector<std::pair<int, Placed>> struck_;
    std::vector<float> out_, left_, right_;
};

// Samples rendered at a time: every channel renders a span before the spans are added.
constexpr std::int64_t kSpan = 32768;
// The kept notes are added in windows that start at column starts, at most this long, so that
// pixel art, whose columns repeat, repeats their sums.
constexpr std::int64_t kLongestWindow = 8192;
// The sums of windows remembered for their repeats take at most this much memory.
constexpr std::size_t kWindowSumBytes = std::size_t{32} << 20;
// Music from this many samples on (about 24 s at 44.1 kHz) renders on every core; shorter music
// renders on the caller's thread, where starting threads would cost more than they save.
constexpr std::int64_t kThreadedSamples = std::int64_t{1} << 20;

// The sums of the kept notes sounding in windows of samples, remembered for their repeats: the
// same notes at the same places in a window of the same length give the same sum, added in the
// same order, whether it is computed again or remembered, so what is remembered never changes a
// sample. Plan runs on one thread; the windows it plans are then summed side by side.
class WindowSums {
  public:
    struct Window {
        std::int64_t from = 0, to = 0;            // samples of the span
        const std::vector<float>* sum = nullptr;  // null: no kept note sounds in it
        std::vector<float>* compute = nullptr;    // the sum to work out, or null if known
        std::size_t first = 0, count = 0;         // its pieces in Pieces()
    };
    // A kept note's samples that sound in a window, at `at` in it.
    struct Piece {
        const float* samples;
        std::int64_t at;
        std::int64_t count;
    };

    // Plans the window [from, to) of the span that starts at sample spanStart.
    void Plan(const std::vector<Placed>& sounding, std::int64_t spanStart, std::int64_t from,
              std::int64_t to) {
        const std::int64_t start = spanStart + from, end = spanStart + to;
        key_.clear();
        Append(end - start);
        Window window;
        window.from = from;
        window.to = to;
        window.first = pieces_.size();
        for (const Placed& note : sounding) {
            const std::int64_t a = std::max(note.start, start);
            const std::int64_t b = std::min(note.start + note.length, end);
            if (a >= b) {
                continue;
            }
            pieces_.push_back({note.samples + (a - note.start), a - start, b - a});
            Append(reinterpret_cast<std::uintptr_t>(note.samples));
            Append(note.start - start);
        }
        window.count = pieces_.size() - window.first;
        if (window.count > 0) {
            auto found = sums_.find(key_);
            if (found != sums_.end() && found->second.span != span_) {
                window.sum = &found->second.sum;
            } else {
                std::vector<float>* sum = nullptr;
                if (found == sums_.end() && used_ < kWindowSumBytes) {
                    sum = &sums_[key_].sum;
                    sums_[key_].span = span_;
                    used_ += key_.size() + static_cast<std::size_t>(end - start) * sizeof(float);
                } else {
                    scratch_.emplace_back();
                    sum = &scratch_.back();
                }
                sum->assign(static_cast<std::size_t>(end - start), 0.0f);
                window.sum = sum;
                window.compute = sum;
            }
        }
        windows_.push_back(window);
    }

    std::vector<Window>& Windows() { return windows_; }
    const std::vector<Piece>& Pieces() const { return pieces_; }

    // Works out a window's sum, if it is not known yet: its pieces added one by one.
    void Compute(const Window& window) const {
        if (window.compute == nullptr) {
            return;
        }
        float* sum = window.compute->data();
        for (std::size_t k = window.first; k < window.first + window.count; ++k) {
            const Piece& piece = pieces_[k];
            AddTo(sum + piece.at, piece.samples, piece.count);
        }
    }

    // Forgets the span's plans (not the sums remembered).
    void EndSpan() {
        windows_.clear();
        pieces_.clear();
        scratch_.clear();
        ++span_;
    }

  private:
    void Append(std::int64_t value) {
        const auto* bytes = reinterpret_cast<const char*>(&value);
        key_.append(bytes, sizeof value);
    }
    void Append(std::uintptr_t value) {
        const auto* bytes = reinterpret_cast<const char*>(&value);
        key_.append(bytes, sizeof value);
    }

    struct Remembered {
        std::vector<float> sum;
        std::uint64_t span = 0;  // the span that works it out
    };
    std::unordered_map<std::string, Remembered> sums_;
    std::size_t used_ = 0;
    std::uint64_t span_ = 0;
    std::string key_;
    std::vector<Window> windows_;
    std::vector<Piece> pieces_;
    std::deque<std::vector<float>> scratch_;  // sums not remembered (stable addresses)
};

class BankRenderer final : public SampleSource {
  public:
    BankRenderer(NoteSource& notes, const MusicTiming& timing, int sampleRate,
                 const SoundBankKeys& keys, BankFile bank)
        : bank_(std::move(bank)),
          timing_(timing),
          sampleRate_(sampleRate),
          columns_(notes),
          settings_(new_fluid_settings()) {
        const Arrangement& arrangement = notes.Sounds();
        const int tracks = notes.Tracks();
        std::vector<KeySet> sounded(static_cast<std::size_t>(tracks));
        for (int t = 0; t < tracks; ++t) {
            sounded[static_cast<std::size_t>(t)] =
                arrangement.Track(t).drums
                    ? keys.percussion
                    : keys.program[static_cast<std::size_t>(arrangement.ChannelProgram(t))];
            channelOf_.push_back(arrangement.Channel(t));
            allFresh_.push_back(notes.EveryKeyFresh(t));
        }
        sounded_ = sounded;
        last_.resize(static_cast<std::size_t>(tracks));
        missing_ = std::make_unique<MissingKeys>(columns_, std::move(sounded));
        synthesiser_ = std::make_unique<Synthesiser>(*missing_, timing, sampleRate);
        const std::int64_t end = ColumnStartSample(timing, notes.Columns(), sampleRate);
        total_ =
            notes.Columns() == 0
                ? 0
                : std::max(end + static_cast<std::int64_t>(sampleRate) * kTailMilliseconds / 1000,
                           synthesiser_->TotalSamples());
        fade_ = std::max<std::int64_t>(1, sampleRate * kFadeMilliseconds / 1000);
        nextEvent_ = 0;
    }

    ~BankRenderer() override {
        pool_.reset();
        parts_.clear();
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
    }
    BankRenderer(const BankRenderer&) = delete;
    BankRenderer& operator=(const BankRenderer&) = delete;

    // Loads the bank and sets up the channels; false when FluidSynth cannot. Notes are kept for
    // their repeats in at most noteCacheBytes. threads: how many threads render (0: every core
    // for long music, the caller's thread alone for short).
    bool Load(const Arrangement& arrangement, int tracks, std::size_t noteCacheBytes, int threads) {
        if (settings_ == nullptr) {
            return false;
        }
        // Offline: no driver is ever made; FluidSynth loads and renders on the caller's thread.
        fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate_);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        // Samples are read as a program change asks for them, on this thread: loading the whole
        // bank at once runs on a pool of OpenMP threads, and reads every instrument's samples.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings_, "synth.polyphony", kPolyphony);
        fluid_settings_setnum(settings_, "synth.gain", kBankGain);
        // A channel whose tracks strike every key afresh in every column strikes every note for
        // one column: its notes are known when they start, and kept. A channel gets a part when
        // the bank sounds any of its tracks' keys.
        std::array<bool, 16> kept{}, sounds{}, seen{};
        for (int t = 0; t < tracks; ++t) {
            const auto k = static_cast<std::size_t>(t);
            const auto ch = static_cast<std::size_t>(channelOf_[k]);
            kept[ch] = (seen[ch] ? kept[ch] : true) && allFresh_[k];
            seen[ch] = true;
            sounds[ch] = sounds[ch] || !sounded_[k].Empty();
        }
        // Channels that sound alike share a part, found by what sets up their sound.
        std::array<std::array<int, 4>, 16> setup{};
        for (int t = 0; t < tracks; ++t) {
            if (arrangement.ChannelLead(t) == t) {
                const TrackSound sound = arrangement.ChannelSound(t);
                const auto ch = static_cast<std::size_t>(channelOf_[static_cast<std::size_t>(t)]);
                setup[ch] = {arrangement.Track(t).drums ? 1 : 0, arrangement.ChannelProgram(t),
                             sound.volumeChosen ? sound.volume : -1, kept[ch] ? 1 : 0};
            }
        }
        for (int channel = 0; channel < 16; ++channel) {
            const auto ch = static_cast<std::size_t>(channel);
            partOf_[ch] = -1;
            if (!sounds[ch]) {
                continue;
            }
            for (int other = 0; other < channel; ++other) {
                const auto o = static_cast<std::size_t>(other);
                if (partOf_[o] >= 0 && setup[o] == setup[ch]) {
                    partOf_[ch] = partOf_[o];
                    parts_[static_cast<std::size_t>(partOf_[o])]->Add(channel);
                    break;
                }
            }
            if (partOf_[ch] < 0) {
                partOf_[ch] = static_cast<int>(parts_.size());
                parts_.push_back(std::make_unique<ChannelPart>(channel, kept[ch]));
            }
        }
        // Each part whose notes are kept has its share of the memory, so that what one keeps
        // never depends on how far another has got.
        int keptParts = 0;
        for (const auto& part : parts_) {
            keptParts += part->Kept() ? 1 : 0;
        }
        const std::size_t share = keptParts == 0 ? 0 : noteCacheBytes / keptParts;
        for (const auto& part : parts_) {
            if (!part->Load(settings_, bank_, arrangement, tracks, sampleRate_, share)) {
                return false;
            }
        }
        if (threads <= 0) {
            threads = std::thread::hardware_concurrency() > 1 && total_ >= kThreadedSamples
                          ? static_cast<int>(std::thread::hardware_concurrency())
                          : 1;
        }
        pool_ = std::make_unique<WorkerPool>(threads);
        return true;
    }

    // Renders the music up to `sample` and drops it: the next sample handed out is that one.
    void SkipTo(std::int64_t sample) {
        skipTo_ = std::min(sample, total_);
        while (rendered_ < skipTo_) {
            RenderSpan();
        }
        if (position_ < skipTo_) {
            readyAt_ = ready_.size() - static_cast<std::size_t>(rendered_ - skipTo_);
            position_ = skipTo_;
        }
    }

    int SampleRate() const override { return sampleRate_; }
    std::int64_t TotalSamples() const override { return total_; }
    std::int64_t Position() const override { return position_; }

    std::size_t Render(std::span<std::int16_t> out) override {
        std::size_t done = 0;
        while (done < out.size() && position_ < total_) {
            if (readyAt_ == ready_.size()) {
                RenderSpan();
            }
            const std::size_t n = std::min(out.size() - done, ready_.size() - readyAt_);
            std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_), n,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
            readyAt_ += n;
            done += n;
            position_ += static_cast<std::int64_t>(n);
        }
        return done;
    }

  private:
    // Renders the next span into ready_: the note events of its columns are read here, every
    // channel renders its part of the span, the built-in synthesiser the keys the bank lacks,
    // and the parts are added sample by sample in a fixed order (the channels' in channel
    // order, the built-in sound's, then the kept notes' in the order they were struck).
    void RenderSpan() {
        const std::int64_t first = rendered_;
        const auto count = static_cast<int>(SpanEnd(first) - first);
        starts_.clear();
        while (nextColumn_ <= columns_.Columns() && nextEvent_ < first + count) {
            Events(nextColumn_);
            ++nextColumn_;
            nextEvent_ = nextColumn_ <= columns_.Columns()
                             ? ColumnStartSample(timing_, nextColumn_, sampleRate_)
                             : total_;
        }
        built_.resize(static_cast<std::size_t>(count));
        const int parts = static_cast<int>(parts_.size());
        pool_->Run(parts + 1, [&](int i) {
            if (i < parts) {
                parts_[static_cast<std::size_t>(i)]->Play(starts_, first, count);
                return;
            }
            const std::size_t made = synthesiser_->Render(std::span(built_.data(), built_.size()));
            std::fill(built_.begin() + static_cast<std::ptrdiff_t>(made), built_.end(),
                      std::int16_t{0});
        });
        // The kept notes struck in the span join those still sounding, column by column and,
        // within a column, in channel order.
        std::vector<std::size_t> next(parts_.size(), 0);
        for (int at = 0; at < static_cast<int>(starts_.size()); ++at) {
            for (std::size_t p = 0; p < parts_.size(); ++p) {
                const auto& struck = parts_[p]->Struck();
                while (next[p] < struck.size() && struck[next[p]].first == at) {
                    placed_.push_back(struck[next[p]].second);
                    ++next[p];
                }
            }
        }
        mix_.resize(static_cast<std::size_t>(count));
        // The windows of the span: from each column start, at most kLongestWindow long.
        std::int64_t anchor = columnStart_;
        std::size_t next_start = 0;
        for (std::int64_t at = first; at < first + count;) {
            while (next_start < starts_.size() && starts_[next_start].sample <= at) {
                anchor = starts_[next_start].sample;
                ++next_start;
            }
            std::int64_t end = anchor + ((at - anchor) / kLongestWindow + 1) * kLongestWindow;
            if (next_start < starts_.size()) {
                end = std::min(end, starts_[next_start].sample);
            }
            end = std::min(end, first + count);
            windows_.Plan(placed_, first, at - first, end - first);
            at = end;
        }
        columnStart_ = anchor;
        auto& windows = windows_.Windows();
        pool_->Run(static_cast<int>(windows.size()),
                   [&](int w) { AddWindow(windows[static_cast<std::size_t>(w)]); });
        windows_.EndSpan();
        std::erase_if(placed_, [end = first + count](const Placed& note) {
            return note.start + note.length <= end;
        });
        limiter_.Apply(mix_.data(), mix_.size());
        rendered_ = first + count;
        readyAt_ = 0;
        ready_.resize(mix_.size());
        if (rendered_ <= skipTo_) {
            return;  // dropped unseen: only what it leaves sounding matters
        }
        // The tail's end fades out.
        for (std::int64_t i = std::max<std::int64_t>(0, total_ - fade_ - first + 1); i < count;
             ++i) {
            mix_[static_cast<std::size_t>(i)] *=
                static_cast<float>(total_ - (first + i)) / static_cast<float>(fade_);
        }
        MixToSamples(mix_.data(), ready_.data(), mix_.size());
    }

    // Where the span from `first` ends: at the last window start within kSpan samples of it
    // (a column start, or kLongestWindow on from one), so that no window is cut in two.
    std::int64_t SpanEnd(std::int64_t first) const {
        const std::int64_t limit = std::min(first + kSpan, total_);
        if (limit == total_) {
            return limit;
        }
        std::int64_t anchor = columnStart_;
        for (std::int64_t c = nextColumn_; c <= columns_.Columns(); ++c) {
            const std::int64_t start = ColumnStartSample(timing_, c, sampleRate_);
            if (start > limit) {
                break;
            }
            anchor = std::max(anchor, start);
        }
        const std::int64_t end = anchor + (limit - anchor) / kLongestWindow * kLongestWindow;
        return end > first ? end : limit;
    }

    // Mixes a window of the span: the channels in channel order, the built-in sound, then the
    // sum of the kept notes sounding in it.
    void AddWindow(const WindowSums::Window& window) {
        windows_.Compute(window);
        float* mix = mix_.data();
        const auto f = static_cast<std::size_t>(window.from);
        const auto t = static_cast<std::size_t>(window.to);
        if (parts_.empty()) {
            std::fill(mix + f, mix + t, 0.0f);
        } else {
            const float* out = parts_[0]->Out().data();
            std::copy(out + f, out + t, mix + f);
        }
        for (std::size_t p = 1; p < parts_.size(); ++p) {
            AddTo(mix + f, parts_[p]->Out().data() + f, window.to - window.from);
        }
        for (std::size_t i = f; i < t; ++i) {
            mix[i] += static_cast<float>(built_[i]) * (1.0f / 32767.0f);
        }
        if (window.sum != nullptr) {
            AddTo(mix + f, window.sum->data(), window.to - window.from);
        }
    }

    // The note events at the start of column c (c == Columns(): the end, which releases all),
    // handed to the channels' parts: each channel sounds the keys of its tracks, and strikes
    // those that either strikes.
    void Events(std::int64_t c) {
        const int tracks = columns_.Tracks();
        const SharedColumns::Keys column =
            c < columns_.Columns() ? columns_.Column(0, c) : SharedColumns::Keys{nullptr, nullptr};
        std::array<KeySet, 16> before{}, now{}, fresh{};
        for (int t = 0; t < tracks; ++t) {
            const auto k = static_cast<std::size_t>(t);
            KeySet keys, struck;
            if (column.sounding != nullptr) {
                keys = Both(column.sounding[t], sounded_[k]);
                struck = allFresh_[k] ? keys : Both(column.fresh[t], sounded_[k]);
            }
            const auto ch = static_cast<std::size_t>(channelOf_[k]);
            before[ch] = Either(before[ch], last_[k]);
            now[ch] = Either(now[ch], keys);
            fresh[ch] = Either(fresh[ch], struck);
            last_[k] = keys;
        }
        const std::int64_t sample = ColumnStartSample(timing_, c, sampleRate_);
        const std::int64_t start = FluidBlockStart(sample);
        // A kept channel's notes all end at the next column's start.
        const std::int64_t blocks =
            c < columns_.Columns()
                ? (FluidBlockStart(ColumnStartSample(timing_, c + 1, sampleRate_)) - start) /
                      kFluidBlock
                : 0;
        const int at = static_cast<int>(starts_.size());
        starts_.push_back({sample, start, blocks});
        for (std::size_t ch = 0; ch < 16; ++ch) {
            const KeySet releases =
                Either(Both(before[ch], fresh[ch]), Without(before[ch], now[ch]));
            if (partOf_[ch] < 0 || (releases.Empty() && fresh[ch].Empty())) {
                continue;
            }
            parts_[static_cast<std::size_t>(partOf_[ch])]->Events().push_back(
                {at, static_cast<int>(ch), releases, fresh[ch]});
        }
    }

    BankFile bank_;  // what the synthesisers read, as long as they may read it
    MusicTiming timing_;
    int sampleRate_;
    SharedColumns columns_;
    fluid_settings_t* settings_ = nullptr;
    std::vector<std::unique_ptr<ChannelPart>> parts_;  // in the order of their first channels
    std::array<int, 16> partOf_{};                     // by channel: its part, or -1
    std::unique_ptr<WorkerPool> pool_;
    std::vector<Placed> placed_;   // the kept notes struck and still sounding, in that order
    std::vector<int> channelOf_;   // by track
    std::vector<KeySet> sounded_;  // by track: the keys its channel's preset sounds
    std::vector<KeySet> last_;     // by track: the keys of the column before, in the bank
    std::vector<bool> allFresh_;   // by track: every key it sounds is struck afresh
    std::unique_ptr<MissingKeys> missing_;
    std::unique_ptr<Synthesiser> synthesiser_;
    Limiter limiter_;
    std::int64_t total_ = 0;
    std::int64_t fade_ = 1;
    std::int64_t position_ = 0;  // samples handed out
    std::int64_t rendered_ = 0;  // samples rendered into ready_ or handed out
    std::int64_t skipTo_ = 0;    // the samples before it are dropped unseen
    std::int64_t nextColumn_ = 0;
    std::int64_t nextEvent_ = 0;
    std::vector<ColumnStart> starts_;  // the column starts of the span being rendered
    std::int64_t columnStart_ = 0;     // the last column start before the span
    WindowSums windows_;
    std::vector<float> mix_;
    std::vector<std::int16_t> built_, ready_;
    std::size_t readyAt_ = 0;
};

}  // namespace

void SilenceFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, IgnoreFluidMessage, nullptr);
        }
    });
    SilenceLibraryLogs();
}

std::unique_ptr<SampleSource> MakeSampleSource(NoteSource& notes, const MusicTiming& timing,
                                               int sampleRate, const std::string& bankPath,
                                               std::int64_t firstColumn, std::size_t noteCacheBytes,
                                               int threads) {
    if (bankPath.empty()) {
        return std::make_unique<Synthesiser>(notes, timing, sampleRate, firstColumn);
    }
    BankFile bank;
    std::string reason;
    if (bank.Open(bankPath, reason) != SoundBankProblem::None) {
        return nullptr;
    }
    return MakeBankSampleSource(notes, timing, sampleRate, std::move(bank), firstColumn,
                                noteCacheBytes, threads);
}

std::unique_ptr<SampleSource> MakeBankSampleSource(NoteSource& notes, const MusicTiming& timing,
                                                   int sampleRate, BankFile bank,
                                                   std::int64_t firstColumn,
                                                   std::size_t noteCacheBytes, int threads) {
    SoundBankKeys keys;
    if (ReadSoundBank(bank, keys) != SoundBankProblem::None) {
        return nullptr;
    }
    SilenceFluidSynth();
    auto renderer =
        std::make_unique<BankRenderer>(notes, timing, sampleRate, keys, std::move(bank));
    if (!renderer->Load(notes.Sounds(), notes.Tracks(), noteCacheBytes, threads)) {
        return nullptr;
    }
    const std::int64_t first = ColumnStartSample(
        timing, std::clamp<std::int64_t>(firstColumn, 0, notes.Columns()), sampleRate);
    renderer->SkipTo(first);
    return renderer;
}

}  // namespace pictone
