/*
 * Stores lines as one running byte image cut into chunks, with offsets counted over the whole
 * image rather than per chunk. Appending gets room from ChunkFor, copies the bytes and records
 * where each line ends; reading turns a line's offset back into a chunk and a place in it through
 * ChunkOf. chunkStarts_ and ends_ must stay in step with the chunks' sizes, so Replace and Splice
 * adjust them.
 */
#include "textlist.h"

#include <algorithm>
#include <cstring>

#include "savefile.h"

namespace pictone {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kChunkSize = std::size_t{4} << 20;
constexpr std::size_t kSmallListSize = std::size_t{64} << 10;
}  // namespace

// A first line of 10 bytes reserves 256, and that single chunk then doubles up to 64 KiB; what no
// longer fits starts a chunk of at least 4 MiB. Callers insert no more than they asked for, so the
// insertion itself does not reallocate.
TextList::Chunk& TextList::ChunkFor(std::size_t bytes) {
    if (!chunks_.empty()) {
        Chunk& last = chunks_.back();
        const std::size_t needed = last.size() + bytes;
        if (needed <= last.capacity()) {
            return last;
        }
        if (chunks_.size() == 1 && needed <= kSmallListSize) {
            // A small list keeps one chunk that grows by doubling; a large one adds chunks
            // and never copies what it holds.
            last.reserve(std::min(kSmallListSize, std::max(needed, 2 * last.capacity())));
            return last;
        }
    }
    const std::size_t start = chunks_.empty() ? 0 : chunkStarts_.back() + chunks_.back().size();
    chunks_.emplace_back();
    chunks_.back().reserve(chunks_.size() == 1 ? std::max<std::size_t>(bytes, 256)
                                               : std::max(bytes, kChunkSize));
    chunkStarts_.push_back(start);
    return chunks_.back();
}

void TextList::Append(std::string_view line) {
    Append(line, {});
}

void TextList::Append(std::string_view prefix, std::string_view rest) {
    Chunk& chunk = ChunkFor(prefix.size() + rest.size() + kLineEnd.size());
    chunk.insert(chunk.end(), prefix.begin(), prefix.end());
    chunk.insert(chunk.end(), rest.begin(), rest.end());
    chunk.insert(chunk.end(), kLineEnd.begin(), kLineEnd.end());
    ends_.push_back(chunkStarts_.back() + chunk.size());
}

void TextList::AppendLines(std::string_view image) {
    if (image.empty()) {
        return;
    }
    // The whole image goes into a single chunk, so none of its lines straddles two. On an empty
    // list, "a\r\nbc\r\n" records the ends 3 and 7.
    Chunk& chunk = ChunkFor(image.size());
    const std::size_t base = chunkStarts_.back() + chunk.size();
    chunk.insert(chunk.end(), image.begin(), image.end());
    for (std::size_t pos = 0; pos < image.size();) {
        const void* lf = std::memchr(image.data() + pos, '\n', image.size() - pos);
        pos = lf == nullptr
                  ? image.size()
                  : static_cast<std::size_t>(static_cast<const char*>(lf) - image.data()) + 1;
        ends_.push_back(base + pos);
    }
}

void TextList::Clear() {
    chunks_.clear();
    chunkStarts_.clear();
    ends_.clear();
}

void TextList::Splice(TextList&& other) {
    // Taken before the loop, because chunks_.back() changes with each chunk moved in. With 10
    // bytes here, a chunk start of 0 in other becomes 10 and a line end of 5 becomes 15.
    const std::size_t base = chunks_.empty() ? 0 : chunkStarts_.back() + chunks_.back().size();
    for (std::size_t k = 0; k < other.chunks_.size(); ++k) {
        chunks_.push_back(std::move(other.chunks_[k]));
        chunkStarts_.push_back(base + other.chunkStarts_[k]);
    }
    for (const std::size_t end : other.ends_) {
        ends_.push_back(base + end);
    }
    other.Clear();
}

// Finds the first chunk that starts after offset and steps back one: with starts 0 and 100, offset
// 99 gives chunk 0 and offset 100 gives chunk 1. The list must not be empty, or the subtraction
// would wrap.
std::size_t TextList::ChunkOf(std::size_t offset) const {
    const auto it = std::upper_bound(chunkStarts_.begin(), chunkStarts_.end(), offset);
    return static_cast<std::size_t>(it - chunkStarts_.begin()) - 1;
}

std::string_view TextList::operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::size_t c = ChunkOf(begin);
    return std::string_view(chunks_[c].data() + (begin - chunkStarts_[c]),
                            ends_[i] - begin - kLineEnd.size());
}

void TextList::Replace(std::size_t i, std::string_view line) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::size_t c = ChunkOf(begin);
    const std::size_t oldLength = ends_[i] - begin - kLineEnd.size();
    Chunk& chunk = chunks_[c];
    const auto at = chunk.begin() + static_cast<std::ptrdiff_t>(begin - chunkStarts_[c]);
    const auto common = static_cast<std::ptrdiff_t>(std::min(oldLength, line.size()));
    // Overwrites the length both texts share, so that only the difference is inserted or erased,
    // just ahead of the CR LF.
    std::copy(line.begin(), line.begin() + common, at);
    if (line.size() > oldLength) {
        chunk.insert(at + common, line.begin() + common, line.end());
    } else {
        chunk.erase(at + common, at + static_cast<std::ptrdiff_t>(oldLength));
    }
    // Going from 5 bytes to 3 adds 2 less than zero, wrapped, so an end of 7 becomes 5.
    const std::size_t shift = line.size() - oldLength;  // modular arithmetic handles shrinking
    for (std::size_t k = i; k < ends_.size(); ++k) {
        ends_[k] += shift;
    }
    for (std::size_t k = c + 1; k < chunkStarts_.size(); ++k) {
        chunkStarts_[k] += shift;
    }
}

std::vector<std::string_view> TextList::Pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(chunks_.size());
    for (const Chunk& chunk : chunks_) {
        pieces.emplace_back(chunk.data(), chunk.size());
    }
    return pieces;
}

std::string TextList::Contents() const {
    std::string text;
    for (const Chunk& chunk : chunks_) {
        text.append(chunk.data(), chunk.size());
    }
    return text;
}

bool TextList::SaveToFile(const std::string& path, std::string& error) const {
    return SaveBytes(path, Pieces(), error);
}

}  // namespace pictone
