// MIDI files written in place of the score when the output's name ends in .mid or .midi, read back
// by a reader this project did not write (mido) and checked pixel by pixel against the picture.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "cli_fixture.h"

namespace pictone {
namespace {

// What the reader saw.
struct NoteEvent {
    int track = 0;
    long long tick = 0;
    int channel = 0;
    int key = 0;
    int velocity = 0;
};

struct MidiDump {
    int format = -1;
    int division = 0;
    int tracks = 0;
    std::vector<std::string> names;                              // per track
    std::vector<long long> ends;                                 // per track
    std::vector<std::tuple<int, long long, int, int>> programs;  // track, tick, channel, program
    std::vector<std::tuple<int, int, int, int>> controls;  // track, channel, controller, value
    std::vector<std::pair<long long, long long>> tempos;   // tick, µs a quarter
    std::vector<std::tuple<long long, int, int>> timeSignatures;  // tick, numerator, denominator
    std::vector<NoteEvent> notes;                                 // in file order
    std::vector<std::string> others;
};

MidiDump ReadMidi(const std::string& path) {
    test::ProgramOptions options;
    options.program = "/usr/bin/python3";
    const auto result = test::RunProgram({PICTONE_MIDI_DUMP, path}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    MidiDump dump;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "file") {
            in >> dump.format >> dump.division >> dump.tracks;
            dump.names.resize(static_cast<std::size_t>(dump.tracks));
            dump.ends.resize(static_cast<std::size_t>(dump.tracks), -1);
            continue;
        }
        int track = 0;
        in >> track;
        const auto t = static_cast<std::size_t>(track);
        if (kind == "name") {
            std::getline(in >> std::ws, dump.names[t]);
        } else if (kind == "tempo") {
            long long tick = 0, us = 0;
            in >> tick >> us;
            dump.tempos.emplace_back(tick, us);
        } else if (kind == "timesig") {
            long long tick = 0;
            int numerator = 0, denominator = 0;
            in >> tick >> numerator >> denominator;
            dump.timeSignatures.emplace_back(tick, numerator, denominator);
        } else if (kind == "program") {
            long long tick = 0;
            int channel = 0, program = 0;
            in >> tick >> channel >> program;
            dump.programs.emplace_back(track, tick, channel, program);
        } else if (kind == "control") {
            long long tick = 0;
            int channel = 0, controller = 0, value = 0;
            in >> tick >> channel >> controller >> value;
            EXPECT_EQ(tick, 0);
            dump.controls.emplace_back(track, channel, controller, value);
        } else if (kind == "note") {
            NoteEvent note;
            note.track = track;
            in >> note.tick >> note.channel >> note.key >> note.velocity;
            dump.notes.push_back(note);
        } else if (kind == "end") {
            in >> dump.ends[t];
        } else {
            dump.others.push_back(line);
        }
    }
    return dump;
}

// A picture: colours column-major is not needed; rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // row by row, top row first
    Colour At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Random runs of `colours` distinct colours.
Picture RandomPicture(int width, int height, int colours, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Colour> palette;
    for (int i = 0; i < colours; ++i) {
        // Distinct by their low four bits.
        palette.push_back((static_cast<Colour>(random() & 0xFFFFFF) & ~Colour{0xF}) |
                          static_cast<Colour>(i));
    }
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const Colour c = palette[random() % palette.size()];
            const int run = 1 + static_cast<int>(random() % 4);
            for (int r = 0; r < run && x < width; ++r, ++x) {
                picture.pixels.push_back(c);
            }
        }
    }
    // Every colour appears at least once.
    for (int i = 0; i < colours && i < width * height; ++i) {
        picture.pixels[static_cast<std::size_t>(i)] = palette[static_cast<std::size_t>(i)];
    }
    return picture;
}

int ExpectedKey(int step) {
    static const int kDegree[7] = {0, 2, 4, 5, 7, 9, 11};
    return 12 * (step / 7) + kDegree[step % 7];
}

struct Case {
    std::string label;
    Picture picture;
    std::string length;  // as given to -l
    int tempo;
    int offset;
    bool transparent;  // -T: the top-left pixel's colour stays silent
};

// The colours of the score's tracks, in order, from its colour line.
std::vector<Colour> ScoreTracks(const std::string& score) {
    std::vector<Colour> colours;
    const std::string header = score.substr(0, score.find("*MARK"));
    const std::regex item(R"([A-OZ]\(([0-9A-F]{6})\))");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), item);
         it != std::sregex_iterator(); ++it) {
        const auto rgb = static_cast<Colour>(std::stoul((*it)[1].str(), nullptr, 16));
        colours.push_back((rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    return colours;
}

class Midi : public test::CliTest {
  protected:
    // Converts the case to a score and to a MIDI file and checks the MIDI file's every event.
    void Check(const Case& c) {
        SCOPED_TRACE(c.label);
        const Picture& picture = c.picture;
        dir.Write("pic.bmp", test::MakeBmp24(picture.width, picture.height, picture.pixels));
        std::vector<std::string> args = {
            "-l", c.length, "-p", std::to_string(c.tempo), "-O", std::to_string(c.offset)};
        args.push_back(c.transparent ? "-T" : "-t");
        auto run = [&](const std::string& output) {
            std::vector<std::string> all = args;
            all.insert(all.end(), {"-o", output, "pic.bmp"});
            const auto result = Run(all);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
        };
        run("pic.mus");
        run("pic.mid");
        const std::vector<Colour> tracks = ScoreTracks(test::ReadFile(dir.File("pic.mus")));
        const MidiDump midi = ReadMidi(dir.File("pic.mid"));

        ASSERT_EQ(midi.format, 1);
        ASSERT_EQ(midi.tracks, static_cast<int>(tracks.size()) + 1);
        EXPECT_TRUE(midi.others.empty()) << midi.others.front();
        EXPECT_EQ(midi.names[0], "pic.bmp");
        ASSERT_EQ(midi.tempos.size(), 1U);
        EXPECT_EQ(midi.tempos[0].first, 0);
        EXPECT_LE(midi.tempos[0].second, 0xFFFFFF);
        ASSERT_EQ(midi.timeSignatures.size(), 1U);
        EXPECT_EQ(midi.timeSignatures[0], std::make_tuple(0LL, 4, 4));

        // A column lasts 1/N of a whole note, each dot adding half the part before it.
        const int n = std::stoi(c.length);
        const auto dots = static_cast<int>(c.length.size() - std::to_string(n).size());
        const double wholeNotes = (2.0 - std::pow(0.5, dots)) / n;
        const double columnMicros = wholeNotes * 4 * 60e6 / c.tempo;
        const double microsPerTick = static_cast<double>(midi.tempos[0].second) / midi.division;
        const auto columnTicks = std::llround(columnMicros / microsPerTick);
        // Exact but for the tempo field's rounding to whole microseconds.
        EXPECT_NEAR(static_cast<double>(columnTicks) * microsPerTick, columnMicros,
                    columnMicros * 1e-5);
        if (c.tempo > 3) {
            EXPECT_EQ(midi.tempos[0].second, std::llround(60e6 / c.tempo));
        }
        const long long end = columnTicks * picture.width;
        for (int t = 0; t < midi.tracks; ++t) {
            EXPECT_EQ(midi.ends[static_cast<std::size_t>(t)], end) << "track " << t;
        }

        // Channels: one a track in order, never 10 (index 9); a 16th track shares the last one.
        std::vector<int> channels;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            channels.push_back(std::min(static_cast<int>(i) + (i >= 9 ? 1 : 0), 15));
            const std::string letter(1, "ABCDEFGHIJKLMNOZ"[i]);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", tracks[i] & 0xFF,
                          (tracks[i] >> 8) & 0xFF, (tracks[i] >> 16) & 0xFF);
            EXPECT_EQ(midi.names[i + 1], letter + "(" + hex + ")");
        }
        std::set<std::tuple<int, int, int>> programs;
        for (const auto& [track, tick, channel, program] : midi.programs) {
            EXPECT_EQ(tick, 0);
            programs.emplace(track, channel, program);
        }
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_TRUE(programs.count({static_cast<int>(i) + 1, channels[i], 0})) << i;
        }

        // The notes each track should play: key and column of every pixel of its colour.
        const int steps = 74 - c.offset;
        auto pixelNotes = [&](std::size_t i) {
            std::set<std::pair<int, int>> notes;  // column, key
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    if (picture.At(x, y) == tracks[i]) {
                        notes.emplace(x, ExpectedKey(steps - y));
                    }
                }
            }
            return notes;
        };
        const bool shared = tracks.size() == 16;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (shared && i >= 14) {
                continue;
            }
            // Exactly a strike at the column's start and a release at its end for each pixel,
            // releases before strikes at the same tick.
            std::multiset<std::tuple<long long, int, int>> expected, actual;
            for (const auto& [x, key] : pixelNotes(i)) {
                expected.emplace(x * columnTicks, key, 100);
                expected.emplace((x + 1) * columnTicks, key, 0);
            }
            long long strikeTick = -1;
            for (const NoteEvent& e : midi.notes) {
                if (e.track != static_cast<int>(i) + 1) {
                    continue;
                }
                EXPECT_EQ(e.channel, channels[i]);
                actual.emplace(e.tick, e.key, e.velocity);
                if (e.velocity > 0) {
                    strikeTick = e.tick;
                } else {
                    EXPECT_NE(e.tick, strikeTick) << "release after a strike at tick " << e.tick;
                }
            }
            EXPECT_TRUE(actual == expected) << "track " << i << ": " << actual.size() << " events, "
                                            << expected.size() << " expected";
        }
        if (shared) {
            CheckSharedChannel(midi, columnTicks, picture.width, pixelNotes(14), pixelNotes(15));
        }
    }

    // Tracks 15 and 16 share a channel: at any tick, a key's events come from one of them only,
    // so no merge order of the tracks ends a note early, and the channel sounds every pixel of
    // both, struck at its column's start.
    static void CheckSharedChannel(const MidiDump& midi, long long columnTicks, int width,
                                   const std::set<std::pair<int, int>>& first,
                                   const std::set<std::pair<int, int>>& second) {
        std::map<std::pair<long long, int>, std::set<int>> writers;  // (tick, key) → tracks
        std::map<long long, std::vector<NoteEvent>> byTick;
        for (const NoteEvent& e : midi.notes) {
            if (e.track == 15 || e.track == 16) {
                EXPECT_EQ(e.channel, 15);
                writers[{e.tick, e.key}].insert(e.track);
                byTick[e.tick].push_back(e);
            }
        }
        for (const auto& [at, tracks] : writers) {
            EXPECT_EQ(tracks.size(), 1U) << "tick " << at.first << " key " << at.second;
        }
        std::set<std::pair<int, int>> wanted = first;
        wanted.insert(second.begin(), second.end());
        std::set<std::pair<int, int>> struck, sounding;
        std::set<int> on;
        for (int x = 0; x <= width; ++x) {
            for (const NoteEvent& e : byTick[x * columnTicks]) {
                if (e.velocity > 0) {
                    on.insert(e.key);
                    struck.emplace(x, e.key);
                } else {
                    on.erase(e.key);
                }
            }
            for (const int key : on) {
                sounding.emplace(x, key);
            }
        }
        for (const auto& [tick, events] : byTick) {
            EXPECT_EQ(tick % columnTicks, 0) << tick;
        }
        EXPECT_TRUE(struck == wanted);
        EXPECT_TRUE(sounding == wanted);
        EXPECT_TRUE(std::all_of(first.begin(), first.end(),
                                [&](const auto& note) { return struck.count(note) > 0; }));
    }
};

TEST_F(Midi, everyPixelIsANoteAtItsColumnKeyAndChannel) {
    Picture silence{150000, 1, std::vector<Colour>(150000, test::kWhite)};
    // The top-left pixel (white) stays silent: red sounds in the second and the last column only.
    silence.pixels[1] = silence.pixels.back() = test::kRed;
    const std::vector<Case> cases = {
        {"five colours", RandomPicture(40, 9, 5, 1), "32", 125, 0, false},
        {"transparent colour", RandomPicture(30, 7, 4, 2), "16", 100, 3, true},
        {"dotted", RandomPicture(20, 5, 3, 3), "8.", 90, 10, false},
        {"two dots", RandomPicture(20, 5, 3, 4), "12..", 77, 0, false},
        {"tempo 1", RandomPicture(12, 3, 2, 5), "4", 1, 0, false},
        {"tempo 2", RandomPicture(12, 3, 2, 6), "3.", 2, 0, false},
        {"tempo 3", RandomPicture(12, 3, 2, 7), "7", 3, 0, false},
        {"sixteen colours share a channel", RandomPicture(60, 12, 16, 8), "32", 125, 20, false},
        {"75 rows reach keys 0 and 127", RandomPicture(8, 75, 6, 9), "32", 125, 0, false},
        {"silence longer than a delta time holds", silence, "1", 125, 74, true},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

TEST_F(Midi, theNameChoosesTheKindWhateverItsCase) {
    WriteExample();
    ASSERT_EQ(Run({"-O", "4", "-o", "a.mid", "pic.bmp"}).status, 0);
    const std::string midi = test::ReadFile(dir.File("a.mid"));
    ASSERT_EQ(midi.substr(0, 4), "MThd");
    for (const std::string name : {"b.MID", "c.midi", "d.MiDi"}) {
        EXPECT_EQ(Run({"-O", "4", "-o", name, "pic.bmp"}).status, 0) << name;
        EXPECT_EQ(test::ReadFile(dir.File(name)), midi) << name;
    }
    // Everything else is the score, byte for byte.
    for (const std::string name : {"e.mus", "f", "g.mid.txt", "h.smf", "i.mi"}) {
        EXPECT_EQ(Run({"-O", "4", "-o", name, "pic.bmp"}).status, 0) << name;
        EXPECT_EQ(test::ReadFile(dir.File(name)), test::kExampleScore) << name;
    }
    // A pipe cannot be rewritten in place: the same bytes all the same.
    const auto piped = Run({"-O", "4", "-o", "/dev/stdout", "-l", "32", "pic.bmp"});
    EXPECT_EQ(piped.out, test::kExampleScore);
}

TEST_F(Midi, aPipeGetsTheSameBytesAsAFile) {
    const Picture picture = RandomPicture(3000, 20, 16, 11);
    dir.Write("pic.bmp", test::MakeBmp24(picture.width, picture.height, picture.pixels));
    ASSERT_EQ(Run({"-o", "pic.mid", "pic.bmp"}).status, 0);
    // /dev/stdout names a device whatever it is connected to; its name ends in neither .mid
    // nor .midi, so reach it through a link that does.
    std::filesystem::create_symlink("/dev/stdout", dir.File("out.mid"));
    const auto piped = Run({"-o", "out.mid", "pic.bmp"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, test::ReadFile(dir.File("pic.mid")));
}

TEST_F(Midi, lengthsThatCannotBePlayedAreRefusedAndNothingIsWritten) {
    WriteExample();
    dir.Write("old.mid", "old content");
    const std::string error =
        "Error: The note length \"%s\" cannot be played: give a whole number from 1 to 999, "
        "optionally followed by up to 7 dots (such as 16 or 8.).\n";
    for (const std::string length :
         {"", "abc", "0", "%12", "$10", "1000", "8x", " 8", "8 ", "-8", "+8", ".8", "8........"}) {
        const auto result = Run({"-l", length, "-o", "old.mid", "pic.bmp"});
        EXPECT_EQ(result.status, 1) << length;
        std::string expected = error;
        expected.replace(expected.find("%s"), 2, length);
        EXPECT_EQ(result.err, expected);
        EXPECT_EQ(test::ReadFile(dir.File("old.mid")), "old content");
        EXPECT_EQ(Run({"-l", length, "-o", "new.midi", "pic.bmp"}).status, 1);
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"old.mid", "pic.bmp"}));
    // The score takes any length text, as before.
    EXPECT_EQ(Run({"-l", "abc", "-o", "x.mus", "pic.bmp"}).status, 0);
    // Seven dots are the most.
    EXPECT_EQ(Run({"-l", "999.......", "-o", "x.mid", "pic.bmp"}).status, 0);
}

TEST_F(Midi, theRefusalIsTranslated) {
    WriteExample();
    test::ProgramOptions options;
    options.workdir = dir.path().string();
    for (const auto& [language, start] : std::vector<std::pair<std::string, std::string>>{
             {"de_DE.UTF-8", "Error: Die Notenlänge"}, {"ja_JP.UTF-8", "Error: 音符の長さ"}}) {
        options.env = {{"LANG", language}};
        const auto result = test::RunProgram({"-l", "x", "-o", "x.mid", "pic.bmp"}, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind(start, 0), 0U) << result.err;
    }
}

TEST_F(Midi, aFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
    WriteExample();
    auto result = Run({"-o", "missing/x.mid", "pic.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing/x.mid"), std::string::npos) << result.err;
    // A full device: the write fails however the file is made.
    std::filesystem::create_symlink("/dev/full", dir.File("full.mid"));
    result = Run({"-o", "full.mid", "pic.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("full.mid"), std::string::npos) << result.err;
}

// The notes of a dump as (track, tick, key, velocity), sorted: what sounds when.
std::vector<std::tuple<int, long long, int, int>> Notes(const MidiDump& dump) {
    std::vector<std::tuple<int, long long, int, int>> notes;
    for (const NoteEvent& note : dump.notes) {
        notes.emplace_back(note.track, note.tick, note.key, note.velocity);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST_F(Midi, instrumentVolumeMuteAndHeldRuns_readBack) {
    // The worked example at offset 4: red is track A, top row key 120 in all four columns and
    // bottom row key 119 in the last two; black is track B.
    WriteExample();
    ASSERT_EQ(Run({"-O", "4", "-H", "-i", "A:flute:v90,B:mute", "-o", "a.mid", "pic.bmp"}).status,
              0);
    const MidiDump held = ReadMidi(dir.File("a.mid"));
    EXPECT_EQ(held.programs,
              (std::vector<std::tuple<int, long long, int, int>>{{1, 0, 0, 73}, {2, 0, 1, 0}}));
    EXPECT_EQ(held.controls, (std::vector<std::tuple<int, int, int, int>>{{1, 0, 7, 90}}));
    EXPECT_EQ(Notes(held),
              (std::vector<std::tuple<int, long long, int, int>>{
                  {1, 0, 120, 100}, {1, 120, 119, 100}, {1, 240, 119, 0}, {1, 240, 120, 0}}));
    EXPECT_EQ(held.names[2], "B(000000)");
    EXPECT_EQ(held.ends[2], 240);

    // Hold for B alone, by its letter: A strikes every column again.
    ASSERT_EQ(Run({"-O", "4", "-i", "b:hold:33", "-o", "b.mid", "pic.bmp"}).status, 0);
    const MidiDump mixed = ReadMidi(dir.File("b.mid"));
    EXPECT_EQ(mixed.programs,
              (std::vector<std::tuple<int, long long, int, int>>{{1, 0, 0, 0}, {2, 0, 1, 32}}));
    EXPECT_TRUE(mixed.controls.empty());
    int strikesOfA = 0;
    std::vector<std::tuple<int, long long, int, int>> notesOfB;
    for (const auto& note : Notes(mixed)) {
        strikesOfA += std::get<0>(note) == 1 && std::get<3>(note) > 0 ? 1 : 0;
        if (std::get<0>(note) == 2) {
            notesOfB.push_back(note);
        }
    }
    EXPECT_EQ(strikesOfA, 6);
    EXPECT_EQ(notesOfB, (std::vector<std::tuple<int, long long, int, int>>{{2, 0, 119, 100},
                                                                           {2, 120, 119, 0}}));
}

TEST_F(Midi, heldNotesOnTheSharedChannel_soundEveryPixelOfBothTracks) {
    const Picture picture = RandomPicture(300, 6, 16, 14);
    dir.Write("pic.bmp", test::MakeBmp24(picture.width, picture.height, picture.pixels));
    for (const std::string voices : {"*:hold", "O:hold", "Z:hold:v20"}) {
        SCOPED_TRACE(voices);
        ASSERT_EQ(Run({"-t", "-O", "20", "-i", voices, "-o", "pic.mus", "pic.bmp"}).status, 0);
        ASSERT_EQ(Run({"-t", "-O", "20", "-i", voices, "-o", "pic.mid", "pic.bmp"}).status, 0);
        const std::vector<Colour> tracks = ScoreTracks(test::ReadFile(dir.File("pic.mus")));
        ASSERT_EQ(tracks.size(), 16u);
        const MidiDump midi = ReadMidi(dir.File("pic.mid"));
        const long long columnTicks = midi.ends[0] / picture.width;
        // What channel 16 should sound in each column: the keys of tracks O and Z.
        std::vector<std::set<int>> wanted(static_cast<std::size_t>(picture.width));
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.At(x, y) == tracks[14] || picture.At(x, y) == tracks[15]) {
                    wanted[static_cast<std::size_t>(x)].insert(ExpectedKey(74 - 20 - y));
                }
            }
        }
        // A key's events at one tick come from one track, so any merge plays the same; within
        // a tick releases come before strikes.
        std::map<std::pair<long long, int>, std::set<int>> writers;
        std::map<long long, std::vector<NoteEvent>> byTick;
        for (const NoteEvent& e : midi.notes) {
            if (e.channel == 15) {
                writers[{e.tick, e.key}].insert(e.track);
                byTick[e.tick].push_back(e);
            }
        }
        for (const auto& [at, who] : writers) {
            EXPECT_EQ(who.size(), 1U) << "tick " << at.first << " key " << at.second;
        }
        std::set<int> on;
        int strikes = 0;
        for (int x = 0; x < picture.width; ++x) {
            for (const NoteEvent& e : byTick[x * columnTicks]) {
                if (e.velocity == 0) {
                    EXPECT_EQ(on.erase(e.key), 1U) << "a release of a key not sounding";
                }
            }
            for (const NoteEvent& e : byTick[x * columnTicks]) {
                if (e.velocity > 0) {
                    EXPECT_TRUE(on.insert(e.key).second) << "a strike of a sounding key";
                    ++strikes;
                }
            }
            ASSERT_EQ(on, wanted[static_cast<std::size_t>(x)]) << "column " << x;
        }
        int pixels = 0;
        for (const auto& keys : wanted) {
            pixels += static_cast<int>(keys.size());
        }
        EXPECT_LT(strikes, pixels) << "held runs are struck once";
        if (voices == "Z:hold:v20") {
            // The channel plays O's volume, which is not chosen.
            EXPECT_TRUE(midi.controls.empty());
        }
    }
}

// Two drum tracks share channel 10, their rows from the bottom up on the kit list; the 14
// melodic tracks keep the other channels in order, one each.
TEST_F(Midi, drumTracksPlayTheKitOnChannel10_andMelodicTracksTheOtherChannelsInOrder) {
    const Picture picture = RandomPicture(120, 8, 16, 31);
    dir.Write("pic.bmp", test::MakeBmp24(picture.width, picture.height, picture.pixels));
    const std::string voices = "C:drums,F:drums:hold";
    ASSERT_EQ(Run({"-t", "-i", voices, "-o", "pic.mus", "pic.bmp"}).status, 0);
    const auto made = Run({"-t", "-i", voices, "-o", "pic.mid", "pic.bmp"});
    ASSERT_EQ(made.status, 0);
    EXPECT_EQ(made.err, "");
    const std::vector<Colour> tracks = ScoreTracks(test::ReadFile(dir.File("pic.mus")));
    ASSERT_EQ(tracks.size(), 16u);
    const MidiDump midi = ReadMidi(dir.File("pic.mid"));
    const long long columnTicks = midi.ends[0] / picture.width;
    // The kit from the bottom row up: bass drum, snare, closed and open hi-hat, low tom, mid
    // tom, high tom, crash.
    const std::vector<int> kit = {36, 38, 42, 46, 45, 47, 50, 49};
    std::vector<int> channels;
    for (int t = 0, melodic = 0; t < 16; ++t) {
        const bool drum = t == 2 || t == 5;
        channels.push_back(drum ? 9 : melodic < 9 ? melodic : melodic + 1);
        melodic += drum ? 0 : 1;
    }
    for (const auto& [track, tick, channel, program] : midi.programs) {
        EXPECT_EQ(channel, channels[static_cast<std::size_t>(track - 1)]) << track;
        EXPECT_EQ(program, 0);
    }
    EXPECT_EQ(midi.programs.size(), 16u);
    std::vector<std::set<int>> drumKeys(static_cast<std::size_t>(picture.width));
    std::map<int, std::multiset<std::tuple<long long, int, int>>> expected;  // melodic, by track
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto t =
                std::find(tracks.begin(), tracks.end(), picture.At(x, y)) - tracks.begin();
            if (t == 2 || t == 5) {
                drumKeys[static_cast<std::size_t>(x)].insert(
                    kit[static_cast<std::size_t>(picture.height - 1 - y)]);
            } else {
                expected[static_cast<int>(t) + 1].emplace(x * columnTicks, ExpectedKey(74 - y),
                                                          100);
                expected[static_cast<int>(t) + 1].emplace((x + 1) * columnTicks,
                                                          ExpectedKey(74 - y), 0);
            }
        }
    }
    std::map<int, std::multiset<std::tuple<long long, int, int>>> actual;
    std::map<std::pair<long long, int>, std::set<int>> writers;
    std::map<long long, std::vector<NoteEvent>> drumEvents;
    for (const NoteEvent& e : midi.notes) {
        EXPECT_EQ(e.channel, channels[static_cast<std::size_t>(e.track - 1)]);
        if (e.channel == 9) {
            writers[{e.tick, e.key}].insert(e.track);
            drumEvents[e.tick].push_back(e);
        } else {
            actual[e.track].emplace(e.tick, e.key, e.velocity);
        }
    }
    EXPECT_TRUE(actual == expected);
    for (const auto& [at, who] : writers) {
        EXPECT_EQ(who.size(), 1U) << "tick " << at.first << " key " << at.second;
    }
    std::set<int> on;
    for (int x = 0; x < picture.width; ++x) {
        for (const NoteEvent& e : drumEvents[x * columnTicks]) {
            if (e.velocity == 0) {
                EXPECT_EQ(on.erase(e.key), 1U) << "a release of a key not sounding";
            }
        }
        for (const NoteEvent& e : drumEvents[x * columnTicks]) {
            if (e.velocity > 0) {
                EXPECT_TRUE(on.insert(e.key).second) << "a strike of a sounding key";
            }
        }
        ASSERT_EQ(on, drumKeys[static_cast<std::size_t>(x)]) << "column " << x;
    }
}

// The kit has 47 keys: a drum track's rows above the 47th from the bottom are silent, and a
// warning says which.
TEST_F(Midi, drumRowsAboveTheKitAreSilent_withAWarning) {
    std::vector<Colour> pixels(50 * 2, test::kWhite);
    for (int y = 0; y < 50; ++y) {
        pixels[static_cast<std::size_t>(y) * 2] = test::kRed;
    }
    dir.Write("tall.bmp", test::MakeBmp24(2, 50, pixels));
    const auto made =
        Run({"-V", "-T", "-c", "FFFFFF", "-i", "A:drums", "-o", "tall.mid", "tall.bmp"});
    ASSERT_EQ(made.status, 0);
    EXPECT_EQ(made.err,
              "Warning: Drum tracks play the bottom 47 rows only: rows 1-3 (counted from 1 at the "
              "top) have no drum and stay silent.\n");
    std::set<int> keys;
    for (const NoteEvent& e : ReadMidi(dir.File("tall.mid")).notes) {
        EXPECT_EQ(e.channel, 9);
        keys.insert(e.key);
    }
    EXPECT_EQ(keys.size(), 47u);
    EXPECT_EQ(*keys.begin(), 35);
    EXPECT_EQ(*keys.rbegin(), 81);
    // Without drums nothing is said.
    EXPECT_EQ(Run({"-V", "-T", "-c", "FFFFFF", "-o", "plain.mid", "tall.bmp"}).err, "");
}

// Without drums every MIDI file is what it was before there were drums: files made then, with 16
// tracks (two sharing a channel), instruments, volumes, mute and hold, byte for byte.
TEST_F(Midi, withoutDrums_theFilesAreTheSameAsBefore) {
    const std::string examples = PICTONE_EXAMPLES;
    const std::string before = PICTONE_NO_DRUMS;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-o", "a.mid", examples + "/rainbow17.bmp"}, "rainbow17.mid"},
        {{"-H", "-i", "A:flute:v90,C:mute,O:hold,Z:v20", "-o", "a.mid",
          examples + "/rainbow17.bmp"},
         "rainbow17-voices.mid"},
    };
    for (const auto& [args, golden] : cases) {
        ASSERT_EQ(Run(args).status, 0) << golden;
        EXPECT_EQ(test::ReadFile(dir.File(args[args.size() - 2])),
                  test::ReadFile(before + "/" + golden))
            << golden;
    }
}

TEST_F(Midi, aScaleChoosesTheKeys_andRowsPastKey127AreRefusedNamingAnOffsetThatFits) {
    WriteExample();
    // D dorian at offset 4: step 70 (the top row) is the tonic five octaves above D4 (62), key
    // 122; step 69 is the seventh below it, C, key 120.
    ASSERT_EQ(Run({"-O", "4", "-k", "D-dorian", "-o", "d.mid", "pic.bmp"}).status, 0);
    std::set<std::pair<int, int>> keys;  // track, key
    for (const NoteEvent& note : ReadMidi(dir.File("d.mid")).notes) {
        keys.emplace(note.track, note.key);
    }
    EXPECT_EQ(keys, (std::set<std::pair<int, int>>{{1, 122}, {1, 120}, {2, 120}}));

    // At offset 0 the top row, step 74, would be key 129: refused for MIDI and audio alike.
    const std::string refusal =
        "Error: In the scale D-dorian some rows of the picture fall outside the MIDI keys 0 to "
        "127: a top offset of 1 fits.\n";
    for (const std::string name : {"e.mid", "e.wav"}) {
        const auto refused = Run({"-k", "D-dorian", "-o", name, "pic.bmp"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, refusal);
        EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
    }
    // The offset it names fits, and its top row is key 127.
    ASSERT_EQ(Run({"-O", "1", "-k", "D-dorian", "-o", "f.mid", "pic.bmp"}).status, 0);
    int top = 0;
    for (const NoteEvent& note : ReadMidi(dir.File("f.mid")).notes) {
        top = std::max(top, note.key);
    }
    EXPECT_EQ(top, 127);
    // A pentatonic scale spans too many octaves for 75 rows at any offset.
    const Picture tall = RandomPicture(4, 75, 2, 12);
    dir.Write("tall.bmp", test::MakeBmp24(tall.width, tall.height, tall.pixels));
    const auto none = Run({"--scale=major-pentatonic", "-o", "g.mid", "tall.bmp"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "Error: In the scale C-major-pentatonic the rows of the picture fall outside the "
              "MIDI keys 0 to 127 at every top offset: choose a scale with more steps to the "
              "octave.\n");
    // The score never changes with the music's options.
    ASSERT_EQ(
        Run({"-O", "4", "-k", "D-dorian", "-H", "-i", "A:1", "-o", "h.mus", "pic.bmp"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir.File("h.mus")), test::kExampleScore);
}

TEST_F(Midi, cMajorWithoutInstruments_makesTheSameFilesAsNoMusicOptions) {
    const Picture picture = RandomPicture(200, 20, 6, 13);
    dir.Write("pic.bmp", test::MakeBmp24(picture.width, picture.height, picture.pixels));
    for (const std::string name : {"a.mid", "a.wav"}) {
        ASSERT_EQ(Run({"-o", name, "pic.bmp"}).status, 0);
        const std::string plain = test::ReadFile(dir.File(name));
        for (const std::vector<std::string>& options : {std::vector<std::string>{"-k", "C-major"},
                                                        {"--scale=c"},
                                                        {"-i", "*:v100", "-k", "ionian"}}) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-o", "b" + name.substr(1), "pic.bmp"});
            ASSERT_EQ(Run(args).status, 0);
            const std::string chosen = test::ReadFile(dir.File("b" + name.substr(1)));
            if (options[0] == "-i" && name == "a.mid") {
                EXPECT_NE(chosen, plain) << "a chosen volume is written";
            } else {
                EXPECT_EQ(chosen, plain) << options[0] << " " << name;
            }
        }
    }
}

TEST_F(Midi, badValuesOfTheMusicOptions_stopNamingOptionAndValue) {
    WriteExample();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-k", "foo"}, "--scale: \"foo\""},
        {{"--scale=H-major"}, "--scale: \"H-major\""},
        {{"--sca", ""}, "--scale: \"\""},
        {{"-i", "A:kazoo"}, "--voices: \"A:kazoo\""},
        {{"--voices=P:1"}, "--voices: \"P:1\""},
        {{"-iA:v128"}, "--voices: \"A:v128\""},
        {{"--voi", "A:flute:piano"}, "--voices: \"A:flute:piano\""},
        {{"-i", "A"}, "--voices: \"A\""},
    };
    for (const auto& [options, shown] : cases) {
        for (const std::string name : {"x.mid", "x.wav", "x.mus"}) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-o", name, "pic.bmp"});
            const auto result = Run(args);
            EXPECT_EQ(result.status, 1) << options[0];
            EXPECT_EQ(result.err, "Error: Invalid value of option " + shown + ".\n");
            EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << options[0];
        }
    }
}

// Columns 1 and 2 of the worked example played again and again: every pass after the first
// releases what sounds at the range's end and strikes its first column afresh, a held note too;
// the score is the whole picture all the same.
TEST_F(Midi, aRangeOfColumnsRepeated_strikesItsFirstColumnAfreshAtEveryPass) {
    WriteExample();  // top row RRRR (key 127), bottom row KKRR (key 125)
    using Note = std::tuple<long long, int, int>;  // tick, key, velocity
    const struct {
        std::vector<std::string> options;
        long long end;
        std::vector<Note> red;
        std::vector<Note> black;
    } cases[] = {
        {{"-C", "1-2", "-r", "2"},
         240,
         {{0, 127, 100},
          {60, 127, 0},
          {60, 125, 100},
          {60, 127, 100},
          {120, 125, 0},
          {120, 127, 0},
          {120, 127, 100},
          {180, 127, 0},
          {180, 125, 100},
          {180, 127, 100},
          {240, 125, 0},
          {240, 127, 0}},
         {{0, 125, 100}, {60, 125, 0}, {120, 125, 100}, {180, 125, 0}}},
        {{"-H", "--cols=1+2", "--reprise=3"},
         360,
         {{0, 127, 100},
          {60, 125, 100},
          {120, 125, 0},
          {120, 127, 0},
          {120, 127, 100},
          {180, 125, 100},
          {240, 125, 0},
          {240, 127, 0},
          {240, 127, 100},
          {300, 125, 100},
          {360, 125, 0},
          {360, 127, 0}},
         {{0, 125, 100},
          {60, 125, 0},
          {120, 125, 100},
          {180, 125, 0},
          {240, 125, 100},
          {300, 125, 0}}},
        // The whole picture twice: the held red run is struck again where the second pass starts.
        {{"-H", "-r", "2"},
         480,
         {{0, 127, 100},
          {120, 125, 100},
          {240, 125, 0},
          {240, 127, 0},
          {240, 127, 100},
          {360, 125, 100},
          {480, 125, 0},
          {480, 127, 0}},
         {{0, 125, 100}, {120, 125, 0}, {240, 125, 100}, {360, 125, 0}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "pic.mid", "pic.bmp"});
        ASSERT_EQ(Run(args).status, 0);
        const MidiDump dump = ReadMidi(dir.File("pic.mid"));
        ASSERT_EQ(dump.tracks, 3);
        std::vector<Note> red;
        std::vector<Note> black;
        for (const NoteEvent& note : dump.notes) {
            (note.track == 1 ? red : black).emplace_back(note.tick, note.key, note.velocity);
        }
        EXPECT_EQ(red, c.red) << c.options[1];
        EXPECT_EQ(black, c.black) << c.options[1];
        EXPECT_EQ(dump.ends, (std::vector<long long>{c.end, c.end, c.end})) << c.options[1];
    }
    ASSERT_EQ(Run({"pic.bmp"}).status, 0);
    const std::string score = test::ReadFile(dir.File("pic.mus"));
    ASSERT_EQ(Run({"-C", "1-2", "-r", "3", "-o", "range.mus", "pic.bmp"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir.File("range.mus")), score);
}

}  // namespace
}  // namespace pictone
