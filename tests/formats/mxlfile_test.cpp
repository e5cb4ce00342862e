// Compressed MusicXML through the one place that writes every output: the ZIP container read back
// entry by entry (its headers, data descriptor and central directory agreeing, the score the same
// bytes as the plain file), written with no temporary file, and a failure part-way that names the
// file and keeps the old one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "formats/outputfile.h"

namespace pictone {
namespace {

std::uint64_t Read(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

struct ZipEntry {
    std::string name;
    int method = 0;
    int flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::size_t extra = 0;  // the length of its central extra field
    std::string data;       // as stored in the container
};

// The entries of a container without a comment or Zip64 fields, each checked against its local
// header (and its data descriptor, where the sizes follow the data).
std::vector<ZipEntry> ReadZip(const std::string& zip) {
    std::vector<ZipEntry> entries;
    EXPECT_GE(zip.size(), 22u);
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(Read(zip, end, 4), 0x06054B50u);
    const std::uint64_t count = Read(zip, end + 10, 2);
    const std::uint64_t directorySize = Read(zip, end + 12, 4);
    std::size_t at = Read(zip, end + 16, 4);
    EXPECT_EQ(at + directorySize, end);
    for (std::uint64_t i = 0; i < count; ++i) {
        EXPECT_EQ(Read(zip, at, 4), 0x02014B50u);
        ZipEntry entry;
        entry.flags = static_cast<int>(Read(zip, at + 8, 2));
        entry.method = static_cast<int>(Read(zip, at + 10, 2));
        entry.crc = static_cast<std::uint32_t>(Read(zip, at + 16, 4));
        entry.compressed = Read(zip, at + 20, 4);
        entry.size = Read(zip, at + 24, 4);
        const std::size_t nameLength = Read(zip, at + 28, 2);
        entry.extra = Read(zip, at + 30, 2);
        entry.offset = Read(zip, at + 42, 4);
        entry.name = zip.substr(at + 46, nameLength);
        at += 46 + nameLength + entry.extra + Read(zip, at + 32, 2);

        const std::size_t local = entry.offset;
        EXPECT_EQ(Read(zip, local, 4), 0x04034B50u);
        EXPECT_EQ(Read(zip, local + 6, 2), static_cast<std::uint64_t>(entry.flags));
        EXPECT_EQ(Read(zip, local + 8, 2), static_cast<std::uint64_t>(entry.method));
        EXPECT_EQ(zip.substr(local + 30, Read(zip, local + 26, 2)), entry.name);
        const std::size_t data = local + 30 + Read(zip, local + 26, 2) + Read(zip, local + 28, 2);
        entry.data = zip.substr(data, entry.compressed);
        if ((entry.flags & 8) != 0) {
            const std::size_t descriptor = data + entry.compressed;
            EXPECT_EQ(Read(zip, descriptor, 4), 0x08074B50u);
            EXPECT_EQ(Read(zip, descriptor + 4, 4), entry.crc);
            EXPECT_EQ(Read(zip, descriptor + 8, 4), entry.compressed);
            EXPECT_EQ(Read(zip, descriptor + 12, 4), entry.size);
        } else {
            EXPECT_EQ(Read(zip, local + 14, 4), entry.crc);
            EXPECT_EQ(Read(zip, local + 18, 4), entry.compressed);
            EXPECT_EQ(Read(zip, local + 22, 4), entry.size);
        }
        entries.push_back(entry);
    }
    return entries;
}

// The entry's content, checked against its CRC and size.
std::string Content(const ZipEntry& entry) {
    std::string out;
    if (entry.method == 0) {
        out = entry.data;
    } else {
        z_stream stream{};
        EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
        stream.avail_in = static_cast<uInt>(entry.data.size());
        int result = Z_OK;
        std::vector<char> buffer(1 << 16);
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        }
        EXPECT_EQ(result, Z_STREAM_END) << entry.name;
        EXPECT_EQ(stream.avail_in, 0u) << entry.name;
        inflateEnd(&stream);
    }
    EXPECT_EQ(out.size(), entry.size) << entry.name;
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())),
              entry.crc)
        << entry.name;
    return out;
}

// Sets an environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class MxlFileTest : public test::EngineTest {
  protected:
    // A 16-colour picture of 40 rows whose score is several megabytes.
    void Picture(int width) {
        const int height = 40;
        std::vector<Colour> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(static_cast<Colour>(((x / 3 + y * 7 + x * y) % 16) * 0x0F0E0D));
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 75 - height;
        state.BitmapPath = "pic.bmp";
        ASSERT_TRUE(CountColours(engine));
    }
};

TEST_F(MxlFileTest, theContainerHoldsTheMediaTypeTheRootAndThePlainScoreWithNoTemporaryFile) {
    Picture(20000);
    state.OutputPath = dir.File("plain.musicxml");
    ASSERT_TRUE(WriteOutput(engine));
    const std::string plain = test::ReadFile(state.OutputPath);
    ASSERT_GT(plain.size(), 4u << 20);
    // No temporary folder is needed: the score is deflated straight into the file.
    const ScopedEnv tmpdir("TMPDIR", dir.File("no such folder").c_str());
    state.OutputPath = dir.File("out.mxl");
    ASSERT_TRUE(WriteOutput(engine));
    EXPECT_TRUE(output.shown.empty());
    const std::string zip = test::ReadFile(state.OutputPath);
    // The stored media type first, where a reader that sniffs the first bytes finds it.
    EXPECT_EQ(zip.substr(30, 8), "mimetype");
    EXPECT_EQ(zip.substr(38, 34), "application/vnd.recordare.musicxml");
    const std::vector<ZipEntry> entries = ReadZip(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[1].name, "META-INF/container.xml");
    EXPECT_EQ(entries[2].name, "score.musicxml");
    for (const ZipEntry& entry : entries) {
        EXPECT_EQ(entry.extra, 0u) << entry.name;  // no Zip64 fields
    }
    EXPECT_EQ(Content(entries[0]), "application/vnd.recordare.musicxml");
    EXPECT_NE(Content(entries[1]).find("<rootfile full-path=\"score.musicxml\""),
              std::string::npos);
    EXPECT_EQ(entries[2].method, 8);
    EXPECT_TRUE(Content(entries[2]) == plain);
    EXPECT_LT(entries[2].compressed * 10, entries[2].size);
}

TEST_F(MxlFileTest, onlyTheCompressedBytesAreWrittenAndAFailurePartWayNamesTheFile) {
    Picture(20000);
    // Writes under a file size limit of `limit` bytes.
    const auto writeWithin = [&](rlim_t limit) {
        struct sigaction ignore {};
        struct sigaction previousAction {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
        rlimit previousLimit{};
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit small = previousLimit;
        small.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = WriteOutput(engine);
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
        return written;
    };
    state.OutputPath = dir.File("plain.musicxml");
    ASSERT_TRUE(WriteOutput(engine));
    const std::uintmax_t plain = std::filesystem::file_size(state.OutputPath);
    std::filesystem::remove(state.OutputPath);
    state.OutputPath = dir.File("out.mxl");
    ASSERT_TRUE(WriteOutput(engine));
    const std::uintmax_t size = std::filesystem::file_size(state.OutputPath);
    ASSERT_LT(4 * size, plain);
    // The score's megabytes never reach a file, only the container's bytes.
    dir.Write("out.mxl", "the old file");
    ASSERT_TRUE(writeWithin(size + 4096)) << output.Texts().front();
    EXPECT_EQ(std::filesystem::file_size(state.OutputPath), size);
    dir.Write("out.mxl", "the old file");
    EXPECT_FALSE(writeWithin(size / 2));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Unable to write file \"" +
                                                       state.OutputPath + "\" (File too large)"});
    EXPECT_EQ(test::ReadFile(state.OutputPath), "the old file");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace pictone
