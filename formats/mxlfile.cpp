#include "formats/mxlfile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/savefile.h"

namespace pictone {

namespace {

constexpr std::string_view kMimeType = "application/vnd.recordare.musicxml";
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container>\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"score.musicxml\" "
    "media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kDataDescriptor = 0x08074B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint32_t kEnd = 0x06054B50;
// A 32-bit field that holds this, or more, stands for a value in the Zip64 fields.
constexpr std::uint64_t kZip64Mark = 0xFFFFFFFF;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// General-purpose flag: the CRC and sizes follow the data in a data descriptor.
constexpr std::uint16_t kSizesAfterData = 0x0008;
// The version needed to extract: 2.0 for deflate and data descriptors, 4.5 for Zip64.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Made on Unix: the external attributes hold the file's mode, rw-r--r--.
constexpr std::uint16_t kMadeOnUnix = 3 << 8;
constexpr std::uint32_t kRegularFileMode = 0100644;

// The score repeats itself so much that deflate's fastest level already makes it some 50 times
// smaller; its default level takes several times as long for a little more.
constexpr int kScoreLevel = 1;
// Compressed bytes are passed on in pieces of this size.
constexpr std::size_t kOutputPiece = std::size_t{1} << 18;

void Put16(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 2; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void Put32(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void Put64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A field of 32 bits, or the mark that sends the reader to the Zip64 fields.
std::uint64_t Field32(std::uint64_t value) {
    return value >= kZip64Mark ? kZip64Mark : value;
}

// The time of writing in MS-DOS form (local time, two-second steps), as unzip restores it.
struct DosTime {
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) | 1;  // 1980-01-01, the earliest there is
};

DosTime DosTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    DosTime dos;
    if (localtime_r(&now, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) {
        return dos;
    }
    dos.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (std::min(local.tm_sec, 59) / 2));
    dos.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
    return dos;
}

// An entry of the container, as its central directory header describes it.
struct Entry {
    std::string_view name;
    std::uint16_t method = kStored;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;  // of its local header, from the container's start

    bool SizesNeedZip64() const { return size >= kZip64Mark || compressed >= kZip64Mark; }
    bool NeedsZip64() const { return SizesNeedZip64() || offset >= kZip64Mark; }
};

// The local header; for an entry whose sizes follow its data, the CRC and sizes are 0.
std::string LocalHeader(const Entry& entry, DosTime when) {
    const bool after = (entry.flags & kSizesAfterData) != 0;
    std::string out;
    Put32(out, kLocalHeader);
    Put16(out, kVersion);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, when.time);
    Put16(out, when.date);
    Put32(out, after ? 0 : entry.crc);
    Put32(out, after ? 0 : entry.compressed);
    Put32(out, after ? 0 : entry.size);
    Put16(out, entry.name.size());
    Put16(out, 0);
    out += entry.name;
    return out;
}

// The data descriptor after an entry's data: 8-byte sizes where they need them.
std::string DataDescriptor(const Entry& entry) {
    std::string out;
    Put32(out, kDataDescriptor);
    Put32(out, entry.crc);
    if (entry.SizesNeedZip64()) {
        Put64(out, entry.compressed);
        Put64(out, entry.size);
    } else {
        Put32(out, entry.compressed);
        Put32(out, entry.size);
    }
    return out;
}

// The central directory header; values past 32 bits go into a Zip64 extra field, in the order
// the format gives them.
std::string CentralHeader(const Entry& entry, DosTime when) {
    std::string extra;
    if (entry.NeedsZip64()) {
        std::string fields;
        if (entry.SizesNeedZip64()) {
            Put64(fields, entry.size);
            Put64(fields, entry.compressed);
        }
        if (entry.offset >= kZip64Mark) {
            Put64(fields, entry.offset);
        }
        Put16(extra, 0x0001);
        Put16(extra, fields.size());
        extra += fields;
    }
    const bool sizes64 = entry.SizesNeedZip64();
    const std::uint16_t version = entry.NeedsZip64() ? kVersionZip64 : kVersion;
    std::string out;
    Put32(out, kCentralHeader);
    Put16(out, kMadeOnUnix | version);
    Put16(out, version);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, when.time);
    Put16(out, when.date);
    Put32(out, entry.crc);
    Put32(out, sizes64 ? kZip64Mark : entry.compressed);
    Put32(out, sizes64 ? kZip64Mark : entry.size);
    Put16(out, entry.name.size());
    Put16(out, extra.size());
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, std::uint64_t{kRegularFileMode} << 16);
    Put32(out, Field32(entry.offset));
    out += entry.name;
    out += extra;
    return out;
}

// The end of the container: the end of central directory record, after the Zip64 record and its
// locator when the directory lies or reaches past 32 bits.
std::string EndRecords(std::size_t entries, std::uint64_t directoryOffset,
                       std::uint64_t directorySize) {
    std::string out;
    const bool zip64 = directoryOffset >= kZip64Mark || directorySize >= kZip64Mark;
    if (zip64) {
        const std::uint64_t recordOffset = directoryOffset + directorySize;
        Put32(out, kZip64End);
        Put64(out, 44);  // the record's size after this field
        Put16(out, kMadeOnUnix | kVersionZip64);
        Put16(out, kVersionZip64);
        Put32(out, 0);  // this disk
        Put32(out, 0);  // the directory's disk
        Put64(out, entries);
        Put64(out, entries);
        Put64(out, directorySize);
        Put64(out, directoryOffset);
        Put32(out, kZip64Locator);
        Put32(out, 0);  // the record's disk
        Put64(out, recordOffset);
        Put32(out, 1);  // disks
    }
    Put32(out, kEnd);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, entries);
    Put16(out, entries);
    Put32(out, Field32(directorySize));
    Put32(out, Field32(directoryOffset));
    Put16(out, 0);  // comment
    return out;
}

// The container's bytes, passed on to the file in order, with the count of bytes written so far
// (the offsets the headers name).
struct Archive {
    SaveFileWriter& file;
    std::string& error;
    std::uint64_t written = 0;

    bool Write(std::string_view bytes) {
        if (!file.Write(bytes, error)) {
            return false;
        }
        written += bytes.size();
        return true;
    }
};

// A raw deflate stream (no zlib or gzip wrapper, as ZIP wants it) whose output goes on in pieces
// of kOutputPiece.
class Deflater {
  public:
    explicit Deflater(int level) {
        ready_ =
            deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Ready() const { return ready_; }

    // Compresses `bytes` (and, when finish, ends the stream), handing every full piece of output
    // to sink (a callable taking a string_view that answers false on failure), and when finish
    // the rest. Answers false when zlib or sink fails; zlibFailed tells which.
    template <typename Sink>
    bool Add(std::string_view bytes, bool finish, Sink&& sink) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        while (true) {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data() + used_);
            stream_.avail_out = static_cast<uInt>(buffer_.size() - used_);
            const int result = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) {
                zlibFailed = true;
                return false;
            }
            used_ = buffer_.size() - stream_.avail_out;
            if (used_ == buffer_.size()) {
                // The output is full: there may be more to come.
                if (!sink(std::string_view(buffer_.data(), used_))) {
                    return false;
                }
                used_ = 0;
                continue;
            }
            // Room was left: deflate has taken all the input, or (finishing) ended the stream.
            if (!finish) {
                return true;
            }
            if (result != Z_STREAM_END) {
                continue;
            }
            if (used_ > 0 && !sink(std::string_view(buffer_.data(), used_))) {
                return false;
            }
            used_ = 0;
            return true;
        }
    }

    bool zlibFailed = false;

  private:
    z_stream stream_{};
    bool ready_ = false;
    std::vector<char> buffer_ = std::vector<char>(kOutputPiece);
    std::size_t used_ = 0;
};

std::uint32_t Crc(std::uint32_t crc, std::string_view bytes) {
    // crc32 takes at most 4 GiB a call; the pieces are far smaller, but a view may not be.
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(part)));
        bytes.remove_prefix(part);
    }
    return crc;
}

std::string NoMemory(const std::string& path) {
    return "Unable to write file \"" + path + "\" (" + std::strerror(ENOMEM) + ")";
}

// Writes an entry whose bytes are at hand: its local header with the CRC and sizes, then its
// (compressed) data.
bool WriteWhole(Archive& archive, Entry& entry, std::string_view bytes, DosTime when,
                const std::string& path) {
    entry.offset = archive.written;
    entry.crc = Crc(0, bytes);
    entry.size = bytes.size();
    std::string data;
    if (entry.method == kStored) {
        data = bytes;
    } else {
        Deflater deflater(Z_DEFAULT_COMPRESSION);
        if (!deflater.Ready() || !deflater.Add(bytes, true, [&](std::string_view piece) {
                data += piece;
                return true;
            })) {
            archive.error = NoMemory(path);
            return false;
        }
    }
    entry.compressed = data.size();
    return archive.Write(LocalHeader(entry, when)) && archive.Write(data);
}

// Writes the score entry as the writer makes it: the local header, the deflated pieces, and the
// data descriptor with the CRC and sizes found on the way.
bool WriteScore(Archive& archive, Entry& entry, MusicXmlWriter& writer, DosTime when,
                const std::string& path) {
    entry.offset = archive.written;
    if (!archive.Write(LocalHeader(entry, when))) {
        return false;
    }
    Deflater deflater(kScoreLevel);
    if (!deflater.Ready()) {
        archive.error = NoMemory(path);
        return false;
    }
    const auto pass = [&](std::string_view piece) {
        entry.compressed += piece.size();
        return archive.Write(piece);
    };
    std::string piece;
    bool more = true;
    while (more) {
        piece.clear();
        more = writer.Next(piece);
        entry.crc = Crc(entry.crc, piece);
        entry.size += piece.size();
        if (!deflater.Add(piece, !more, pass)) {
            if (deflater.zlibFailed) {
                archive.error =
                    "Unable to write file \"" + path + "\" (" + std::strerror(EIO) + ")";
            }
            return false;
        }
    }
    return archive.Write(DataDescriptor(entry));
}

}  // namespace

bool WriteMxl(MusicXmlWriter& writer, const std::string& path, SaveFileWriter& file,
              std::string& error) {
    const DosTime when = DosTimeNow();
    Archive archive{file, error};
    // The media type first and stored, so a reader can tell the file by its first bytes.
    std::vector<Entry> entries = {
        {"mimetype", kStored, 0},
        {"META-INF/container.xml", kDeflated, 0},
        {"score.musicxml", kDeflated, kSizesAfterData},
    };
    if (!WriteWhole(archive, entries[0], kMimeType, when, path) ||
        !WriteWhole(archive, entries[1], kContainer, when, path) ||
        !WriteScore(archive, entries[2], writer, when, path)) {
        return false;
    }
    const std::uint64_t directoryOffset = archive.written;
    std::string directory;
    for (const Entry& entry : entries) {
        directory += CentralHeader(entry, when);
    }
    return archive.Write(directory) &&
           archive.Write(EndRecords(entries.size(), directoryOffset, directory.size()));
}

}  // namespace pictone
