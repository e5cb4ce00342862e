// An ordered list of text lines, stored as the bytes of the file it saves to: every line is
// followed by CR LF. The bytes live in large chunks that are never moved once written (a line
// never straddles two chunks), so a score of hundreds of megabytes is built without copying it
// again as it grows, costs a few bytes of bookkeeping per line, and saves with one write per chunk.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pictone {

class TextList {
  public:
    void Append(std::string_view line);
    // Appends one line made of prefix followed by rest.
    void Append(std::string_view prefix, std::string_view rest);
    // Appends the lines of a file image: complete lines, each followed by CR LF, the lines
    // themselves holding no LF.
    void AppendLines(std::string_view image);
    void Clear();
    std::size_t Count() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }

    // Line i without its line end; valid until the list changes.
    std::string_view operator[](std::size_t i) const;
    // The length of line i without its line end: operator[](i).size(), without finding its bytes.
    std::size_t Length(std::size_t i) const {
        return ends_[i] - (i == 0 ? 0 : ends_[i - 1]) - kLineEndSize;
    }

    // Replaces line i. Cheap for the last line, linear in the bytes after it in its chunk
    // otherwise.
    void Replace(std::size_t i, std::string_view line);

    // Moves the lines of other behind the lines of this list, without copying their text.
    // other is empty afterwards.
    void Splice(TextList&& other);

    // Makes this list a copy of other.
    void Assign(const TextList& other) { *this = other; }

    // The file image in order, chunk by chunk: every line followed by CR LF, no byte-order mark.
    std::vector<std::string_view> Pieces() const;
    // The same in one text.
    std::string Contents() const;

    // Writes the file image to path (see SaveBytes). On failure, error names the file and the
    // reason.
    bool SaveToFile(const std::string& path, std::string& error) const;

  private:
    static constexpr std::size_t kLineEndSize = 2;  // CR LF
    // Ordinary pages, not huge ones: where memory is fragmented, the kernel would compact it
    // for huge pages while the list grows, which made building a large score take twice as long
    // on some runs and not on others.
    using Chunk = std::vector<char>;

    // Room for `bytes` more bytes in the last chunk, starting a new chunk when needed.
    Chunk& ChunkFor(std::size_t bytes);
    // The chunk holding the bytes at offset, and the offset of its first byte.
    std::size_t ChunkOf(std::size_t offset) const;

    std::vector<Chunk> chunks_;
    std::vector<std::size_t> chunkStarts_;  // offset of the first byte of each chunk
    // ends_[i]: offset just past the CR LF of line i. A deque, so that an index of millions of
    // lines grows block by block instead of being copied whole when it outgrows its storage: a
    // window that builds a large score keeps answering events meanwhile.
    std::deque<std::size_t> ends_;
};

}  // namespace pictone
