// Where the output goes, as a shell user sees it: a path naming one of the program's own
// descriptors is written through it (nothing before or after is lost, the file behind it keeps its
// inode); the picture is never its own output; names of formats pictone does not write are
// refused; failed writes say why; streams get whole files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli_fixture.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

class Outputs : public CliTest {
  protected:
    // Runs a shell command line in the test's directory; $P is the pictone binary.
    ProgramResult Shell(const std::string& command) {
        ProgramOptions options;
        options.workdir = dir.path().string();
        options.program = "/bin/sh";
        options.env = {{"P", PictoneBinary()}};
        return RunProgram({"-c", command}, options);
    }
};

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The samples of a sound file, read back through libsndfile; empty when it does not open.
std::vector<short> Samples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    samples.resize(static_cast<std::size_t>(sf_readf_short(file, samples.data(), info.frames)));
    sf_close(file);
    return samples;
}

TEST_F(Outputs, ownDescriptors_areWrittenThroughForEveryKindAndEveryShellForm) {
    WriteExample();
    // The kind comes from the name: a link named like the kind leads to standard output.
    // (Ogg files are left out: each holds a stream number of its own, so no two are equal.)
    for (const std::string kind : {"mus", "mid", "wav", "flac", "mp3", "aiff"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Run({"-o", "ref." + kind, "pic.bmp"}).status, 0);
        const std::string expected = ReadFile(dir.File("ref." + kind));
        ASSERT_FALSE(expected.empty());
        fs::create_symlink("/dev/stdout", dir.File("out." + kind));
        struct Form {
            std::string name;
            std::string before;  // what out.txt holds first
            std::string command;
            std::string after;  // what the command adds after the output
        };
        const std::string run = "\"$P\" -o out." + kind + " pic.bmp";
        for (const Form& form :
             {Form{"truncating", "old", run + " > out.txt", ""},
              Form{"appending", "log\n", run + " >> out.txt", ""},
              Form{"group", "", "(echo a; " + run + "; echo b) > out.txt", "b\n"},
              Form{"pipe", "", run + " | cat > out.txt", ""},
              Form{"fifo", "",
                   "mkfifo f." + kind + " && { cat f." + kind + " > out.txt & \"$P\" -o f." + kind +
                       " pic.bmp; s=$?; wait; rm f." + kind + "; exit $s; }",
                   ""}}) {
            SCOPED_TRACE(form.name);
            dir.Write("out.txt", form.before);
            const ino_t inode = InodeOf(dir.File("out.txt"));
            const ProgramResult result = Shell(form.command);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            const std::string prefix = form.name == "appending" ? form.before
                                       : form.name == "group"   ? "a\n"
                                                                : "";
            const std::string got = ReadFile(dir.File("out.txt"));
            EXPECT_EQ(got.size(), prefix.size() + expected.size() + form.after.size());
            EXPECT_TRUE(got == prefix + expected + form.after) << "the bytes differ";
            EXPECT_EQ(InodeOf(dir.File("out.txt")), inode);
        }
    }
    // The FLAC stream that went through a pipe decodes to the samples of the regular file.
    ASSERT_EQ(Shell("\"$P\" -o out.flac pic.bmp | cat > piped.flac").status, 0);
    EXPECT_EQ(Samples(dir.File("piped.flac")), Samples(dir.File("ref.wav")));
}

TEST_F(Outputs, procAndFdNames_areTheSameDescriptors) {
    WriteExample();
    for (const std::string name : {"/dev/fd/1", "/proc/self/fd/1", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        dir.Write("out.txt", "log\n");
        const ProgramResult result = Shell("\"$P\" -O 4 -o " + name + " pic.bmp >> out.txt");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(dir.File("out.txt")), "log\n" + kExampleScore);
    }
    // Standard error, with standard output left alone.
    const ProgramResult toError = Shell("\"$P\" -O 4 -o /dev/stderr pic.bmp 2>> out.txt");
    EXPECT_EQ(toError.status, 0);
    EXPECT_EQ(ReadFile(dir.File("out.txt")), "log\n" + kExampleScore + kExampleScore);
}

TEST_F(Outputs, thePictureItself_isRefusedThroughEveryNameAndKeptAsItWas) {
    const std::string picture = ReadFile(WriteExample("h.bmp"));
    fs::create_symlink("h.bmp", dir.File("link.mus"));
    fs::create_hard_link(dir.File("h.bmp"), dir.File("hard.mid"));
    for (const std::string output : {"h.bmp", "./h.bmp", "link.mus", "hard.mid"}) {
        SCOPED_TRACE(output);
        const ProgramResult result = Run({"-o", output, "h.bmp"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: The output file \"" + output +
                                  "\" is the picture itself; choose another name for the "
                                  "output.\n");
        EXPECT_EQ(ReadFile(dir.File("h.bmp")), picture);
    }
    // Appending to the picture through standard output is refused as well.
    const ProgramResult appended = Shell("\"$P\" -o /dev/stdout h.bmp >> h.bmp");
    EXPECT_EQ(appended.status, 1);
    EXPECT_EQ(ReadFile(dir.File("h.bmp")), picture);
    EXPECT_TRUE(fs::is_symlink(dir.File("link.mus")));
}

TEST_F(Outputs, namesOfFormatsNotWritten_areRefusedAndNothingIsWritten) {
    WriteExample();
    dir.Write("old.png", "old picture");
    for (const std::string name : {"x.png", "X.BMP", "x.gif", "x.jpg", "x.aac", "x.m4a", "x.mp4",
                                   "x.pdf", "x.mkv", "old.png"}) {
        SCOPED_TRACE(name);
        const ProgramResult result = Run({"-o", name, "pic.bmp"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: pictone does not write files like \"" + name +
                                  "\". It writes Muse data files (.mus or any other name), MIDI "
                                  "files (.mid, .midi), audio files (.wav, .flac, .ogg, .opus, "
                                  ".mp3, .aiff, .aif) and MusicXML files (.musicxml, .xml, .mxl)."
                                  "\n");
    }
    EXPECT_EQ(ReadFile(dir.File("old.png")), "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    // Any other name is the score, as always.
    for (const std::string name : {"x.txt", "x", "x.mus.bak", "x.png.mus"}) {
        EXPECT_EQ(Run({"-O", "4", "-o", name, "pic.bmp"}).status, 0) << name;
        EXPECT_EQ(ReadFile(dir.File(name)), kExampleScore) << name;
    }
}

TEST_F(Outputs, failedWrites_nameTheSystemsReason) {
    // Wide enough that every kind's file passes a one-block size limit.
    std::vector<Colour> pixels;
    for (int i = 0; i < 3 * 400; ++i) {
        pixels.push_back(static_cast<Colour>((i * 7 % 16) * 0x0F0F0F));
    }
    dir.Write("wide.bmp", MakeBmp24(400, 3, pixels));
    fs::create_symlink("/dev/full", dir.File("full.mid"));
    fs::create_symlink("/dev/full", dir.File("full.ogg"));
    for (const std::string kind : {"mus", "mid", "wav", "flac", "mp3", "aiff"}) {
        SCOPED_TRACE(kind);
        dir.Write("x." + kind, "old");
        const ProgramResult result =
            Shell("trap '' XFSZ; ulimit -f 1; exec \"$P\" -o x." + kind + " wide.bmp");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: Unable to write file \"x." + kind + "\" (File too large)\n");
        EXPECT_EQ(ReadFile(dir.File("x." + kind)), "old");
    }
    for (const std::string name : {"/dev/full", "full.mid", "full.ogg"}) {
        SCOPED_TRACE(name);
        const ProgramResult result = Run({"-o", name, "wide.bmp"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: Unable to write file \"" + name + "\" (No space left on device)\n");
    }
}

TEST_F(Outputs, readOnlyMountsAndUnprivilegedUsers_getTheSystemsReason) {
    WriteExample();
    // A read-only bind mount in a mount namespace of the run's own.
    fs::create_directory(dir.File("d"));
    dir.Write("d/out.mid", "old");
    for (const std::string name : {"d/out.mid", "d/new.mid"}) {
        SCOPED_TRACE(name);
        const ProgramResult result = Shell(
            "unshare -m true 2>/dev/null || exit 77; unshare -m sh -c 'mount --make-rprivate / "
            "&& mount --bind d d && mount -o remount,bind,ro d || exit 77; exec \"$P\" -o " +
            name + " pic.bmp'");
        if (result.status == 77) {
            GTEST_SKIP() << "no mount namespace here";
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: Unable to create file \"" + name + "\" (Read-only file system)\n");
    }
    EXPECT_EQ(ReadFile(dir.File("d/out.mid")), "old");

    // Root writes whatever the modes say; the user "nobody" does not.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    for (const std::string folder : {"locked", "open"}) {
        fs::create_directory(dir.File(folder));
        dir.Write(folder + "/ro.mid", "old");
        fs::permissions(dir.File(folder + "/ro.mid"),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.File("open"), fs::perms::all);
    for (const std::string name : {"locked/ro.mid", "locked/new.mid", "open/ro.mid"}) {
        SCOPED_TRACE(name);
        const ProgramResult result = Shell(
            "setpriv --reuid=65534 --regid=65534 --clear-groups "
            "\"$P\" -o " +
            name + " pic.bmp");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: Unable to create file \"" + name + "\" (Permission denied)\n");
    }
    EXPECT_EQ(ReadFile(dir.File("locked/ro.mid")), "old");
    EXPECT_EQ(ReadFile(dir.File("open/ro.mid")), "old");
}

}  // namespace
}  // namespace pictone::test
