#!/bin/sh
# Conversion benchmark: the whole batch conversion (load, palette, score, save) of 75-row, 24-bit
# BMP pictures 250,000, 1,000,000 and 4,000,000 columns wide, of two kinds:
#   blocks:N  genpicture's pixel art, N colours in blocks of 6 columns by 3 rows (most columns
#             repeat the one before);
#   busy:N    N colours in runs of 1 to 8 pixels along every row (genpicture -b), so that nearly
#             every column differs from the one before: about 230 MB of score at 1,000,000
#             columns and 16 colours.
# Pictures and scores are written to a memory file system (tmpfs), so that the figures are those of
# the conversion and not of a disk. For each picture it prints the conversion time (mean and spread
# of the runs), the time `cp` takes to copy the input and the output file measured in the same run,
# their ratio, the conversion's processor time (user plus system, all threads) and its peak
# memory; the copy, this build and the previous one run in turns, one run of each a round. Then,
# apart from the conversion, what the safe save costs on a disk: the time of its fdatasync and of
# the rename that replaces the old score (which frees the old file's blocks), both taken from the
# system calls of a conversion that writes to DISK_DIR. It checks that the score written to
# standard output is the same as the file. Last, how the time grows for 4 × the width. With -p,
# an earlier build is measured on the same pictures in the same run and its figures are printed
# beside the current ones.
#
#   bench/convert-benchmark.sh [-p PREVIOUS_PICTONE] [-r RUNS] [-k "KIND:COLOURS..."]
#                              [-t TMPFS_DIR] [-d DISK_DIR] [BUILD_DIR] [WIDTH...]
#
# KIND:COLOURS defaults to "blocks:2 blocks:16 busy:16"; TMPFS_DIR to /dev/shm; DISK_DIR to
# BUILD_DIR (pass -d "" to leave the disk out). BUILD_DIR is a build configured with
# -DPICTONE_BUILD_BENCH=ON (default: build/bench, from `cmake --preset bench`); the script builds
# pictone and genpicture there. PREVIOUS_PICTONE is the pictone binary of an earlier commit, for
# instance built by
#   git worktree add /tmp/prev HEAD~1 && cmake -S /tmp/prev --preset bench &&
#   cmake --build /tmp/prev/build/bench --target pictone
# Needs Python 3, GNU time (/usr/bin/time) and strace. Files go to temporary directories removed
# at the end (the 4,000,000-column picture is 900 MB, its busy score about as much). The machine's
# load average is printed with every row: on a shared machine, compare figures taken at low load.
set -eu

previous=""
runs=5
kinds="blocks:2 blocks:16 busy:16"
tmpfs=/dev/shm
disk=""
disk_given=0
while getopts p:r:k:t:d: option; do
    case $option in
    p) previous=$OPTARG ;;
    r) runs=$OPTARG ;;
    k) kinds=$OPTARG ;;
    t) tmpfs=$OPTARG ;;
    d)
        disk=$OPTARG
        disk_given=1
        ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-250000 1000000 4000000}
[ "$disk_given" = 1 ] || disk=$build
cmake --build "$build" --target pictone genpicture >/dev/null
pictone=$(realpath "$build/pictone")
gen="$build/bench/genpicture"
[ -n "$previous" ] && previous=$(realpath "$previous")

work=$(mktemp -d "$tmpfs/pictone-convert-XXXXXX")
disk_work=""
if [ -n "$disk" ]; then
    disk_work=$(mktemp -d "$disk/pictone-convert-disk-XXXXXX")
fi
trap 'rm -rf "$work" ${disk_work:+"$disk_work"}' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

# Times the copy (`cp` of the input and of the score), this build and, with -p, the previous one
# on the current picture in turns: after a round to warm up, each round runs each of them once,
# so that load from elsewhere on the machine falls on all of them alike. Each writes a new file.
# Prints a line "mean min max cpu" in seconds for each, in that order; cpu is the mean of user
# plus system time (all threads), which such load disturbs less than the wall time.
interleaved() {
    python3 - "$runs" "$work" "$@" <<'PY'
import os, sys, time
runs, work, binaries = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
inp, out = os.path.join(work, "in.bmp"), os.path.join(work, "out.mus")
copies = os.path.join(work, "copy.bmp"), os.path.join(work, "copy.mus")
quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]

def run(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit("failed: " + " ".join(argv))
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

def copy():
    for path in copies:
        if os.path.exists(path):
            os.remove(path)
    a = run(["/bin/cp", inp, copies[0]])
    b = run(["/bin/cp", out, copies[1]])
    return a[0] + b[0], a[1] + b[1]

def convert(binary):
    # The score replaces no file, as the copies replace none: what freeing the old file costs
    # belongs to the rename, timed on a disk apart from the conversion.
    os.remove(out)
    return run([binary, "-o", out, inp])

tasks = [copy] + [lambda b=b: convert(b) for b in binaries]
times = [[] for _ in tasks]
for round in range(runs + 1):
    for k, task in enumerate(tasks):
        result = task()
        if round > 0:
            times[k].append(result)
for path in copies:
    if os.path.exists(path):
        os.remove(path)
for t in times:
    wall = [x[0] for x in t]
    print("%.3f %.3f %.3f %.3f" % (sum(wall) / len(wall), min(wall), max(wall),
                                   sum(x[1] for x in t) / len(t)))
PY
}

# Peak resident memory of one run, in MB.
peak() {
    /usr/bin/time -v "$1" -o "$work/peak.mus" "$work/in.bmp" 2>"$work/time.txt" >/dev/null
    rm -f "$work/peak.mus"
    echo $(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt") / 1024))
}

# The safe save on a disk: converts into DISK_DIR over an earlier score three times and prints the
# mean seconds of the fdatasync and of the rename, as the system calls took them.
save_costs() {
    out="$disk_work/out.mus"
    "$pictone" -o "$out" "$work/in.bmp"
    : >"$work/strace.txt"
    for _ in 1 2 3; do
        strace -f -T -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$work/strace.one" \
            "$pictone" -o "$out" "$work/in.bmp"
        cat "$work/strace.one" >>"$work/strace.txt"
    done
    rm -f "$out"
    python3 - "$work/strace.txt" <<'PY'
import re, sys
sync, rename = [], []
for line in open(sys.argv[1]):
    m = re.search(r"\b(\w+)\(.*<([0-9.]+)>\s*$", line)
    if not m:
        continue
    (sync if "sync" in m.group(1) else rename).append(float(m.group(2)))
mean = lambda v: sum(v) / len(v) if v else float("nan")
print("%.3f %.3f" % (mean(sync), mean(rename)))
PY
}

header="picture       width  in_MB out_MB    cp_s  convert_s (min-max)   ratio  cpu_s peak_MB"
[ -n "$previous" ] && header="$header | previous_s (min-max)   ratio  cpu_s peak_MB"
echo "$header   load"
results=""
saves=""
for kind in $kinds; do
    colour_count=${kind#*:}
    for width in $widths; do
        case ${kind%%:*} in
        blocks) "$gen" "$width" 75 "$colour_count" "$work/in.bmp" ;;
        busy) "$gen" -b "$width" 75 "$colour_count" "$work/in.bmp" ;;
        *)
            echo "unknown picture kind: $kind" >&2
            exit 2
            ;;
        esac
        "$pictone" -o "$work/out.mus" "$work/in.bmp"
        [ "$("$pictone" -o /dev/stdout "$work/in.bmp" | sha256sum)" = \
            "$(sha256sum <"$work/out.mus")" ] ||
            echo "warning: the score written to standard output differs from the file"
        if [ -n "$previous" ]; then
            "$previous" -o "$work/previous.mus" "$work/in.bmp"
            cmp -s "$work/out.mus" "$work/previous.mus" ||
                echo "warning: the previous build writes a different score"
            rm -f "$work/previous.mus"
        fi
        in_size=$(stat -c %s "$work/in.bmp")
        out_size=$(stat -c %s "$work/out.mus")

        interleaved "$pictone" ${previous:+"$previous"} >"$work/times.txt"
        set -- $(sed -n 1p "$work/times.txt")
        copy=$1
        set -- $(sed -n 2p "$work/times.txt") $(peak "$pictone")
        line=$(printf '%-9s %9s %6s %6s %7s %6s (%s-%s) %7s %6s %7s' "$kind" "$width" \
            "$((in_size / 1048576))" "$((out_size / 1048576))" "$copy" "$1" "$2" "$3" \
            "$(python3 -c "print('%.2f' % ($1 / $copy))")" "$4" "$5")
        results="$results $kind:$width:$1"
        if [ -n "$previous" ]; then
            set -- $(sed -n 3p "$work/times.txt") $(peak "$previous")
            line=$(printf '%s | %6s (%s-%s) %7s %6s %7s' "$line" "$1" "$2" "$3" \
                "$(python3 -c "print('%.2f' % ($1 / $copy))")" "$4" "$5")
            results="$results:$1"
        fi
        echo "$line   $(cut -d' ' -f1 /proc/loadavg)"
        if [ -n "$disk_work" ]; then
            saves="$saves$(printf '%-9s %9s %6s %9s %9s' "$kind" "$width" \
                "$((out_size / 1048576))" $(save_costs))
"
        fi
        rm -f "$work/in.bmp" "$work/out.mus"
    done
done

if [ -n "$saves" ]; then
    echo
    echo "safe save on $disk (not in the figures above):"
    echo "picture       width out_MB  fdatasync_s  rename_s"
    printf '%s' "$saves"
fi

echo
python3 - $results <<'PY'
import sys
rows = [arg.split(":") for arg in sys.argv[1:]]
for a, b in zip(rows, rows[1:]):
    if a[:2] != b[:2]:
        continue
    w1, w2 = float(a[2]), float(b[2])
    text = "%s:%s, width x %.1f: time x %.2f" % (a[0], a[1], w2 / w1, float(b[3]) / float(a[3]))
    if len(a) > 4:
        text += " (previous x %.2f)" % (float(b[4]) / float(a[4]))
    print(text)
PY
