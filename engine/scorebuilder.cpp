#include "engine/scorebuilder.h"

#include <bit>
#include <cstdint>
#include <deque>
#include <string>

#include "engine/bitmaploader.h"
#include "engine/scoreoutput.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictone {

namespace {

// The rows of one column that hold a track's colour, as a bit set: bit y is row y (0 = top).
// A picture has at most 75 rows, so two words suffice.
struct RowSet {
    std::uint64_t low = 0;   // rows 0..63
    std::uint64_t high = 0;  // rows 64..127
    bool Empty() const { return (low | high) == 0; }
    // Exactly one row (the set is not empty).
    bool Single() const {
        return (low & (low - 1)) == 0 && (high & (high - 1)) == 0 && (low == 0 || high == 0);
    }
};

RowSet MatchIndexes(const std::uint8_t* column, int height, std::uint8_t wanted) {
    RowSet rows;
    int y = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi8(static_cast<char>(wanted));
    for (; y + 16 <= height; y += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + y));
        const auto bits = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key))));
        // y is a multiple of 16, so a chunk never straddles bit 64.
        if (y < 64) {
            rows.low |= bits << y;
        } else {
            rows.high |= bits << (y - 64);
        }
    }
#endif
    for (; y < height; ++y) {
        if (column[y] == wanted) {
            if (y < 64) {
                rows.low |= std::uint64_t{1} << y;
            } else {
                rows.high |= std::uint64_t{1} << (y - 64);
            }
        }
    }
    return rows;
}

RowSet MatchColours(const Colour* column, int height, Colour wanted) {
    RowSet rows;
    for (int y = 0; y < height; ++y) {
        if (column[y] == wanted) {
            if (y < 64) {
                rows.low |= std::uint64_t{1} << y;
            } else {
                rows.high |= std::uint64_t{1} << (y - 64);
            }
        }
    }
    return rows;
}

// Pitch of each picture row under the current settings.
struct RowPitch {
    int octave;
    char name;
};

// The notes of a column from the bottom row up, an octave mark before the first note and before
// every note whose octave differs from the one before it. Answers the number of notes.
int ColumnText(const RowSet& rows, const RowPitch* pitches, std::string& text) {
    text.clear();
    int lastOctave = -1;
    int count = 0;
    auto emit = [&](int y) {
        const RowPitch& p = pitches[y];
        if (p.octave != lastOctave) {
            text += 'o';
            text += OctaveTexts[static_cast<std::size_t>(p.octave)];
            lastOctave = p.octave;
        }
        text += p.name;
        ++count;
    };
    // Highest set bit first: the bottom-most row.
    for (std::uint64_t bits = rows.high; bits != 0;) {
        const int b = 63 - std::countl_zero(bits);
        emit(64 + b);
        bits &= ~(std::uint64_t{1} << b);
    }
    for (std::uint64_t bits = rows.low; bits != 0;) {
        const int b = 63 - std::countl_zero(bits);
        emit(b);
        bits &= ~(std::uint64_t{1} << b);
    }
    return count;
}

// Builds the wrapped line of one track, a column at a time, into a list of its own.
class TrackWriter {
  public:
    TrackWriter(const Bitmap& picture, Colour colour, char letter, const RowPitch* pitches,
                const std::string& noteLength)
        : picture_(picture), colour_(colour), pitches_(pitches), noteLength_(noteLength) {
        if (picture.IsIndexed()) {
            const auto table = picture.IndexColours();
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (table[k] == colour) {
                    wantedIndex_ = static_cast<int>(k);
                }
            }
        }
        writer_.Put('#');
        writer_.Put(letter);
        writer_.Write("0 ");
    }
    TrackWriter(const TrackWriter&) = delete;
    TrackWriter& operator=(const TrackWriter&) = delete;

    // Appends the token of column x.
    void Column(int x) {
        const int height = picture_.Height();
        RowSet rows;
        if (picture_.IsIndexed()) {
            if (wantedIndex_ >= 0) {
                rows = MatchIndexes(picture_.IndexColumn(x), height,
                                    static_cast<std::uint8_t>(wantedIndex_));
            }
        } else {
            rows = MatchColours(picture_.ColourColumn(x), height, colour_);
        }
        // The column text is a function of the row set, so equal sets mean equal texts.
        if (rows.Empty()) {
            writer_.Put('_');
        } else if (rows.low == previousLow_ && rows.high == previousHigh_) {
            writer_.Put(rows.Single() ? text_.back() : ',');  // the bare note name, or a repeat
        } else if (ColumnText(rows, pitches_, text_) == 1) {
            writer_.Write(text_);
        } else {
            writer_.Put('[');
            writer_.Write(text_);
            writer_.Put(']');
        }
        if (first_) {
            writer_.Write(noteLength_);
            first_ = false;
        }
        // Kept as two words: copying the pair as one 16-byte value stalls on the store of its
        // halves.
        previousLow_ = rows.low;
        previousHigh_ = rows.high;
    }

    // Ends the line and moves its pieces behind the lines of list.
    void MoveTo(TextList& list) {
        writer_.Finish();
        list.Splice(std::move(lines_));
    }

  private:
    const Bitmap& picture_;
    Colour colour_;
    const RowPitch* pitches_;
    const std::string& noteLength_;
    int wantedIndex_ = -1;  // the colour's index in an indexed picture; -1 when absent
    TextList lines_;
    WrappedLineWriter writer_{lines_};
    std::string text_;  // the text of the last column with notes
    // The rows of the previous column; empty when it was silent, or none came yet.
    std::uint64_t previousLow_ = 0;
    std::uint64_t previousHigh_ = 0;
    bool first_ = true;
};

std::string ColourLine(const ConverterState& state, int tracks) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = "*COLR\"";
    for (int i = 0; i < tracks; ++i) {
        if (i > 0) {
            line += ' ';
        }
        const Colour c = state.NoteColours[static_cast<std::size_t>(i)];
        line += TrackLetters[static_cast<std::size_t>(i)];
        line += '(';
        for (int shift = 0; shift <= 16; shift += 8) {  // red, green, blue
            const unsigned byte = (c >> shift) & 255;
            line += kHex[byte >> 4];
            line += kHex[byte & 15];
        }
        line += ')';
    }
    line += '"';
    return line;
}

}  // namespace

void BuildScore(ConverterState& state) {
    TextList lines;
    OrderNoteColours(state);
    state.ScoreLines->Clear();

    const int tracks = std::max(state.NoteColourCount, 0);
    const Bitmap& picture = *state.Picture;
    const int width = picture.Width();
    const int height = picture.Height();

    WrapColourLine(ColourLine(state, tracks), lines);
    lines.Append("");
    lines.Append("*MARK\"\"");
    std::string line = "@";
    for (int i = 0; i < tracks; ++i) {
        line += TrackLetters[static_cast<std::size_t>(i)];
    }
    line += " T0";
    lines.Append(line);
    // Plain concatenation: both percent signs reach the file.
    lines.Append("\\=%%" + std::to_string(state.Tempo));
    lines.Append("*FING\"v0?0p0q0" +
                 std::string(NoteTypeIds[static_cast<std::size_t>(state.NoteType)]) + "\"");
    lines.Append("");

    // Row y (0 = top) is pitch step j + MaxTopOffset - TopOffset with j = height - 1 - y.
    RowPitch pitches[128] = {};
    for (int y = 0; y < height && y < 128; ++y) {
        const int step = (height - 1 - y) + state.MaxTopOffset - state.TopOffset;
        pitches[y] = {step / 7, NoteNames[static_cast<std::size_t>(state.NoteType)]
                                         [static_cast<std::size_t>(step % 7)]};
    }

    std::deque<TrackWriter> writers;
    for (int track = 0; track < tracks; ++track) {
        writers.emplace_back(picture, state.NoteColours[static_cast<std::size_t>(track)],
                             TrackLetters[static_cast<std::size_t>(track)], pitches,
                             state.NoteLength);
    }

    if (state.OnProgress) {
        // Track by track, reporting every column of every track as it is done.
        const std::int64_t total = static_cast<std::int64_t>(width) * tracks;
        std::int64_t done = 0;
        for (TrackWriter& writer : writers) {
            for (int x = 0; x < width; ++x) {
                ++done;
                state.OnProgress(static_cast<std::int32_t>(done * 100 / total));
                writer.Column(x);
            }
            writer.MoveTo(lines);
        }
    } else {
        // Nobody watches: every track takes a block of columns while it is in the cache, so
        // the picture is read from memory once rather than once per track.
        constexpr int kBlockColumns = 4096;
        for (int x0 = 0; x0 < width; x0 += kBlockColumns) {
            const int x1 = std::min(width, x0 + kBlockColumns);
            for (TrackWriter& writer : writers) {
                for (int x = x0; x < x1; ++x) {
                    writer.Column(x);
                }
            }
        }
        for (TrackWriter& writer : writers) {
            writer.MoveTo(lines);
        }
    }

    lines.Append("");
    lines.Append("%");
    lines.Append("*FING\"v100o4\"");
    lines.Append("*MARK\"\"");
    *state.ScoreLines = std::move(lines);
}

}  // namespace pictone
