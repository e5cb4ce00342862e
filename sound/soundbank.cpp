#include "sound/soundbank.h"

#include <sys/stat.h>
#include <unistd.h>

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

#include "sound/bankfile.h"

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

// Reads `count` bytes at `offset` of `fd`; false when the file ends before.
bool ReadAt(int fd, std::int64_t offset, void* into, std::size_t count) {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t got = pread(fd, bytes, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The parts of a bank its check needs: the version, the size of the sample data and the tables.
struct BankParts {
    int versionMajor = -1;          // -1: no version chunk
    std::int64_t sampleBytes = -1;  // the size of smpl; -1: none
    Tables tables;
};

// Calls chunk(id, offset of its data, size) for each chunk of the list [at, end) of `fd`, in
// order. False when a chunk answers false, or when the chunks do not fill the list exactly (a
// chunk past its end, bytes left over).
template <class Chunk>
bool ForEachChunk(int fd, std::int64_t at, std::int64_t end, Chunk chunk) {
    while (at < end) {
        unsigned char head[8];
        if (at + 8 > end || !ReadAt(fd, at, head, 8)) {
            return false;
        }
        const std::uint32_t size = Little32(head + 4);
        // In 64 bits: a size near 4 GiB must not wrap round to a step of nothing.
        const std::int64_t next = at + 8 + static_cast<std::int64_t>(size) + (size & 1);
        if (next > end ||
            !chunk(std::string_view(reinterpret_cast<const char*>(head), 4), at + 8, size)) {
            return false;
        }
        at = next;
    }
    return true;
}

// Reads the pdta list of `size` bytes (its type included) at `at`.
bool ReadTables(int fd, std::int64_t at, std::uint32_t size, Tables& tables) {
    if (size < 4 || size > kMaxTables) {
        return false;
    }
    std::string list(size - 4, '\0');
    if (!ReadAt(fd, at + 4, list.data(), list.size())) {
        return false;
    }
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
        pos += 8;
        // Every table holds at least its closing record.
        if (bytes > list.size() - pos || bytes % table->size != 0 ||
            bytes < 2 * table->size - (id == "pmod" || id == "imod" ? table->size : 0)) {
            return false;
        }
        table->bytes = list.substr(pos, bytes);
        pos += bytes;
    }
    return pos == list.size();
}

// The chunks an INFO list may hold; FluidSynth refuses a bank with any other.
bool KnownInfo(std::string_view id) {
    static constexpr std::string_view kKnown[] = {"ifil", "isng", "INAM", "irom", "iver", "ICRD",
                                                  "IENG", "IPRD", "ICOP", "ICMT", "ISFT"};
    return std::find(std::begin(kKnown), std::end(kKnown), id) != std::end(kKnown);
}

// Reads the INFO list [at, end): known chunks only, the versions of four bytes, the texts of at
// most 256 bytes and even.
bool ReadInfo(int fd, std::int64_t at, std::int64_t end, BankParts& parts) {
    return ForEachChunk(fd, at, end,
                        [&](std::string_view id, std::int64_t data, std::uint32_t size) {
                            if (!KnownInfo(id)) {
                                return false;
                            }
                            if (id == "ifil" || id == "iver") {
                                unsigned char version[2];
                                if (size != 4 || !ReadAt(fd, data, version, 2)) {
                                    return false;
                                }
                                if (id == "ifil") {
                                    parts.versionMajor = Little16(version);
                                }
                                return true;
                            }
                            return size <= 256 && size % 2 == 0;
                        });
}

// Reads the sdta list [at, end): the sample data (smpl), then at most the low bytes of 24-bit
// samples (sm24, a byte a sample, rounded up to even).
bool ReadSampleData(int fd, std::int64_t at, std::int64_t end, BankParts& parts) {
    int index = 0;
    return ForEachChunk(fd, at, end, [&](std::string_view id, std::int64_t, std::uint32_t size) {
        if (index++ == 0) {
            parts.sampleBytes = size;
            return id == "smpl";
        }
        return index == 2 && id == "sm24" && size == (parts.sampleBytes / 2 + 1) / 2 * 2;
    });
}

// Reads the bank in `fd` of `fileSize` bytes as FluidSynth reads it: a RIFF file of exactly its
// size holding the lists INFO, sdta and pdta, in order. The sample data itself is not read.
bool ReadParts(int fd, std::int64_t fileSize, BankParts& parts) {
    unsigned char head[12];
    if (!ReadAt(fd, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
        return false;
    }
    const std::int64_t riffEnd = 8 + static_cast<std::int64_t>(Little32(head + 4));
    if (riffEnd != fileSize) {
        return false;  // cut short, or followed by bytes that are no part of it
    }
    constexpr std::string_view kLists[] = {"INFO", "sdta", "pdta"};
    std::size_t index = 0;
    return ForEachChunk(
               fd, 12, riffEnd,
               [&](std::string_view id, std::int64_t at, std::uint32_t size) {
                   unsigned char type[4];
                   if (index == 3 || id != "LIST" || size < 4 || !ReadAt(fd, at, type, 4) ||
                       std::string_view(reinterpret_cast<const char*>(type), 4) != kLists[index]) {
                       return false;
                   }
                   const std::int64_t end = at + size;
                   switch (index++) {
                       case 0:
                           return ReadInfo(fd, at + 4, end, parts);
                       case 1:
                           return ReadSampleData(fd, at + 4, end, parts);
                       default:
                           return ReadTables(fd, at, size, parts.tables);
                   }
               }) &&
           index == 3;
}

// Sample types of the sample headers: one channel, the right or left of a pair, or linked. A
// sample in a sound card's memory (0x8000) or compressed (0x10, SoundFont 3) is no SoundFont 2
// sample that the bank itself holds.
constexpr std::uint16_t kSampleTypes = 0x1 | 0x2 | 0x4 | 0x8;

// The sample data is not empty and of whole 16-bit samples; every sample header is of a known
// type and points inside it, at least two points long, its loop in order.
bool SamplesFit(const Table& shdr, std::int64_t sampleBytes) {
    if (sampleBytes <= 0 || sampleBytes % 2 != 0) {
        return false;
    }
    const std::int64_t points = sampleBytes / 2;
    for (std::size_t s = 0; s + 1 < shdr.Count(); ++s) {
        const unsigned char* header = shdr.Record(s);
        if ((Little16(header + 44) & ~kSampleTypes) != 0) {
            return false;
        }
        const std::int64_t start = Little32(header + 20);
        const std::int64_t end = Little32(header + 24);
        const std::int64_t loopStart = Little32(header + 28);
        const std::int64_t loopEnd = Little32(header + 32);
        // FluidSynth disables a sample of fewer than two points, with a warning.
        if (end - start < 2 || end > points || loopStart > points || loopEnd > points) {
            return false;
        }
        // A loop starts at or after the sample's start and ends after it starts (it may lie past
        // the sample's end, inside the data); equal points mean no loop.
        if (loopStart != loopEnd && (loopStart > loopEnd || loopStart < start)) {
            return false;
        }
    }
    return true;
}

// Whether `oper` is a generator of the SoundFont 2 format that a zone linking with `link` may
// hold: 0 to 58 but for the unused and reserved numbers. The instrument (41) belongs to preset
// zones only; the sample (53), its points, its key, velocity, loop mode, exclusive class and root
// key to instrument zones only.
bool KnownGenerator(std::uint16_t oper, std::uint16_t link) {
    constexpr std::uint16_t kUnused[] = {14, 18, 19, 20, 42, 49, 55};
    constexpr std::uint16_t kInstrumentOnly[] = {0, 1, 2, 3, 4, 12, 45, 46, 47, 50, 54, 57, 58};
    const auto in = [oper](const auto& list) {
        return std::find(std::begin(list), std::end(list), oper) != std::end(list);
    };
    if (oper > 58 || in(kUnused) || (link == kInstrument && in(kInstrumentOnly))) {
        return false;
    }
    return (oper != kInstrument && oper != kSampleId) || oper == link;
}

// Every zone of every header in the order the format sets, which FluidSynth holds to by dropping
// what breaks it: known generators only, a key range only first, a velocity range only first or
// after the key range, the `link` (instrument or sample) last; every zone but a header's first
// (its global zone when it has no link) with a link.
bool ZonesInOrder(const Table& headers, std::size_t bagAt, const Table& bags, const Table& gens,
                  std::uint16_t link) {
    for (std::size_t h = 0; h + 1 < headers.Count(); ++h) {
        const std::size_t first = Little16(headers.Record(h) + bagAt);
        const std::size_t end = Little16(headers.Record(h + 1) + bagAt);
        for (std::size_t b = first; b < end; ++b) {
            const std::size_t genFirst = Little16(bags.Record(b));
            const std::size_t genEnd = Little16(bags.Record(b + 1));
            bool linked = false;
            for (std::size_t g = genFirst; g < genEnd; ++g) {
                const std::uint16_t oper = Little16(gens.Record(g));
                const std::size_t at = g - genFirst;
                const bool inPlace =
                    oper == kKeyRange ? at == 0
                    : oper == kVelocityRange
                        ? at == 0 || (at == 1 && Little16(gens.Record(genFirst)) == kKeyRange)
                        : true;
                if (linked || !inPlace || !KnownGenerator(oper, link)) {
                    return false;
                }
                linked = oper == link;
            }
            if (!linked && b != first) {
                return false;
            }
        }
    }
    return true;
}

// The bag indexes of `headers` (at `bagAt` of each record) start at 0, never fall and end at
// the closing record of `bags`; so do the generator and modulator indexes of `bags` in `gens` and
// `mods`; every generator `link` (instrument or sample) names a record of a table of `linked`
// records (its closing one not counted).
bool IndexesFit(const Table& headers, std::size_t bagAt, const Table& bags, const Table& mods,
                const Table& gens, std::uint16_t link, std::size_t linked) {
    const auto rising = [](const Table& table, std::size_t at, std::size_t limit) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < table.Count(); ++i) {
            const std::size_t index = Little16(table.Record(i) + at);
            if (index < last || index >= limit || (i == 0 && index != 0)) {
                return false;
            }
            last = index;
        }
        return last + 1 == limit;  // the closing record names the other's closing record
    };
    if (!rising(headers, bagAt, bags.Count()) || !rising(bags, 0, gens.Count()) ||
        !rising(bags, 2, mods.Count())) {
        return false;
    }
    for (std::size_t g = 0; g + 1 < gens.Count(); ++g) {
        const unsigned char* record = gens.Record(g);
        if (Little16(record) == link && Little16(record + 2) >= linked) {
            return false;
        }
    }
    return ZonesInOrder(headers, bagAt, bags, gens, link);
}

// A bank FluidSynth plays as its tables say: a SoundFont 2 bank whose every index stays
// in its table and whose every sample lies in its sample data.
bool CheckParts(const BankParts& parts) {
    const Tables& t = parts.tables;
    return parts.versionMajor == 2 && SamplesFit(t.shdr, parts.sampleBytes) &&
           IndexesFit(t.phdr, 24, t.pbag, t.pmod, t.pgen, kInstrument, t.inst.Count() - 1) &&
           IndexesFit(t.inst, 20, t.ibag, t.imod, t.igen, kSampleId, t.shdr.Count() - 1);
}

}  // namespace

SoundBankProblem ReadSoundBank(const std::string& path, SoundBankKeys& keys, std::string& reason) {
    BankFile file;
    const SoundBankProblem problem = file.Open(path, reason);
    return problem != SoundBankProblem::None ? problem : ReadSoundBank(file, keys);
}

SoundBankProblem ReadSoundBank(const BankFile& file, SoundBankKeys& keys) {
    BankParts parts;
    if (!file.IsOpen() || !ReadParts(file.Descriptor(), file.Size(), parts) || !CheckParts(parts)) {
        return SoundBankProblem::Broken;
    }
    const Tables& tables = parts.tables;
    keys = SoundBankKeys{};
    std::array<bool, 128> seen{};
    const std::size_t presets = tables.phdr.Count() - 1;
    const std::size_t instruments = tables.inst.Count() - 1;
    for (std::size_t p = 0; p < presets; ++p) {
        const unsigned char* header = tables.phdr.Record(p);
        const int program = Little16(header + 20);
        const int bank = Little16(header + 22);
        // The melodic programs, and the standard drum kit that the percussion channel plays.
        const bool drums = bank == 128 && program == 0;
        if ((bank != 0 || program > 127) && !drums) {
            continue;
        }
        KeySet& sounds = drums ? keys.percussion : keys.program[static_cast<std::size_t>(program)];
        if (!drums) {
            seen[static_cast<std::size_t>(program)] = true;
        }
        bool ok = true;
        const bool read = ForEachZone(
            tables.phdr, 24, p, tables.pbag, tables.pgen, kInstrument,
            [&](const Range& outer, int instrument) {
                if (static_cast<std::size_t>(instrument) >= instruments) {
                    ok = false;
                    return;
                }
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
