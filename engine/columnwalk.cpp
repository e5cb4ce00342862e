#include "engine/columnwalk.h"

#include <cstring>
#include <system_error>
#include <thread>

#include "engine/bitmaploader.h"

namespace pictone {

namespace walk_detail {

namespace {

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

}  // namespace

void RepeatedColumns::Mark(const Bitmap& picture, bool threads) {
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

void RepeatedColumns::MarkRange(const Bitmap& picture, int from, int to) {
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

namespace {

// The largest copy of the columns that do not repeat: with the buffers of the score's pipeline,
// the score then never takes more than 64 MB beside the picture.
constexpr std::size_t kMaxCompactBytes = std::size_t{52} << 20;

// When most columns repeat, copies the others so that the tracks read them as one stream.
void CompactColumns(ColumnSource& columns, const RepeatedColumns& repeats, const Bitmap& picture,
                    int blockColumns, bool threads) {
    const int width = picture.Width();
    std::vector<int> starts;
    int fresh = 0;
    for (int x0 = 0; x0 < width; x0 += blockColumns) {
        starts.push_back(fresh);
        fresh += repeats.FreshBefore(x0, std::min(width, x0 + blockColumns));
    }
    const bool indexed = columns.indexed;
    const std::size_t columnBytes = columns.height * (indexed ? 1 : sizeof(Colour));
    const std::size_t bytes = static_cast<std::size_t>(fresh) * columnBytes;
    if (static_cast<std::int64_t>(fresh) * 4 > width || bytes > kMaxCompactBytes) {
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
            const int x0 = b * blockColumns;
            const int x1 = std::min(width, x0 + blockColumns);
            char* to =
                copy + static_cast<std::size_t>(starts[static_cast<std::size_t>(b)]) * columnBytes;
            for (int x = repeats.RunEnd(x0, x1); x < x1; x = repeats.RunEnd(x + 1, x1)) {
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

}  // namespace

}  // namespace walk_detail

namespace {

// Below this many columns times tracks a second thread costs more than it saves.
constexpr std::int64_t kThreadedWork = std::int64_t{1} << 18;
constexpr int kBlockColumns = 16384;

}  // namespace

ColumnWalk::ColumnWalk(ConverterState& state, const ProgressHook* progress, bool threads)
    : progress_(progress) {
    OrderNoteColours(state);
    const int tracks = std::max(state.NoteColourCount, 0);
    const Bitmap& picture = *state.Picture;
    width_ = picture.Width();
    height_ = picture.Height();
    // Row y is pitch step (height − 1 − y) + MaxTopOffset − TopOffset.
    stepOfTopRow_ = height_ - 1 + state.MaxTopOffset - state.TopOffset;
    blockColumns_ = std::max(1, std::min(width_, kBlockColumns));
    blocksPerTrack_ = std::max(1, (width_ + blockColumns_ - 1) / blockColumns_);
    for (int t = 0; t < tracks; ++t) {
        walk_detail::TrackSource track;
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
        tracks_.push_back(track);
    }
    worthThreads_ = threads && progress == nullptr && std::thread::hardware_concurrency() > 1 &&
                    static_cast<std::int64_t>(width_) * tracks >= kThreadedWork;

    walk_detail::ColumnSource& columns = columns_;
    columns.height = static_cast<std::size_t>(height_);
    const bool indexed = picture.IsIndexed();
    columns.indexed = indexed;
    columns.indexes = indexed ? picture.IndexColumn(0) : nullptr;
    columns.colours = indexed ? nullptr : picture.ColourColumn(0);
    if (progress != nullptr || tracks_.empty()) {
        return;
    }
    repeats_.Mark(picture, worthThreads_);
    walk_detail::CompactColumns(columns, repeats_, picture, blockColumns_, worthThreads_);
}

}  // namespace pictone
