#include "sound/bankrenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "sound/bankloader.h"
#include "sound/librarylog.h"
#include "sound/limiter.h"
#include "sound/synthesiser.h"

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
// caller's thread) with each track's channel set up as the MIDI file has it. It reads the bank
// through the open file, which must outlive it. Null when FluidSynth cannot load the bank.
fluid_synth_t* NewBankSynth(fluid_settings_t* settings, const BankFile& bank,
                            const Arrangement& arrangement, int tracks) {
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
        if (arrangement.ChannelLead(t) != t) {
            continue;
        }
        // On the percussion channel FluidSynth plays the bank's drum kits (bank 128).
        const int channel = arrangement.Channel(t);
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
        left_.resize(kRenderBlock);
        right_.resize(kRenderBlock);
        built_.resize(kRenderBlock);
        mix_.resize(kRenderBlock);
    }

    ~BankRenderer() override {
        if (solo_ != nullptr) {
            delete_fluid_synth(solo_);
        }
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
    }
    BankRenderer(const BankRenderer&) = delete;
    BankRenderer& operator=(const BankRenderer&) = delete;

    // Loads the bank and sets up the channels; false when FluidSynth cannot. Notes are kept for
    // their repeats in at most noteCacheBytes.
    bool Load(const Arrangement& arrangement, int tracks, std::size_t noteCacheBytes) {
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
        synth_ = NewBankSynth(settings_, bank_, arrangement, tracks);
        if (synth_ == nullptr) {
            return false;
        }
        // A channel whose tracks strike every key afresh in every column strikes every note for
        // one column: its notes are known when they start, and kept.
        bool anyKept = false;
        for (int t = 0; t < tracks; ++t) {
            const auto ch = static_cast<std::size_t>(channelOf_[static_cast<std::size_t>(t)]);
            kept_[ch] = (columns_.Sounds().ChannelLead(t) != t ? kept_[ch] : true) &&
                        allFresh_[static_cast<std::size_t>(t)];
            anyKept = anyKept || kept_[ch];
        }
        if (anyKept && noteCacheBytes > 0) {
            solo_ = NewBankSynth(settings_, bank_, arrangement, tracks);
            if (solo_ == nullptr) {
                return false;
            }
        }
        cache_ = std::make_unique<NoteCache>(solo_, sampleRate_, noteCacheBytes);
        return true;
    }

    int SampleRate() const override { return sampleRate_; }
    std::int64_t TotalSamples() const override { return total_; }
    std::int64_t Position() const override { return position_; }

    std::size_t Render(std::span<std::int16_t> out) override {
        std::size_t done = 0;
        while (done < out.size() && position_ < total_) {
            while (nextColumn_ <= columns_.Columns() && nextEvent_ == position_) {
                Events(nextColumn_);
                ++nextColumn_;
                nextEvent_ = nextColumn_ <= columns_.Columns()
                                 ? ColumnStartSample(timing_, nextColumn_, sampleRate_)
                                 : total_;
            }
            const auto count = static_cast<int>(
                std::min<std::int64_t>({static_cast<std::int64_t>(out.size() - done),
                                        total_ - position_, kRenderBlock, nextEvent_ - position_}));
            fluid_synth_write_float(synth_, count, left_.data(), 0, 1, right_.data(), 0, 1);
            const std::size_t built = synthesiser_->Render(std::span(built_.data(), count));
            std::fill(built_.begin() + static_cast<std::ptrdiff_t>(built), built_.begin() + count,
                      std::int16_t{0});
            for (int i = 0; i < count; ++i) {
                const auto k = static_cast<std::size_t>(i);
                mix_[k] = (left_[k] + right_[k]) * 0.5f +
                          static_cast<float>(built_[k]) * (1.0f / 32767.0f);
            }
            AddKeptNotes(count);
            limiter_.Apply(mix_.data(), static_cast<std::size_t>(count));
            // The tail's end fades out.
            for (int i = 0; i < count; ++i) {
                const std::int64_t left = total_ - (position_ + i);
                if (left < fade_) {
                    mix_[static_cast<std::size_t>(i)] *=
                        static_cast<float>(left) / static_cast<float>(fade_);
                }
            }
            MixToSamples(mix_.data(), out.data() + done, static_cast<std::size_t>(count));
            position_ += count;
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

  private:
    // The note events at the start of column c (c == Columns(): the end, which releases all),
    // as the MIDI file has them: on each channel, a key struck afresh is released first if it
    // sounded, a key that stops is released, a held key goes on sounding.
    void Events(std::int64_t c) {
        const int tracks = columns_.Tracks();
        const SharedColumns::Keys column =
            c < columns_.Columns() ? columns_.Column(0, c) : SharedColumns::Keys{nullptr, nullptr};
        // Each channel sounds the keys of its tracks, and strikes those that either strikes.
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
        // The kept notes that have ended by now.
        std::erase_if(placed_,
                      [this](const Placed& note) { return note.start + note.length <= position_; });
        // A kept channel's notes all end at the next column's start.
        const std::int64_t start = FluidBlockStart(ColumnStartSample(timing_, c, sampleRate_));
        const std::int64_t blocks =
            c < columns_.Columns()
                ? (FluidBlockStart(ColumnStartSample(timing_, c + 1, sampleRate_)) - start) /
                      kFluidBlock
                : 0;
        for (int channel = 0; channel < 16; ++channel) {
            const auto ch = static_cast<std::size_t>(channel);
            const KeySet releases =
                Either(Both(before[ch], fresh[ch]), Without(before[ch], now[ch]));
            if (!kept_[ch]) {
                ForEachKey(releases, [&](int key) { fluid_synth_noteoff(synth_, channel, key); });
                ForEachKey(fresh[ch], [&](int key) {
                    fluid_synth_noteon(synth_, channel, key, kNoteVelocity);
                });
                continue;
            }
            ForEachKey(Both(releases, live_[ch]),
                       [&](int key) { fluid_synth_noteoff(synth_, channel, key); });
            live_[ch] = Without(live_[ch], releases);
            ForEachKey(fresh[ch], [&](int key) {
                // As many kept notes sound at once as FluidSynth has voices; more go live,
                // where the quietest give way.
                const std::vector<float>* note =
                    placed_.size() < static_cast<std::size_t>(kPolyphony)
                        ? cache_->Note(channel, key, blocks)
                        : nullptr;
                if (note != nullptr) {
                    placed_.push_back(
                        {note->data(), start, static_cast<std::int64_t>(note->size())});
                } else {
                    fluid_synth_noteon(synth_, channel, key, kNoteVelocity);
                    (key < 64 ? live_[ch].low : live_[ch].high) |= std::uint64_t{1} << (key % 64);
                }
            });
        }
    }

    // Adds the kept notes sounding in the next `count` samples to mix_, in the order they were
    // struck, and forgets those that have ended.
    void AddKeptNotes(int count) {
        const std::int64_t end = position_ + count;
        for (const Placed& note : placed_) {
            const std::int64_t from = std::max(note.start, position_);
            const std::int64_t to = std::min(note.start + note.length, end);
            if (from >= to) {
                continue;
            }
            float* mix = mix_.data() + (from - position_);
            const float* samples = note.samples + (from - note.start);
            for (std::int64_t i = 0; i < to - from; ++i) {
                mix[i] += samples[i];
            }
        }
        std::erase_if(placed_,
                      [end](const Placed& note) { return note.start + note.length <= end; });
    }

    template <class F>
    static void ForEachKey(const KeySet& keys, F f) {
        if (keys.Empty()) {
            return;
        }
        for (int key = 0; key < 128; ++key) {
            if (keys.Has(key)) {
                f(key);
            }
        }
    }

    BankFile bank_;  // what the synthesisers read, as long as they may read it
    MusicTiming timing_;
    int sampleRate_;
    SharedColumns columns_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_synth_t* solo_ = nullptr;  // plays the kept notes alone, once each
    std::unique_ptr<NoteCache> cache_;
    struct Placed {
        const float* samples;
        std::int64_t start;
        std::int64_t length;
    };
    std::vector<Placed> placed_;     // the kept notes struck and still sounding
    std::array<bool, 16> kept_{};    // by channel: its notes are kept
    std::array<KeySet, 16> live_{};  // by channel: the kept channel's keys that sound live
    std::vector<int> channelOf_;     // by track
    std::vector<KeySet> sounded_;    // by track: the keys its channel's preset sounds
    std::vector<KeySet> last_;       // by track: the keys of the column before, in the bank
    std::vector<bool> allFresh_;     // by track: every key it sounds is struck afresh
    std::unique_ptr<MissingKeys> missing_;
    std::unique_ptr<Synthesiser> synthesiser_;
    Limiter limiter_;
    std::int64_t total_ = 0;
    std::int64_t fade_ = 1;
    std::int64_t position_ = 0;
    std::int64_t nextColumn_ = 0;
    std::int64_t nextEvent_ = 0;
    std::vector<float> left_, right_, mix_;
    std::vector<std::int16_t> built_;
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
                                               std::int64_t firstColumn,
                                               std::size_t noteCacheBytes) {
    if (bankPath.empty()) {
        return std::make_unique<Synthesiser>(notes, timing, sampleRate, firstColumn);
    }
    BankFile bank;
    std::string reason;
    if (bank.Open(bankPath, reason) != SoundBankProblem::None) {
        return nullptr;
    }
    return MakeBankSampleSource(notes, timing, sampleRate, std::move(bank), firstColumn,
                                noteCacheBytes);
}

std::unique_ptr<SampleSource> MakeBankSampleSource(NoteSource& notes, const MusicTiming& timing,
                                                   int sampleRate, BankFile bank,
                                                   std::int64_t firstColumn,
                                                   std::size_t noteCacheBytes) {
    SoundBankKeys keys;
    if (ReadSoundBank(bank, keys) != SoundBankProblem::None) {
        return nullptr;
    }
    SilenceFluidSynth();
    auto renderer =
        std::make_unique<BankRenderer>(notes, timing, sampleRate, keys, std::move(bank));
    if (!renderer->Load(notes.Sounds(), notes.Tracks(), noteCacheBytes)) {
        return nullptr;
    }
    const std::int64_t first = ColumnStartSample(
        timing, std::clamp<std::int64_t>(firstColumn, 0, notes.Columns()), sampleRate);
    std::vector<std::int16_t> dropped(4096);
    while (renderer->Position() < first) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
            first - renderer->Position(), static_cast<std::int64_t>(dropped.size())));
        if (renderer->Render(std::span<std::int16_t>(dropped.data(), want)) == 0) {
            break;
        }
    }
    return renderer;
}

}  // namespace pictone
