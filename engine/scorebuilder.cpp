#include "engine/scorebuilder.h"

#include <bit>
#include <cstdint>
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
    bool operator==(const RowSet&) const = default;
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

    const std::int64_t total = static_cast<std::int64_t>(width) * tracks;
    std::int64_t done = 0;
    std::string text;
    for (int track = 0; track < tracks; ++track) {
        const Colour colour = state.NoteColours[static_cast<std::size_t>(track)];
        // The index of the track's colour in an indexed picture; -1 when it does not occur.
        int wantedIndex = -1;
        if (picture.IsIndexed()) {
            const auto table = picture.IndexColours();
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (table[k] == colour) {
                    wantedIndex = static_cast<int>(k);
                }
            }
        }

        line.clear();
        line += '#';
        line += TrackLetters[static_cast<std::size_t>(track)];
        line += "0 ";
        bool firstToken = true;
        RowSet previous;  // empty: the previous column was silent, or this is the first column
        for (int x = 0; x < width; ++x) {
            ++done;
            if (state.OnProgress) {
                state.OnProgress(static_cast<std::int32_t>(done * 100 / total));
            }
            RowSet rows;
            if (picture.IsIndexed()) {
                if (wantedIndex >= 0) {
                    rows = MatchIndexes(picture.IndexColumn(x), height,
                                        static_cast<std::uint8_t>(wantedIndex));
                }
            } else {
                rows = MatchColours(picture.ColourColumn(x), height, colour);
            }
            // The column text is a function of the row set, so equal sets mean equal texts.
            if (rows.Empty()) {
                line += '_';
            } else if (rows == previous) {
                const int notes = std::popcount(rows.low) + std::popcount(rows.high);
                if (notes == 1) {
                    line += text.back();  // the bare note name
                } else {
                    line += ',';
                }
            } else {
                const int notes = ColumnText(rows, pitches, text);
                if (notes == 1) {
                    line += text;
                } else {
                    line += '[';
                    line += text;
                    line += ']';
                }
            }
            if (firstToken) {
                line += state.NoteLength;
                firstToken = false;
            }
            previous = rows;
        }
        AddWrappedLine(line, lines);
    }

    lines.Append("");
    lines.Append("%");
    lines.Append("*FING\"v100o4\"");
    lines.Append("*MARK\"\"");
    *state.ScoreLines = std::move(lines);
}

}  // namespace pictone
