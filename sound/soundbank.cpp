/*
 * Works out which keys each melodic program of a SoundFont 2 bank sounds, and finds the banks to
 * choose from. ReadTables checks the RIFF container and copies the nine pdta tables into memory;
 * ReadSoundBank then follows the indexes from preset to zones to instrument to zones, and records
 * the keys where the ranges of both levels overlap. ForEachZone serves both levels. FindSoundBanks
 * keeps the files that pass this reading, and DefaultSoundBank picks among them. An index from the
 * file is compared with its table before it is used to reach a record.
 */
#include "sound/soundbank.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

namespace pictone {

namespace {

// Generators of the SoundFont format that decide where a zone sounds.
constexpr std::uint16_t kKeyRange = 43;
constexpr std::uint16_t kVelocityRange = 44;
// A preset zone names an instrument and an instrument zone names a sample; this link is what tells
// a sounding zone from a global one.
constexpr std::uint16_t kInstrument = 41;
constexpr std::uint16_t kSampleId = 53;

// Record sizes of the preset and instrument tables.
constexpr std::size_t kPresetHeader = 38;
constexpr std::size_t kInstrumentHeader = 22;
constexpr std::size_t kBag = 4;
constexpr std::size_t kModulator = 10;
constexpr std::size_t kGenerator = 4;
constexpr std::size_t kSampleHeader = 46;

// The tables are small (a General MIDI bank's are well under a megabyte); more is not a bank.
constexpr std::uint32_t kMaxTables = 64u << 20;

// The unique_ptr calls this only when it holds a file, so fclose never gets a null pointer.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Puts the number together byte by byte, so neither the machine's byte order nor the alignment of
// `p` matters. Each byte is widened before its shift, since 128 or more shifted by 24 would not
// fit a signed int.
std::uint32_t Little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// For example, the bytes 2C 01 give 0x012C, which is 300.
std::uint16_t Little16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// One table of the pdta list: its records, the last of which ends the table.
struct Table {
    std::string bytes;
    std::size_t size = 0;  // bytes a record
    // Needs a `size` other than 0, which Tables gives each of its members. The closing record is
    // counted too: a phdr of 114 bytes has 3 records but 2 presets.
    std::size_t Count() const { return bytes.size() / size; }
    // Does not check `i`; the callers keep it below Count().
    const unsigned char* Record(std::size_t i) const {
        return reinterpret_cast<const unsigned char*>(bytes.data()) + i * size;
    }
};

// The record sizes are set here, before any bytes are read, since ReadTables divides by them.
// pmod, imod and shdr are checked for their length and then not looked into.
struct Tables {
    Table phdr{{}, kPresetHeader}, pbag{{}, kBag}, pmod{{}, kModulator}, pgen{{}, kGenerator};
    Table inst{{}, kInstrumentHeader}, ibag{{}, kBag}, imod{{}, kModulator}, igen{{}, kGenerator};
    Table shdr{{}, kSampleHeader};
};

// A zone's key and velocity range (inclusive).
struct Range {
    int keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
};

// The generators [first, end) of a zone: its ranges (starting from `range`, the global zone's),
// and the index its last generator, `link`, names, or -1 when it has none.
bool ReadZone(const Table& gens, std::size_t first, std::size_t end, std::uint16_t link,
              Range& range, int& linked) {
    // -1 cannot be mistaken for an index, as those read from the file are 0..65535.
    linked = -1;
    // A zone without generators (`first` equal to `end`) is valid and leaves `range` as it came.
    if (first > end || end > gens.Count()) {
        return false;
    }
    for (std::size_t g = first; g < end; ++g) {
        const unsigned char* record = gens.Record(g);
        const std::uint16_t oper = Little16(record);
        if (oper == kKeyRange) {
            // A range is stored as its low and then its high byte: 24 3C means keys 36 to 60. It
            // replaces the inherited range instead of narrowing it.
            range.keyLow = record[2];
            range.keyHigh = record[3];
        } else if (oper == kVelocityRange) {
            range.velocityLow = record[2];
            range.velocityHigh = record[3];
        } else if (oper == link) {
            linked = Little16(record + 2);
        }
    }
    return true;
}

// Reads the zones of header `index` of `headers` (bag index at `bagAt` of each record), calling
// zone(range, linked) for every zone that is not the global one. False when an index leaves its
// table.
template <class Zone>
bool ForEachZone(const Table& headers, std::size_t bagAt, std::size_t index, const Table& bags,
                 const Table& gens, std::uint16_t link, Zone zone) {
    // The zones of a header run up to where those of the next one begin, so `index + 1` must be a
    // record as well; for the last header that is the closing record. Bag indexes 5 and 8 give the
    // zones 5, 6 and 7.
    const std::size_t first = Little16(headers.Record(index) + bagAt);
    const std::size_t end = Little16(headers.Record(index + 1) + bagAt);
    // `end` itself must be a bag in the table, because the last zone's generators stop where that
    // bag's begin.
    if (first > end || end >= bags.Count()) {
        return false;
    }
    Range global;
    for (std::size_t b = first; b < end; ++b) {
        // Every zone starts from its own copy, so the ranges of one zone do not carry over to the
        // next.
        Range range = global;
        int linked = -1;
        if (!ReadZone(gens, Little16(bags.Record(b)), Little16(bags.Record(b + 1)), link, range,
                      linked)) {
            return false;
        }
        // Only the first zone can be global; a later one without a link is passed over.
        if (linked < 0) {
            if (b == first) {
                global = range;  // the global zone: defaults for the others
            }
            continue;
        }
        zone(range, linked);
    }
    return true;
}

// Reads the tables of the bank in `file` of `fileSize` bytes.
bool ReadTables(std::FILE* file, std::int64_t fileSize, Tables& tables) {
    unsigned char head[12];
    if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
        return false;
    }
    // The RIFF size leaves out the 8 bytes of its own id and size field. The first chunk follows
    // the form type, at byte 12.
    const std::int64_t riffEnd = 8 + static_cast<std::int64_t>(Little32(head + 4));
    std::int64_t at = 12;
    while (at + 12 <= riffEnd) {
        // Holds the id, the size and the first four bytes of the content, which for a LIST are its
        // type.
        unsigned char chunk[12];
        if (fseeko(file, at, SEEK_SET) != 0 || std::fread(chunk, 1, 12, file) != 12) {
            return false;
        }
        const std::uint32_t size = Little32(chunk + 4);
        if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
            // A list longer than the file is cut short: refused before anything is allocated.
            if (size < 4 || size > kMaxTables || at + 8 + size > riffEnd ||
                at + 8 + size > fileSize) {
                return false;
            }
            // The size counts the four bytes of the list type, which have been read already, so
            // the file now stands at the first table.
            std::string list(size - 4, '\0');
            if (std::fread(list.data(), 1, list.size(), file) != list.size()) {
                return false;
            }
            // The tables must come in exactly this order, with nothing between them.
            const std::pair<std::string_view, Table*> named[] = {
                {"phdr", &tables.phdr}, {"pbag", &tables.pbag}, {"pmod", &tables.pmod},
                {"pgen", &tables.pgen}, {"inst", &tables.inst}, {"ibag", &tables.ibag},
                {"imod", &tables.imod}, {"igen", &tables.igen}, {"shdr", &tables.shdr}};
            std::size_t pos = 0;
            for (const auto& [id, table] : named) {
                if (pos + 8 > list.size() || std::string_view(list).substr(pos, 4) != id) {
                    return false;
                }
                const std::uint32_t bytes =
                    Little32(reinterpret_cast<const unsigned char*>(list.data()) + pos + 4);
                // `pos` stays within the list by the check above, so the subtraction below cannot
                // wrap. Record sizes are even, so no padding byte follows a table. phdr needs two
                // records (76 bytes), while pmod and imod may hold the closing one alone (10
                // bytes).
                pos += 8;
                // Every table holds at least its closing record.
                if (bytes > list.size() - pos || bytes % table->size != 0 ||
                    bytes < 2 * table->size - (id == "pmod" || id == "imod" ? table->size : 0)) {
                    return false;
                }
                table->bytes = list.substr(pos, bytes);
                pos += bytes;
            }
            return true;
        }
        // In 64 bits: a size near 4 GiB must not wrap round to a step of nothing.
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return false;
}

}  // namespace

// `keys` is cleared only once the tables have been read, and may be partly filled when the answer
// is Broken, so it counts only with None. Broken leaves `reason` as it was.
SoundBankProblem ReadSoundBank(const std::string& path, SoundBankKeys& keys, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? SoundBankProblem::Missing
                                                   : SoundBankProblem::Unreadable;
    }
    // On Linux fopen can open a directory for reading and only the read fails, which would come
    // out as Broken.
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return SoundBankProblem::Unreadable;
    }
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return SoundBankProblem::Unreadable;
    }
    Tables tables;
    if (!ReadTables(file.get(), static_cast<std::int64_t>(info.st_size), tables)) {
        return SoundBankProblem::Broken;
    }
    keys = SoundBankKeys{};
    std::array<bool, 128> seen{};
    // The closing record is no preset or instrument. ReadTables refuses a table with fewer than
    // two records here, so both counts are at least 1.
    const std::size_t presets = tables.phdr.Count() - 1;
    const std::size_t instruments = tables.inst.Count() - 1;
    for (std::size_t p = 0; p < presets; ++p) {
        const unsigned char* header = tables.phdr.Record(p);
        const int program = Little16(header + 20);
        const int bank = Little16(header + 22);
        if (bank != 0 || program > 127) {
            continue;
        }
        KeySet& sounds = keys.program[static_cast<std::size_t>(program)];
        // Set before the zones are read, so a preset that is silent at kNoteVelocity still counts
        // as present. Two presets for one program add up their keys and count once.
        seen[static_cast<std::size_t>(program)] = true;
        // The callback cannot stop ForEachZone, so a failure inside it is kept here, and the
        // instruments of later zones are no longer read.
        bool ok = true;
        const bool read = ForEachZone(
            tables.phdr, 24, p, tables.pbag, tables.pgen, kInstrument,
            [&](const Range& outer, int instrument) {
                if (static_cast<std::size_t>(instrument) >= instruments) {
                    ok = false;
                    return;
                }
                // A zone for velocities 0 to 99 just misses the 100 of the notes, and its
                // instrument is not looked into.
                if (kNoteVelocity < outer.velocityLow || kNoteVelocity > outer.velocityHigh) {
                    return;
                }
                ok = ok &&
                     ForEachZone(tables.inst, 20, static_cast<std::size_t>(instrument), tables.ibag,
                                 tables.igen, kSampleId, [&](const Range& inner, int /*sample*/) {
                                     if (kNoteVelocity < inner.velocityLow ||
                                         kNoteVelocity > inner.velocityHigh) {
                                         return;
                                     }
                                     // A key needs both ranges: preset keys 36..60 and instrument
                                     // keys 48..72 give 48..60. Ranges that do not meet give `low`
                                     // above `high` and add nothing. The 127 keeps a range byte of
                                     // up to 255 inside the KeySet.
                                     const int low = std::max(outer.keyLow, inner.keyLow);
                                     const int high = std::min({outer.keyHigh, inner.keyHigh, 127});
                                     for (int key = low; key <= high; ++key) {
                                         sounds.Add(key);
                                     }
                                 });
            });
        if (!read || !ok) {
            return SoundBankProblem::Broken;
        }
    }
    keys.presets = static_cast<int>(std::count(seen.begin(), seen.end(), true));
    return SoundBankProblem::None;
}

std::vector<std::string> SoundBankFolders() {
    std::vector<std::string> bases;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative path is treated as if unset, so HOME takes its place; without either, only the
    // shared folders remain.
    if (dataHome != nullptr && *dataHome == '/') {
        bases.emplace_back(dataHome);
    } else if (home != nullptr && *home == '/') {
        bases.push_back(std::string(home) + "/.local/share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs =
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    // Empty and relative entries are dropped: "/a::b:/c" gives /a and /c.
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            bases.emplace_back(dir);
        }
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    std::vector<std::string> folders;
    for (const std::string& base : bases) {
        folders.push_back(base + "/soundfonts");
        folders.push_back(base + "/sounds/sf2");
    }
    return folders;
}

std::vector<std::string> FindSoundBanks(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> banks;
    // Device and inode identify a file whichever link or folder leads to it.
    std::set<std::pair<dev_t, ino_t>> listed;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        std::error_code error;
        // A folder that is missing or cannot be opened sets `error` and yields no names, and the
        // search goes on with the next one.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name.size() > 4 && (name.ends_with(".sf2") || name.ends_with(".SF2"))) {
                names.push_back(std::move(name));
            }
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // At most one flag differs the order: when both are equal, the names are compared byte
            // by byte, which puts upper case before lower.
            const bool aFirst = a == "default-GM.sf2";
            const bool bFirst = b == "default-GM.sf2";
            return aFirst != bFirst ? aFirst : a < b;
        });
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            struct stat info {};
            // stat follows links, so a link to a bank is accepted. The file is entered in `listed`
            // before it is read, so a broken one is not read again under a second name.
            if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                !listed.insert({info.st_dev, info.st_ino}).second) {
                continue;
            }
            SoundBankKeys keys;
            std::string reason;
            if (ReadSoundBank(path, keys, reason) == SoundBankProblem::None) {
                banks.push_back(path);
            }
        }
    }
    return banks;
}

std::string DefaultSoundBank(const std::vector<std::string>& folders) {
    // FindSoundBanks hands on only paths, so each bank is read again here for its count of
    // programs, up to the first complete one.
    for (const std::string& bank : FindSoundBanks(folders)) {
        SoundBankKeys keys;
        std::string reason;
        if (ReadSoundBank(bank, keys, reason) == SoundBankProblem::None && keys.presets == 128) {
            return bank;
        }
    }
    return {};
}

}  // namespace pictone
