#include "picture/gifdecoder.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "picture/giflzw.h"
#include "picture/picturebuilder.h"

namespace pictone {

namespace {

// Animations from this many pixels on decode their frames on threads of their own, at most this
// many: with a buffer of a frame's indexes for each and one more, and the screen being composed,
// a load holds at most six screens beside the picture.
constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 22;
constexpr std::uint64_t kMaxWorkers = 4;

// Disposal methods of the graphic control extension.
constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int disposal = 0;
    int transparent = -1;     // the transparent index, or -1; it may lie past the table
    std::size_t tableAt = 0;  // the frame's colour table (local, else global) in the file
    int tableSize = 0;
    std::size_t dataAt = 0;  // the minimum code size byte that starts the frame's LZW data
};

struct GifLayout {
    int width = 0;  // the logical screen, grown to hold every frame
    int height = 0;
    std::vector<GifFrame> frames;
};

// Walks the blocks from the header to the trailer, so that a file that stops early is refused
// before any decoding, and notes each frame with the extension that precedes it.
bool ReadLayout(std::span<const std::uint8_t> file, GifLayout& layout) {
    const std::uint8_t* p = file.data();
    const std::size_t size = file.size();
    if (!HasGifSignature(file) || size < 13) {
        return false;
    }
    layout.width = Le16(p + 6);
    layout.height = Le16(p + 8);
    std::size_t at = 13;
    std::size_t globalAt = 0;
    int globalSize = 0;
    if ((p[10] & 0x80) != 0) {
        globalSize = 2 << (p[10] & 7);
        globalAt = at;
        if (size - at < static_cast<std::size_t>(3 * globalSize)) {
            return false;
        }
        at += static_cast<std::size_t>(3 * globalSize);
    }
    // Steps over data sub-blocks up to their terminator.
    auto skipSubBlocks = [&]() {
        for (;;) {
            if (at >= size) {
                return false;
            }
            const std::size_t length = p[at++];
            if (length == 0) {
                return true;
            }
            if (size - at < length) {
                return false;
            }
            at += length;
        }
    };
    int disposal = 0;
    int transparent = -1;
    for (;;) {
        if (at >= size) {
            return false;
        }
        const std::uint8_t introducer = p[at++];
        if (introducer == 0x3B) {
            break;
        }
        if (introducer == 0x21) {
            if (at >= size) {
                return false;
            }
            const std::uint8_t label = p[at++];
            if (label == 0xF9 && at < size && p[at] >= 4 && size - at >= 5) {
                disposal = (p[at + 1] >> 2) & 7;
                transparent = (p[at + 1] & 1) != 0 ? p[at + 4] : -1;
            }
            if (!skipSubBlocks()) {
                return false;
            }
            continue;
        }
        if (introducer != 0x2C || size - at < 9) {
            return false;
        }
        GifFrame frame;
        frame.left = Le16(p + at);
        frame.top = Le16(p + at + 2);
        frame.width = Le16(p + at + 4);
        frame.height = Le16(p + at + 6);
        const std::uint8_t packed = p[at + 8];
        at += 9;
        frame.interlaced = (packed & 0x40) != 0;
        frame.tableAt = globalAt;
        frame.tableSize = globalSize;
        if ((packed & 0x80) != 0) {
            frame.tableSize = 2 << (packed & 7);
            frame.tableAt = at;
            if (size - at < static_cast<std::size_t>(3 * frame.tableSize)) {
                return false;
            }
            at += static_cast<std::size_t>(3 * frame.tableSize);
        }
        // LZW's minimum code size, then the compressed data.
        if (frame.width == 0 || frame.height == 0 || frame.tableSize == 0 || at >= size) {
            return false;
        }
        frame.dataAt = at;
        ++at;
        if (!skipSubBlocks()) {
            return false;
        }
        frame.disposal = disposal;
        // Writers may name an index past the table, never drawn as a colour: see-through all the
        // same.
        frame.transparent = transparent;
        disposal = 0;
        transparent = -1;
        layout.width = std::max(layout.width, frame.left + frame.width);
        layout.height = std::max(layout.height, frame.top + frame.height);
        layout.frames.push_back(frame);
    }
    return !layout.frames.empty();
}

Colour TableColour(std::span<const std::uint8_t> file, const GifFrame& frame, int i) {
    const std::uint8_t* rgb = file.data() + frame.tableAt + 3 * static_cast<std::size_t>(i);
    return static_cast<Colour>(rgb[0]) | (static_cast<Colour>(rgb[1]) << 8) |
           (static_cast<Colour>(rgb[2]) << 16);
}

// The picture row of a frame's line `line` (of `height`), for interlaced frames stored in four
// passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
int InterlacedRow(int line, int height) {
    constexpr int kStart[4] = {0, 4, 2, 1};
    constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows =
            height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (line < rows) {
            return kStart[pass] + line * kStep[pass];
        }
        line -= rows;
    }
    return line;
}

// Decodes the frames' LZW data on worker threads of their own, side by side, while the calling
// thread composes them in order, which is the other half of the work. Frame f is decoded into
// buffer f % slots, so at most `slots` frames are held at once, and a worker takes the next frame
// only when its buffer has been composed. Each frame is an LZW stream of its own, so the lines
// handed out are the same whatever the number of workers.
class FrameDecoder {
  public:
    FrameDecoder(std::span<const std::uint8_t> file, const GifLayout& layout, unsigned slots)
        : file_(file), layout_(layout), buffers_(std::max(2u, slots)), held_(buffers_.size()) {}
    ~FrameDecoder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Starts up to `workers` threads; false when none can be started.
    bool Start(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !threads_.empty();
    }

    // Waits for frame f and answers its lines, in the order the file stores them, a frame's
    // width apart; nullptr when it could not be decoded.
    const std::uint8_t* Wait(std::size_t f) {
        const std::size_t slot = f % buffers_.size();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_[slot] == f + 1 || failedAt_ <= f; });
        return held_[slot] == f + 1 ? buffers_[slot].data() : nullptr;
    }

    // Frame f is composed: its buffer may take a frame further on.
    void Release(std::size_t f) {
        {
            std::lock_guard lock(mutex_);
            released_ = f + 1;
        }
        changed_.notify_all();
    }

  private:
    void Run() {
        for (;;) {
            std::size_t f = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stop_ || next_ >= layout_.frames.size() || next_ >= failedAt_ ||
                           next_ < released_ + buffers_.size();
                });
                if (stop_ || next_ >= layout_.frames.size() || next_ >= failedAt_) {
                    return;
                }
                f = next_++;
            }
            const GifFrame& frame = layout_.frames[f];
            std::vector<std::uint8_t>& buffer = buffers_[f % buffers_.size()];
            bool ok = false;
            try {
                buffer.resize(static_cast<std::size_t>(frame.width) *
                              static_cast<std::size_t>(frame.height));
                LzwReader lzw(file_, frame.dataAt);
                ok = lzw.Read(buffer.data(), buffer.size()) && lzw.Finish();
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            {
                std::lock_guard lock(mutex_);
                if (ok) {
                    held_[f % buffers_.size()] = f + 1;
                } else {
                    failedAt_ = std::min(failedAt_, f);
                }
            }
            changed_.notify_all();
        }
    }

    std::span<const std::uint8_t> file_;
    const GifLayout& layout_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> held_;    // 1 + the frame whose lines a buffer holds, or 0
    std::size_t next_ = 0;             // the next frame for a worker to take
    std::size_t released_ = 0;         // frames composed
    std::size_t failedAt_ = SIZE_MAX;  // the first frame that could not be decoded
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Checks every frame's codes and indexes, to tell a sound file from a corrupt one, in time that
// grows with the codes, not with the pixels they stand for (a few megabytes of codes can stand for
// billions of pixels). With a colour limit (limit >= 0), tooMany tells whether the frames' pixels
// show more colours than that: the indexes a frame uses, but for its transparent one, are the
// colours of its table it draws, and every pixel drawn shows in the frame's columns.
bool CheckFrames(std::span<const std::uint8_t> file, const GifLayout& layout, int limit,
                 bool& tooMany) {
    tooMany = false;
    std::vector<Colour> shown;
    for (const GifFrame& frame : layout.frames) {
        std::array<std::uint8_t, 256> bad{};
        for (int i = 0; i < 256; ++i) {
            bad[static_cast<std::size_t>(i)] = i >= frame.tableSize && i != frame.transparent;
        }
        const bool counts = limit >= 0 && !tooMany;
        std::array<std::uint8_t, 256> used{};
        LzwReader lzw(file, frame.dataAt);
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height);
        if (!lzw.Skip(pixels, bad.data(), counts ? used.data() : nullptr) || !lzw.Finish()) {
            return false;
        }
        for (int i = 0; counts && i < frame.tableSize; ++i) {
            if (used[static_cast<std::size_t>(i)] == 0 || i == frame.transparent) {
                continue;
            }
            const Colour c = TableColour(file, frame, i);
            if (std::find(shown.begin(), shown.end(), c) == shown.end()) {
                shown.push_back(c);
                if (shown.size() > static_cast<std::size_t>(limit)) {
                    tooMany = true;
                    break;
                }
            }
        }
    }
    return true;
}

// The picture's distinct colours over every frame's table (a frame's transparent entry is never
// drawn, so it does not count), and see-through last when a pixel may be see-through: the builder
// then drops it, when no pixel is see-through after all, without renumbering any pixel.
std::vector<Colour> CollectColours(std::span<const std::uint8_t> file, const GifLayout& layout,
                                   bool seeThrough) {
    std::vector<Colour> colours;
    std::unordered_map<Colour, std::size_t> known;
    std::size_t lastAt = SIZE_MAX;
    for (const GifFrame& frame : layout.frames) {
        if (frame.tableAt == lastAt && frame.transparent < 0) {
            continue;  // the same table as the frame before, all of it counted
        }
        lastAt = frame.transparent < 0 ? frame.tableAt : SIZE_MAX;
        for (int i = 0; i < frame.tableSize; ++i) {
            const Colour c = TableColour(file, frame, i);
            if (i != frame.transparent && known.emplace(c, colours.size()).second) {
                colours.push_back(c);
            }
        }
    }
    if (seeThrough) {
        colours.push_back(kSeeThrough);
    }
    return colours;
}

// Composes the frames and puts them into the builder. T is a byte index into the picture's
// table of colours (at most 256 of them) or a colour value.
template <class T>
class Composer {
  public:
    Composer(std::span<const std::uint8_t> file, const GifLayout& layout, PictureBuilder& builder,
             const std::vector<Colour>& colours)
        : file_(file), layout_(layout), builder_(builder) {
        if constexpr (sizeof(T) == 1) {
            for (std::size_t i = 0; i < colours.size(); ++i) {
                ids_.emplace(colours[i], static_cast<T>(i));
            }
            // The last colour, when a pixel may be see-through.
            seeThrough_ = static_cast<T>(colours.empty() ? 0 : colours.size() - 1);
        } else {
            seeThrough_ = kSeeThrough;
        }
        tileColumns_ =
            ChooseTileShape(layout.width * static_cast<int>(layout.frames.size()), layout.height)
                .columns;
    }

    // workers: how many threads may decode the frames while this one composes them (0: none).
    bool Run(unsigned workers) {
        const GifFrame& first = layout_.frames.front();
        if (layout_.frames.size() == 1 && !first.interlaced && first.left == 0 && first.top == 0 &&
            first.width == layout_.width && first.height == layout_.height) {
            LzwReader lzw(file_, first.dataAt);
            return Streamed(lzw, first) && lzw.Finish();
        }
        std::unique_ptr<FrameDecoder> ahead;
        if (workers > 0 && layout_.frames.size() > 1) {
            // One buffer more than the workers, so that none waits while a frame is composed.
            ahead = std::make_unique<FrameDecoder>(file_, layout_, workers + 1);
            if (!ahead->Start(workers)) {
                ahead.reset();
            }
        }
        const auto width = static_cast<std::size_t>(layout_.width);
        const auto height = static_cast<std::size_t>(layout_.height);
        canvas_.assign(width * height, seeThrough_);
        std::vector<T> saved;
        for (std::size_t f = 0; f < layout_.frames.size(); ++f) {
            const GifFrame& frame = layout_.frames[f];
            if (frame.disposal == kDisposePrevious) {
                saved.clear();
                ForEachRow(frame,
                           [&](T* row) { saved.insert(saved.end(), row, row + frame.width); });
            }
            bool drawn = false;
            if (ahead) {
                const std::uint8_t* lines = ahead->Wait(f);
                const auto width = static_cast<std::size_t>(frame.width);
                drawn = lines != nullptr && Draw(frame, [&](int i) {
                            return lines + static_cast<std::size_t>(i) * width;
                        });
                ahead->Release(f);
            } else {
                LzwReader lzw(file_, frame.dataAt);
                drawn =
                    Draw(frame,
                         [&](int) -> const std::uint8_t* {
                             return lzw.Read(line_.data(), line_.size()) ? line_.data() : nullptr;
                         }) &&
                    lzw.Finish();
            }
            if (!drawn) {
                return false;
            }
            Emit(canvas_.data(), static_cast<int>(f) * layout_.width, 0, layout_.height);
            if (builder_.TooManyColours()) {
                return false;
            }
            if (frame.disposal == kDisposeBackground) {
                ForEachRow(frame, [&](T* row) { std::fill(row, row + frame.width, seeThrough_); });
            } else if (frame.disposal == kDisposePrevious) {
                const T* from = saved.data();
                ForEachRow(frame, [&](T* row) {
                    std::copy(from, from + frame.width, row);
                    from += frame.width;
                });
            }
        }
        return true;
    }

  private:
    // The value of each index of the frame's table when drawn; whether each index is in the table.
    void Prepare(const GifFrame& frame) {
        for (int i = 0; i < 256; ++i) {
            const bool in = i < frame.tableSize;
            bad_[static_cast<std::size_t>(i)] = in || i == frame.transparent ? 0 : 1;
            T value = seeThrough_;
            if (in && i != frame.transparent) {
                const Colour c = TableColour(file_, frame, i);
                if constexpr (sizeof(T) == 1) {
                    value = ids_.at(c);
                } else {
                    value = c;
                }
            }
            values_[static_cast<std::size_t>(i)] = value;
        }
        // Byte indexes that stay as they are (one table, in the picture's order) are copied.
        same_ = false;
        if constexpr (sizeof(T) == 1) {
            same_ = frame.transparent < 0;
            for (int i = 0; i < frame.tableSize && same_; ++i) {
                same_ = values_[static_cast<std::size_t>(i)] == i;
            }
        }
    }

    // Puts a line of the frame's indexes into row; the transparent index (-1: none) leaves what
    // is there. Answers false for an index past the frame's table.
    bool PutLine(const std::uint8_t* line, T* row, int width, int transparent, int tableSize) {
        if constexpr (sizeof(T) == 1) {
            if (same_) {
                std::uint8_t most = 0;
                for (int x = 0; x < width; ++x) {
                    most = std::max(most, line[x]);
                }
                std::memcpy(row, line, static_cast<std::size_t>(width));
                return most < tableSize;
            }
        }
        std::uint8_t bad = 0;
        if (transparent < 0) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t index = line[x];
                bad |= bad_[index];
                row[x] = values_[index];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t index = line[x];
                bad |= bad_[index];
                if (index != transparent) {
                    row[x] = values_[index];
                }
            }
        }
        return bad == 0;
    }

    template <class F>
    void ForEachRow(const GifFrame& frame, F f) {
        for (int y = 0; y < frame.height; ++y) {
            f(canvas_.data() + static_cast<std::size_t>(frame.top + y) * ScreenWidth() +
              static_cast<std::size_t>(frame.left));
        }
    }

    std::size_t ScreenWidth() const { return static_cast<std::size_t>(layout_.width); }

    // Draws the frame's pixels onto the canvas; the transparent index leaves what is beneath.
    // lineAt(i) gives the frame's line i in the file's order, or nullptr when it cannot.
    template <class LineAt>
    bool Draw(const GifFrame& frame, LineAt lineAt) {
        Prepare(frame);
        line_.resize(static_cast<std::size_t>(frame.width));
        for (int i = 0; i < frame.height; ++i) {
            const std::uint8_t* line = lineAt(i);
            if (line == nullptr) {
                return false;
            }
            const int y = frame.interlaced ? InterlacedRow(i, frame.height) : i;
            T* row = canvas_.data() + static_cast<std::size_t>(frame.top + y) * ScreenWidth() +
                     static_cast<std::size_t>(frame.left);
            if (!PutLine(line, row, frame.width, frame.transparent, frame.tableSize)) {
                return false;
            }
        }
        return true;
    }

    // A single frame that fills the screen: its lines go straight into bands of rows, which go
    // to the builder, so that no screen is held beside the picture.
    bool Streamed(LzwReader& lzw, const GifFrame& frame) {
        Prepare(frame);
        const int height = frame.height;
        const int bands = std::max(1, height / 16);
        const int bandRows = (height + bands - 1) / bands;
        const auto width = static_cast<std::size_t>(frame.width);
        canvas_.resize(width * static_cast<std::size_t>(bandRows));
        line_.resize(width);
        for (int y0 = 0; y0 < height; y0 += bandRows) {
            const int rows = std::min(bandRows, height - y0);
            for (int r = 0; r < rows; ++r) {
                if (!lzw.Read(line_.data(), line_.size())) {
                    return false;
                }
                T* row = canvas_.data() + static_cast<std::size_t>(r) * width;
                // Nothing lies beneath: the transparent index takes its value, see-through.
                if (!PutLine(line_.data(), row, frame.width, -1, frame.tableSize)) {
                    return false;
                }
            }
            Emit(canvas_.data(), 0, y0, rows);
            if (builder_.TooManyColours()) {
                return false;
            }
        }
        return true;
    }

    // Puts `rows` rows of the screen (starting at picture row y, a screen's width apart) into
    // the picture's columns from x0 on.
    void Emit(const T* rowsAt, int x0, int y, int rows) {
        for (int x = 0; x < layout_.width; x += tileColumns_) {
            const int columns = std::min(tileColumns_, layout_.width - x);
            const Tile tile{x0 + x, y, columns, rows, ScreenWidth()};
            if constexpr (sizeof(T) == 1) {
                builder_.PutIndexes(tile, rowsAt + x);
            } else {
                // Unsplit, the builder takes every tile.
                static_cast<void>(builder_.PutColours(tile, rowsAt + x));
            }
        }
    }

    std::span<const std::uint8_t> file_;
    const GifLayout& layout_;
    PictureBuilder& builder_;
    std::unordered_map<Colour, T> ids_;
    T seeThrough_{};
    int tileColumns_ = 0;
    std::array<T, 256> values_{};
    std::array<std::uint8_t, 256> bad_{};
    bool same_ = false;  // values_ maps each index of the frame's table to itself
    std::vector<std::uint8_t> line_;
    std::vector<T> canvas_;
};

}  // namespace

bool HasGifSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
                                 std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

LoadOutcome DecodeGif(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options) {
    bitmap.Clear();
    GifLayout layout;
    if (!ReadLayout(file, layout)) {
        return LoadOutcome::kUnreadable;
    }
    // The frames side by side: the picture's columns, known before any pixel is decoded.
    const std::uint64_t frames = layout.frames.size();
    const std::uint64_t columns = static_cast<std::uint64_t>(layout.width) * frames;
    if (columns > static_cast<std::uint64_t>(kMaxColumns)) {
        return LoadOutcome::kTooWide;
    }
    // Every frame's data is checked before any pixel is stored, so that a broken file costs no
    // more than its codes take to read; the check also tells whether the pixels show too many
    // colours.
    const int limit = options.maxColours >= 0 && options.maxColours < 256 ? options.maxColours : -1;
    bool tooMany = false;
    if (!CheckFrames(file, layout, limit, tooMany)) {
        return LoadOutcome::kUnreadable;
    }
    if (layout.height > maxRows) {
        return LoadOutcome::kTooHigh;
    }
    const std::uint64_t pixels = columns * static_cast<std::uint64_t>(layout.height);
    // A single frame that fills the screen and has no transparent index has no see-through pixel.
    const GifFrame& first = layout.frames.front();
    const bool seeThrough = frames > 1 || first.transparent >= 0 || first.width != layout.width ||
                            first.height != layout.height;
    const std::vector<Colour> colours = CollectColours(file, layout, seeThrough);

    // Large animations decode their frames on as many threads as there are cores (or as the
    // caller allows), up to one a frame.
    unsigned workers = 0;
    if (options.threads && pixels >= kThreadedPixels) {
        const unsigned cores =
            options.threadCount > 0 ? options.threadCount : std::thread::hardware_concurrency();
        workers = cores > 1 || options.threadCount > 0
                      ? static_cast<unsigned>(std::min<std::uint64_t>({cores, frames, kMaxWorkers}))
                      : 0;
    }
    // Composes the frames into builder; false when they cannot be decoded or show too many
    // colours.
    auto compose = [&](PictureBuilder& builder) {
        builder.SetColourLimit(options.maxColours);
        if (colours.size() <= 256) {
            builder.SetTable(colours);
            return Composer<std::uint8_t>(file, layout, builder, colours).Run(workers);
        }
        return Composer<Colour>(file, layout, builder, colours).Run(workers);
    };
    if (tooMany) {
        // The refusal tells the colours in the order the pixels show them: the frames are composed
        // up to the one that shows one colour too many, but no pixel is stored.
        PictureBuilder counter(static_cast<int>(columns), layout.height, BuildMode::kCountOnly);
        compose(counter);
        if (counter.TooManyColours()) {
            return counter.RefuseColours(options.refusal);
        }
    }
    PictureBuilder builder(static_cast<int>(columns), layout.height);
    const bool decoded = compose(builder);
    if (builder.TooManyColours()) {
        return builder.RefuseColours(options.refusal);
    }
    if (!decoded) {
        return LoadOutcome::kUnreadable;
    }
    builder.Finish(bitmap);
    return LoadOutcome::kLoaded;
}

}  // namespace pictone
