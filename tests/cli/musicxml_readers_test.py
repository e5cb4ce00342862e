"""MusicXML files read by real notation programs.

For each case of a table (the examples and pictures made here, with dotted and undotted lengths,
held notes, 16 colours, scales with sharps and flats, instruments, a muted track, lengths that
are no power-of-two part of a whole note and tempos that readers would clamp if written as they
are), pictone writes a MusicXML file and its own MIDI file;
MuseScore 3 (headless) turns the MusicXML file into MIDI, which must hold the same notes on the same
parts: the same keys struck at the same times, each ending within two of MuseScore's ticks of
pictone's end (MuseScore cuts notes a little short), and MuseScore must report no error or
incomplete measure. MuseScore must print the heart's top rows with the octave lines and clef it
plays them with, and lay out every score of 16 parts, and measures crowded with notes, with each
system whole on one page and nothing off a page. The .mxl of a case must give MuseScore the same MIDI as the plain file, and
both kinds written to a pipe (through a link to /dev/stdout) must hold what the files hold. A few
cases also go through musicxml2ly and lilypond, which must finish without an error.

    musicxml_readers_test.py PICTONE EXAMPLES [--quick]

--quick leaves out LilyPond (for the sanitizer build, where every run is slow).
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

import mido


def bmp(path, rows, colours):
    """Writes a 24-bit BMP: rows top first, each a string of keys of `colours` (RRGGBB)."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = b""
    for row in reversed(rows):
        line = b""
        for key in row:
            value = colours[key]
            line += bytes([value & 0xFF, (value >> 8) & 0xFF, value >> 16])
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def pictures(folder):
    """Pictures made for the table, by name."""
    made = {}
    # A run held over barlines next to struck notes and a chord that grows and shrinks.
    made["runs.bmp"] = (["RRRRRRRRRR..GG", "..BBBB..RRRRGG", "RR....BBBBBBGG"],
                        {"R": 0xDC1E28, "B": 0x1E28DC, "G": 0x10A010, ".": 0xFFFFFF})
    # Sixteen colours, one a row, in runs of different lengths.
    palette = {format(i, "x"): (i * 0x0F0F0F + 0x010203) for i in range(16)}
    palette["."] = 0xFFFFFF
    rows = []
    for i in range(16):
        key = format(i, "x")
        rows.append(("." * i + key * (i + 1) + "." * 40)[:24])
    made["sixteen.bmp"] = (rows, palette)
    # Sixteen colours on 40 rows, each struck once high and once low: parts of wide ranges, on
    # ledger lines above and below their staves.
    rows = [["."] * 34 for _ in range(40)]
    for i in range(16):
        rows[i][2 * i + 1] = format(i, "x")
        rows[39 - i][2 * i + 2] = format(i, "x")
    made["sixteen-wide.bmp"] = (["".join(row) for row in rows], palette)
    # A new note in every column: as written at -l 64, measures of 64 notes.
    made["crowded.bmp"] = (["." + "".join("R" if (x + y) % 8 == 0 else "." for x in range(70))
                            for y in range(8)], {"R": 0xDC1E28, ".": 0xFFFFFF})
    # Every drum of the kit once, from the bottom row up.
    made["kit.bmp"] = (["." * (46 - i) + "X" + "." * i for i in range(47)],
                       {"X": 0x202020, ".": 0xFFFFFF})
    # A beat: every row a drum of the kit, the bottom row the bass drum.
    made["beat.bmp"] = (["..X...X...XX....", "X.X.X.X.X.X.X.X.", "....X.......X...",
                         "X.......XX......"], {"X": 0x202020, ".": 0xFFFFFF})
    paths = {}
    for name, (rows, colours) in made.items():
        paths[name] = os.path.join(folder, name)
        bmp(paths[name], rows, colours)
    return paths


def cases(examples, made):
    """(name, picture, options) of every case."""
    heart = os.path.join(examples, "heart.bmp")
    chords = os.path.join(examples, "chords.bmp")
    scale = os.path.join(examples, "scale.bmp")
    rainbow = os.path.join(examples, "rainbow17.bmp")
    runs = made["runs.bmp"]
    return [
        ("heart", heart, ["-T"]),
        ("scale", scale, ["-T", "-O", "20", "-x", "0", "-p", "140"]),
        ("chords", chords, ["-T", "-c", "FFFFFF", "-l", "16"]),
        ("rainbow17", rainbow, ["-V"]),
        ("sixteen colours", made["sixteen.bmp"], ["-T", "-l", "8"]),
        ("sixteen wide parts on two pages", made["sixteen-wide.bmp"], ["-T", "-l", "1"]),
        ("crowded measures", made["crowded.bmp"], ["-T", "-l", "64"]),
        ("crowded chords", made["crowded.bmp"], ["-l", "32"]),
        ("dotted eighths", runs, ["-T", "-l", "8."]),
        ("double-dotted quarters", runs, ["-T", "-l", "4.."]),
        ("quarters held", runs, ["-T", "-l", "4", "-H"]),
        ("one track held", runs, ["-T", "-l", "2", "-i", "A:hold"]),
        ("E major (sharps)", heart, ["-T", "-O", "30", "-k", "E-major", "-H"]),
        ("B flat minor (flats)", chords, ["-T", "-O", "35", "-k", "Bb-minor"]),
        ("G harmonic minor", runs, ["-T", "-O", "40", "-k", "G-harmonic-minor"]),
        ("blues", chords, ["-T", "-O", "30", "-k", "C-blues"]),
        ("thirds of a whole", runs, ["-T", "-l", "3", "-H"]),
        ("twelfths", runs, ["-T", "-l", "12"]),
        ("sevenths", chords, ["-T", "-l", "7", "-p", "90"]),
        ("dotted fifths", runs, ["-T", "-l", "5.", "-H"]),
        ("256ths", chords, ["-T", "-l", "256"]),
        ("instruments", runs, ["-T", "-i", "A:flute:v90,B:cello,C:mute"]),
        # Tempos that readers would clamp, written with longer or shorter values instead.
        ("tempo 1", heart, ["-T", "-p", "1"]),
        ("tempo 4", runs, ["-T", "-p", "4"]),
        ("thirds at tempo 5", runs, ["-T", "-l", "3", "-p", "5", "-H"]),
        ("256ths at tempo 889", chords, ["-T", "-l", "256", "-p", "889"]),
        ("512ths at tempo 999", chords, ["-T", "-l", "512", "-p", "999"]),
        ("1024ths for -l 999 at tempo 999", runs, ["-T", "-l", "999", "-p", "999"]),
        # Percussion parts on channel 10: one drum track, and two with a melody between them.
        ("drums", runs, ["-T", "-l", "8", "-i", "A:drums"]),
        ("drum tracks and a melody", made["sixteen.bmp"],
         ["-T", "-l", "16", "-i", "A:drums:v80,C:drums:hold,D:flute"]),
        ("drums held", made["beat.bmp"], ["-T", "-l", "8", "-H", "-i", "A:drums"]),
        ("the whole kit", made["kit.bmp"], ["-T", "-l", "16", "-i", "A:drums"]),
        # A range of columns played again and again: held notes struck afresh at every pass.
        ("a held range three times", runs, ["-T", "-l", "8", "-H", "-C", "3-9", "-r", "3"]),
        ("the heart's end twice", heart, ["-T", "--cols=4+7", "--reprise=2"]),
        # Whole measures: written once between repeat barlines that count the passes.
        ("two held measures three times", heart, ["-T", "-l", "4", "-H", "-C", "0-7", "-r", "3"]),
        ("a measure of eighths five times", runs, ["-T", "-l", "8", "-C", "2-9", "-r", "5"]),
    ]


def heart_reads_as_it_sounds(base, failures):
    """The heart's rows, in octave 9, as MuseScore holds them: a treble clef two octaves up under
    8va lines, which it labels "8" as it plays them (it labels every line it reads "8", so a
    two-octave line would print an octave below what it plays)."""
    if not run(["mscore3", "-o", base + "-ms.musicxml", base + ".musicxml"], failures, "heart",
               musescore_problem):
        return
    with open(base + "-ms.musicxml", encoding="utf-8") as score:
        xml = score.read()
    shifts = re.findall(r'<octave-shift type="(\w+)" size="(\d+)"', xml)
    clefs = re.findall(r"<clef-octave-change>(-?\d+)</clef-octave-change>", xml)
    octaves = set(re.findall(r"<octave>(\d+)</octave>", xml))
    if sorted(set(shifts)) != [("down", "8"), ("stop", "8")] or set(clefs) != {"2"}:
        failures.append(f"heart: MuseScore holds the octave lines {shifts} and clefs {clefs}")
    if octaves != {"8", "9"}:
        failures.append(f"heart: MuseScore holds notes in octaves {sorted(octaves)}, not 8 and 9")
def note_channels(path):
    """Per track (the tempo track left out): the channels its notes play on."""
    return [sorted({m.channel for m in track if m.type in ("note_on", "note_off")})
            for track in mido.MidiFile(path).tracks[1:]]


def notes(path):
    """Per track with notes or not (the first, the tempo track, left out): sorted (start, end, key)
    in seconds, and the length of one tick at the file's first tempo in seconds."""
    midi = mido.MidiFile(path)
    tempos = []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                tempos.append((tick, message.tempo))
    tempos.sort()
    if not tempos or tempos[0][0] != 0:
        tempos.insert(0, (0, 500000))

    def seconds(tick):
        total = 0.0
        for i, (at, tempo) in enumerate(tempos):
            until = tempos[i + 1][0] if i + 1 < len(tempos) else None
            if until is not None and tick > until:
                total += (until - at) * tempo / 1e6 / midi.ticks_per_beat
            else:
                return total + (tick - at) * tempo / 1e6 / midi.ticks_per_beat
        return total

    # Strikes and releases are paired on their channel, whichever track sends them: tracks that
    # share a channel may release each other's notes. At one tick releases come first.
    events = []
    for number, track in enumerate(midi.tracks[1:]):
        tick = 0
        for message in track:
            tick += message.time
            if message.type in ("note_on", "note_off"):
                on = message.type == "note_on" and message.velocity > 0
                events.append((tick, on, number, message.channel, message.note))
    events.sort(key=lambda e: (e[0], e[1]))
    result = [[] for _ in midi.tracks[1:]]
    sounding = {}
    for tick, on, number, channel, note in events:
        if on:
            sounding.setdefault((channel, note), []).append((tick, number))
        else:
            start, striker = sounding[(channel, note)].pop(0)
            result[striker].append((seconds(start), seconds(tick), note))
    result = [sorted(found) for found in result]
    return result, tempos[0][1] / 1e6 / midi.ticks_per_beat


def run(command, failures, name, check_output=None):
    # No display: pictone answers on the console, MuseScore runs on Qt's offscreen platform.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "offscreen"
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    output = done.stdout + done.stderr
    if done.returncode != 0:
        failures.append(f"{name}: {' '.join(command)} failed ({done.returncode}): {output}")
        return False
    if check_output is not None:
        problem = check_output(output)
        if problem:
            failures.append(f"{name}: {' '.join(command)}: {problem}")
            return False
    return True


def musescore_problem(output):
    lowered = output.lower()
    for word in ("incomplete measure", "error", "corrupt", "invalid", "failed"):
        if word in lowered:
            return f"MuseScore says: {output.strip()}"
    return None


def lilypond_problem(output):
    lowered = output.lower()
    if "error" in lowered or "warning" in lowered:
        return f"LilyPond says: {output.strip()}"
    return None


def compare(name, ours, theirs, failures):
    our_tracks, _ = ours
    their_tracks, tick = theirs
    if len(our_tracks) != len(their_tracks):
        failures.append(f"{name}: {len(our_tracks)} parts in pictone's MIDI, "
                        f"{len(their_tracks)} in MuseScore's")
        return
    tolerance = 2 * tick + 1e-6
    for part, (mine, other) in enumerate(zip(our_tracks, their_tracks)):
        if len(mine) != len(other):
            failures.append(f"{name}: part {part + 1}: {len(mine)} notes in pictone's MIDI, "
                            f"{len(other)} in MuseScore's")
            continue
        for (start, end, key), (start2, end2, key2) in zip(mine, other):
            if key != key2 or abs(start - start2) > tolerance or abs(end - end2) > tolerance:
                failures.append(f"{name}: part {part + 1}: pictone's note {key} "
                                f"{start:.4f}-{end:.4f} s, MuseScore's {key2} "
                                f"{start2:.4f}-{end2:.4f} s")
                break


def pages_problem(base, parts):
    """MuseScore's pages of a score of `parts` parts (as SVG files): every page holds staves, each
    system whole, and every staff line and note lies on its page, within its height and its width.
    None when all holds."""
    number = 1
    found = 0
    while os.path.exists(f"{base}-{number}.svg"):
        with open(f"{base}-{number}.svg", encoding="utf-8") as page:
            svg = page.read()
        size = re.search(r'<svg width="([0-9.]+)px" height="([0-9.]+)px"', svg)
        width, height = float(size.group(1)), float(size.group(2))
        lines = [(float(x), float(y)) for y, x in re.findall(
            r'class="StaffLines"[^>]*points="[0-9.]+,([0-9.]+) ([0-9.]+),', svg)]
        heads = [(float(x), float(y)) for x, y in re.findall(
            r'class="Note" transform="matrix\([^)]*,(-?[0-9.]+),(-?[0-9.]+)\)"', svg)]
        found += len(heads)
        if not lines or len(lines) % (5 * parts) != 0:
            return f"page {number} holds {len(lines) / 5:g} staves, not whole systems of {parts}"
        outside = [(x, y) for x, y in lines + heads if not (0 <= x <= width and 0 <= y <= height)]
        if outside:
            return (f"page {number}: staff lines or notes at {outside[:3]} off the page "
                    f"({width} × {height})")
        number += 1
    return None if number > 1 and found > 0 else f"{number - 1} pages, {found} notes"


def streams(pictone, options, picture, base, folder, failures):
    """The plain and the compressed file written to a pipe hold what the saved files hold."""
    with open(base + ".musicxml", "rb") as saved:
        plain = saved.read()
    for name in ("stdout.xml", "stdout.mxl"):
        link = os.path.join(folder, name)
        os.symlink("/dev/stdout", link)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([pictone] + options + ["-o", link, picture], capture_output=True,
                              env=env)
        if done.returncode != 0 or done.stderr:
            failures.append(f"{name}: {done.returncode} {done.stderr!r}")
            continue
        if name.endswith(".xml"):
            if done.stdout != plain:
                failures.append("MusicXML written to a pipe differs from the file")
            continue
        with open(base + "-pipe.mxl", "wb") as out:
            out.write(done.stdout)
        with zipfile.ZipFile(base + "-pipe.mxl") as archive:
            names = [info.filename for info in archive.infolist()]
            if names != ["mimetype", "META-INF/container.xml", "score.musicxml"]:
                failures.append(f"entries of the .mxl: {names}")
            elif archive.getinfo("mimetype").compress_type != zipfile.ZIP_STORED:
                failures.append("the .mxl's media type is compressed")
            elif archive.read("score.musicxml") != plain:
                failures.append("the .mxl's score differs from the plain file")


def main():
    pictone, examples = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        made = pictures(folder)
        lilypond_cases = {"heart", "G harmonic minor", "thirds of a whole", "drums"}
        for number, (name, picture, options) in enumerate(cases(examples, made)):
            base = os.path.join(folder, f"case{number}")
            ok = run([pictone] + options + ["-o", base + ".mid", picture], failures, name)
            ok = ok and run([pictone] + options + ["-o", base + ".musicxml", picture],
                            failures, name)
            ok = ok and run(["mscore3", "-o", base + "-ms.mid", base + ".musicxml"], failures,
                            name, musescore_problem)
            if not ok:
                continue
            compare(name, notes(base + ".mid"), notes(base + "-ms.mid"), failures)
            parts = len(notes(base + ".mid")[0])
            if (parts == 16 or name.startswith("crowded")) and run(["mscore3", "-o", base + ".svg", base + ".musicxml"],
                                   failures, name, musescore_problem):
                problem = pages_problem(base, parts)
                if problem:
                    failures.append(f"{name}: {problem}")
            if name == "heart":
                heart_reads_as_it_sounds(base, failures)
            if "drums" in " ".join(options):
                # The same channels as pictone's file: drums on channel 10 (index 9).
                ours, theirs = note_channels(base + ".mid"), note_channels(base + "-ms.mid")
                if ours != theirs or [9] not in ours:
                    failures.append(f"{name}: channels {ours} in pictone's MIDI, {theirs} in "
                                    "MuseScore's")
            if number == 0:
                streams(pictone, options, picture, base, folder, failures)
            if number < 2:
                # The compressed file opens the same.
                ok = run([pictone] + options + ["-o", base + ".mxl", picture], failures, name)
                ok = ok and run(["mscore3", "-o", base + "-mxl.mid", base + ".mxl"], failures,
                                name, musescore_problem)
                if ok and notes(base + "-mxl.mid") != notes(base + "-ms.mid"):
                    failures.append(f"{name}: MuseScore reads the .mxl file differently")
            if not quick and name in lilypond_cases:
                ly = base + ".ly"
                ok = run(["musicxml2ly", "--output=" + ly, base + ".musicxml"], failures, name,
                         lilypond_problem)
                ok = ok and run(["lilypond", "--loglevel=WARNING", "-o", base, ly], failures,
                                name, lilypond_problem)
                if ok and not os.path.exists(base + ".pdf"):
                    failures.append(f"{name}: lilypond wrote no PDF")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
