/*
 * Turns a performance into a partwise MusicXML score, handed out in pieces so that the whole text
 * need not be in memory. WriteMusicXml drives the writer through Next: the header and part list,
 * then one part after another, block by block, then the closing tag. The header has to come first,
 * since it works out the clefs that StartPart reads. Columns of the note stream reach AddColumns
 * through a visitor and are merged into one pending event. Flush hands that event with its ties to
 * Write, which cuts it at barlines and into note values while position_ keeps the place in the
 * part.
 */
#include "formats/musicxmlfile.h"

#include <algorithm>
#include <array>

#include "formats/musicxmlpercussion.h"
#include "music/instruments.h"
#include "music/scale.h"
#include "res/resstrs.h"

namespace pictone {

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as malformed, and the check keeps the loop
    // below from reading past the view.
    if (i + n > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

// Text as XML character data: markup characters escaped, control characters and bytes that are
// not UTF-8 (a file name may hold any) as "?".
std::string XmlText(std::string_view text) {
    std::string xml;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = Utf8Length(text, i);
            xml += n == 0 ? std::string_view("?") : text.substr(i, n);
            // A bad byte moves on by one, so the byte after it is tried afresh: C3 41 becomes
            // "?A".
            i += std::max<std::size_t>(n, 1);
            continue;
        }
        switch (c) {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '"':
                xml += "&quot;";
                break;
            default:
                // Tabs and line breaks fall under this too, so the result stays on one line.
                xml += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
        }
        ++i;
    }
    return xml;
}

// The alter element is left out for an unaltered step, which MusicXML reads as zero. The
// constructor builds this text once a row, so that Write can append it for note after note.
std::string PitchElement(const WrittenPitch& pitch) {
    std::string xml = "<pitch><step>";
    xml += pitch.step;
    xml += "</step>";
    if (pitch.alter != 0) {
        xml += "<alter>" + std::to_string(pitch.alter) + "</alter>";
    }
    xml += "<octave>" + std::to_string(pitch.octave) + "</octave></pitch>";
    return xml;
}

// Collects the rows a track sounds anywhere and counts its most crowded measure.
struct RangeVisitor {
    MeasureCrowd crowd;
    RowSet all;
    void Column(const RowSet& rows, int /*x*/) {
        all.low |= rows.low;
        all.high |= rows.high;
        crowd.Add(rows, 1);
    }
    // Adds columns to the crowd count but no rows to the range, so the rows of a repeat must have
    // come through Column before.
    void Repeat(const RowSet& rows, int count) { crowd.Add(rows, count); }
};

// The rows in both sets. Write also uses it with a one-row set to ask whether that row is tied.
RowSet Both(const RowSet& a, const RowSet& b) {
    return RowSet{a.low & b.low, a.high & b.high};
}

}  // namespace

// Hands the columns of the current part's note stream to the writer.
struct MusicXmlVisitor {
    MusicXmlWriter& writer;
    std::string& out;
    void Column(const RowSet& rows, int x) {
        // The pass has to be announced before its column is added, because AddColumns uses up the
        // mark. Repeat does not look for a pass start, so a pass's first column has to arrive
        // here.
        if (writer.performance_.StartsPass(x)) {
            writer.StartPass();
        }
        writer.AddColumns(rows, 1, out);
    }
    void Repeat(const RowSet& rows, int count) { writer.AddColumns(rows, count, out); }
};

MusicXmlWriter::MusicXmlWriter(const Performance& performance, std::string_view title)
    : performance_(performance),
      piece_(performance.Source()),
      timing_(NotationTimingOf(performance.Timing())),
      key_(KeySignatureOf(performance.Scale())),
      title_(title) {
    // A range that fills whole measures is written once between repeat barlines, its passes
    // counted on the closing one; any other is written out pass after pass.
    const std::int64_t rangeUnits = std::int64_t{performance.RangeColumns()} * timing_.columnUnits;
    // With measures of 32 units and columns of 2, a range of 16 columns fills one measure and is
    // repeated, while one of 12 columns (24 units) is written out. An empty range would pass the
    // remainder test, hence the check for more than 0.
    if (performance.Repeats() > 1 && piece_.Tracks() > 0 && rangeUnits > 0 &&
        rangeUnits % timing_.MeasureUnits() == 0) {
        writtenPasses_ = performance.Repeats();
    }
    // Pushed in row order, so that a row number is the index of its pitch.
    for (int y = 0; y < piece_.Height(); ++y) {
        pitches_.push_back(PitchElement(PitchOfStep(performance.Scale(), piece_.StepOfRow(y))));
    }
}

void MusicXmlWriter::Header(std::string& out) {
    // Each part's clef suits the keys it sounds; the staff size suits all the parts.
    const int parts = std::max(piece_.Tracks(), 1);
    // A piece without tracks still gets one part, which is filled with rests.
    spans_.assign(static_cast<std::size_t>(parts), PartSpan{});
    for (int t = 0; t < piece_.Tracks(); ++t) {
        RangeVisitor range{MeasureCrowd(timing_.columnUnits, timing_.MeasureUnits(),
                                        !performance_.StrikesEveryRow(t)),
                           RowSet{}};
        for (int block = 0; block < performance_.Blocks(); ++block) {
            performance_.WalkSounding(t, block, range);
        }
        PartSpan& span = spans_[static_cast<std::size_t>(t)];
        span.crowd = range.crowd.Most();
        if (!range.all.Empty()) {
            // The bounds start at the wrong ends so that the first key replaces both. A part that
            // sounds nothing skips this and keeps the span's defaults.
            span.lowest = 127;
            span.highest = 0;
            range.all.ForEachBottomUp([&](int y) {
                span.lowest = std::min(span.lowest, performance_.KeyOfRow(y));
                span.highest = std::max(span.highest, performance_.KeyOfRow(y));
            });
        }
    }
    for (PartSpan& span : spans_) {
        span.clef = ClefForRange(span.lowest, span.highest);
    }

    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n";
    out += "<work><work-title>" + XmlText(title_) + "</work-title></work>\n";
    out += "<identification><encoding><software>pictone " + std::string(kVersion) +
           "</software></encoding></identification>\n";
    // The staff size depends on the clefs and crowding of all parts, so both loops above must be
    // done by now.
    out += DefaultsElement(StaffSpaceHundredths(spans_));
    out += "<part-list>\n";
    for (int t = 0; t < parts; ++t) {
        // Appended, not "P" + text: GCC 12 at -O3 warns wrongly about that form (-Wrestrict).
        std::string id = "P";
        id += std::to_string(t + 1);
        const bool silent = piece_.Tracks() == 0;
        // The channel's instrument and volume are those of its first track, as in the MIDI file.
        const TrackSound channelSound = performance_.ChannelSound(t);
        // MusicXML counts programs and channels from 1, MIDI from 0.
        const int program = performance_.ChannelProgram(t) + 1;
        out += "<score-part id=\"" + id + "\">";
        if (silent) {
            out += "<part-name></part-name>";
        } else {
            const char letter = piece_.TrackLetter(t);
            out += "<part-name>" + piece_.TrackName(t) + "</part-name>";
            out += "<part-abbreviation>" + std::string(1, letter) + "</part-abbreviation>";
        }
        // The continue skips the end of the entry below, so the percussion text has to bring its
        // own closing score-part tag.
        if (!silent && performance_.Drums(t)) {
            out += PercussionInstruments(performance_, t, id);
            continue;
        }
        out += "<score-instrument id=\"" + id + "-I1\"><instrument-name>" +
               XmlText(InstrumentName(program)) + "</instrument-name></score-instrument>";
        out += "<midi-instrument id=\"" + id + "-I1\"><midi-channel>" +
               std::to_string(performance_.Channel(t) + 1) + "</midi-channel><midi-program>" +
               std::to_string(program) + "</midi-program>";
        if (channelSound.volumeChosen) {
            // MusicXML's volume is a percentage of the MIDI channel volume's 127.
            const int tenths = (channelSound.volume * 1000 + 63) / 127;
            // Volume 100 gives 100063 / 127 = 787 tenths, written as 78.7; the 63 added is half
            // the divisor and rounds to the nearest tenth. Whole numbers keep the decimal point
            // free of the locale.
            out += "<volume>" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                   "</volume>";
        }
        out += "</midi-instrument></score-part>\n";
    }
    out += "</part-list>\n";
}

// Resets what the previous part left behind. Were lastRows_ kept, a part's first notes could be
// tied to the last notes of the part before.
void MusicXmlWriter::StartPart(int t, std::string& out) {
    const bool silent = piece_.Tracks() == 0;
    // A muted track's note stream is silent already; a held run is one tied note.
    hold_ = !silent && !performance_.StrikesEveryRow(t);
    position_ = 0;
    pending_ = false;
    event_ = Event{};
    lastRows_ = RowSet{};
    clef_ = spans_[static_cast<std::size_t>(t)].clef;
    // The id is built by appending: GCC 12 at -O3 warns (wrongly) of an overlapping copy in
    // "P" + std::to_string(...).
    std::string id = "P";
    id += std::to_string(t + 1);
    drums_ = !silent && performance_.Drums(t);
    if (drums_) {
        // Drops any octave line the key range asked for: a drum part does not open one in
        // OpenMeasureIfDue, so FinishPart must not close one.
        clef_ = Clef{};
        percussion_ = PercussionNotes(performance_, t, id);
    }
    out += "<part id=\"" + id + "\">\n";
}

// A measure is due when position_ is a multiple of its length, the same test by which Write closes
// one, so openings and closings pair up. Write calls this only with units left to write, so no
// empty measure opens after the last.
void MusicXmlWriter::OpenMeasureIfDue(std::string& out) {
    const std::int64_t measure = timing_.MeasureUnits();
    if (position_ % measure != 0) {
        return;
    }
    const std::int64_t number = position_ / measure + 1;
    out += "<measure number=\"" + std::to_string(number) + "\">\n";
    // Key, time, clef and tempo stand in the first measure and hold for the rest of the part.
    if (number != 1) {
        return;
    }
    if (drums_) {
        out += PercussionAttributes(timing_.divisions);
        TempoMark(out);
        return;
    }
    out += "<attributes><divisions>" + std::to_string(timing_.divisions) +
           "</divisions><key><fifths>" + std::to_string(key_.fifths) + "</fifths>";
    if (!key_.mode.empty()) {
        out += "<mode>" + key_.mode + "</mode>";
    }
    out += "</key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>";
    out += clef_.sign;
    out += "</sign><line>" + std::to_string(clef_.line) + "</line>";
    if (clef_.octaveChange != 0) {
        out +=
            "<clef-octave-change>" + std::to_string(clef_.octaveChange) + "</clef-octave-change>";
    }
    out += "</clef></attributes>\n";
    if (clef_.ottava != 0) {
        // Shown an octave lower than they sound, under an 8va line.
        out +=
            "<direction placement=\"above\"><direction-type><octave-shift type=\"down\" "
            "size=\"8\"/></direction-type></direction>\n";
    }
    TempoMark(out);
}

void MusicXmlWriter::TempoMark(std::string& out) const {
    // stage_ is the index of the part being written. The tempo governs the whole score and goes in
    // the first part alone, while the repeat barline is needed in all of them.
    if (stage_ == 0) {
        out +=
            "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</"
            "beat-unit><per-minute>" +
            timing_.tempoText + "</per-minute></metronome></direction-type><sound tempo=\"" +
            timing_.tempoText + "\"/></direction>\n";
    }
    if (writtenPasses_ > 1) {
        out +=
            "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
            "direction=\"forward\"/></barline>\n";
    }
}

// Writes one event from position_ on, cut first at barlines and then into note values, with ties
// joining the cuts. tiedIn and tiedOut name the rows that also join the events before and after.
// Zero units write nothing.
void MusicXmlWriter::Write(const RowSet& rows, std::int64_t units, const RowSet& tiedIn,
                           const RowSet& tiedOut, std::string& out) {
    const std::int64_t measure = timing_.MeasureUnits();
    bool first = true;
    while (units > 0) {
        OpenMeasureIfDue(out);
        const std::int64_t at = position_ % measure;
        // With measures of 32 units, 16 units at position 24 become 8 up to the barline and 8 in
        // the next measure.
        const std::int64_t piece = std::min(units, measure - at);
        if (rows.Empty() && at == 0 && piece == measure) {
            out += "<note><rest measure=\"yes\"/><duration>" + std::to_string(measure) +
                   "</duration><voice>1</voice></note>\n";
        } else {
            values_.clear();
            SplitIntoValues(at, piece, timing_.divisions, values_);
            for (std::size_t v = 0; v < values_.size(); ++v) {
                const NoteValue& value = values_[v];
                // True for the final value of the final piece alone; piece still equals units
                // there because units is reduced further down.
                const bool last = v + 1 == values_.size() && piece == units;
                std::string tail = "<duration>" + std::to_string(value.units) + "</duration>";
                std::string typeText = "<voice>1</voice><type>";
                typeText += ValueTypeName(value.denominator);
                typeText += "</type>";
                if (value.dots != 0) {
                    typeText += "<dot/>";
                }
                if (rows.Empty()) {
                    out += "<note><rest/>" + tail + typeText + "</note>\n";
                    continue;
                }
                bool chord = false;
                rows.ForEachBottomUp([&](int y) {
                    const RowSet row = y < 64 ? RowSet{std::uint64_t{1} << y, 0}
                                              : RowSet{0, std::uint64_t{1} << (y - 64)};
                    // A note cut into three values gets start, then stop and start, then stop. The
                    // outer ends get a tie as well when the row is in tiedIn or tiedOut.
                    const bool stop = !(first && v == 0) || !Both(tiedIn, row).Empty();
                    const bool start = !last || !Both(tiedOut, row).Empty();
                    // The lowest row is a plain note; the chord mark on the others makes them
                    // share its time instead of following it.
                    out += chord ? "<note><chord/>" : "<note>";
                    out += drums_ ? percussion_[static_cast<std::size_t>(y)].unpitched
                                  : pitches_[static_cast<std::size_t>(y)];
                    out += tail;
                    // MusicXML fixes the order of a note's children: duration, tie, instrument,
                    // voice, type, dots, notehead, notations. The tie elements are for playback,
                    // the tied ones below for the drawn curve.
                    if (stop) {
                        out += "<tie type=\"stop\"/>";
                    }
                    if (start) {
                        out += "<tie type=\"start\"/>";
                    }
                    if (drums_) {
                        out += percussion_[static_cast<std::size_t>(y)].instrument;
                    }
                    out += typeText;
                    if (drums_) {
                        out += percussion_[static_cast<std::size_t>(y)].notehead;
                    }
                    if (stop || start) {
                        out += "<notations>";
                        if (stop) {
                            out += "<tied type=\"stop\"/>";
                        }
                        if (start) {
                            out += "<tied type=\"start\"/>";
                        }
                        out += "</notations>";
                    }
                    out += "</note>\n";
                    chord = true;
                });
            }
        }
        position_ += piece;
        units -= piece;
        first = false;
        if (position_ % measure == 0) {
            out += "</measure>\n";
        }
    }
}

// Writes the pending event, if there is one. next holds the rows of the column that follows; an
// empty set lets no note tie onward.
void MusicXmlWriter::Flush(const RowSet& next, std::string& out) {
    if (!pending_) {
        return;
    }
    // With hold, rows 10 and 12 followed by 12 and 15 tie row 12 alone. AddColumns finds the same
    // rows for the next event's tiedIn, so both ends of a tie agree.
    const RowSet tiedOut = hold_ ? Both(event_.rows, next) : RowSet{};
    Write(event_.rows, event_.columns * timing_.columnUnits, event_.tiedIn, tiedOut, out);
    pending_ = false;
}

// Takes effect at the next AddColumns, and for its first column only.
void MusicXmlWriter::StartPass() {
    passStarts_ = true;
}

void MusicXmlWriter::AddColumns(const RowSet& rows, std::int64_t count, std::string& out) {
    while (count > 0) {
        // A silent column goes on a rest; with hold, the same rows go on sounding, except into
        // the first column of a pass, where every note is struck afresh.
        const bool afresh = passStarts_;
        passStarts_ = false;
        // Five equal columns of notes become one event with hold, since the second turn of the
        // loop takes the other four, and five events without it. Rests merge even across the start
        // of a pass, having nothing to strike.
        if (pending_ && rows == event_.rows && (rows.Empty() || (hold_ && !afresh))) {
            event_.columns += count;
            return;
        }
        // Must run before event_ is overwritten. At the start of a pass the empty set ends the
        // held notes without a tie, matching the empty tiedIn below.
        Flush(afresh ? RowSet{} : rows, out);
        event_.rows = rows;
        event_.tiedIn = hold_ && !afresh ? Both(lastRows_, rows) : RowSet{};
        event_.columns = 1;
        pending_ = true;
        lastRows_ = rows;
        --count;
    }
}

void MusicXmlWriter::FinishPart(std::string& out) {
    // A rest at the end goes on to the end of the last measure, with the rests that fill it; a
    // part without columns has one measure of rest.
    std::int64_t rest = 0;
    // The pending rest is held back and joined to the filling, so that a measure left wholly empty
    // is written as one measure rest.
    if (pending_ && event_.rows.Empty()) {
        rest = event_.columns * timing_.columnUnits;
        pending_ = false;
    }
    // Has to come before position_ is read, since writing the last notes moves it.
    Flush(RowSet{}, out);
    const std::int64_t measure = timing_.MeasureUnits();
    const std::int64_t end = position_ + rest;
    // With measures of 32 units, position 24 and a pending rest of 4, end is 28 and the rest grows
    // to 8. The outer remainder makes the filling 0 when the part already ends on a barline.
    rest += end == 0 ? measure : (measure - end % measure) % measure;
    Write(RowSet{}, rest, {}, {}, out);
    if (clef_.ottava != 0) {
        // The octave line ends with the part's last measure.
        constexpr std::string_view kClose = "</measure>\n";
        // out is sure to end with this tag: the last event stays pending until this call, and the
        // rest above fills the measure. The tag is cut off so that the direction lands inside the
        // measure, then put back.
        out.resize(out.size() - kClose.size());
        out +=
            "<direction><direction-type><octave-shift type=\"stop\" size=\"8\"/></direction-type>"
            "</direction>\n";
        out += kClose;
    }
    if (writtenPasses_ > 1) {
        // The passes: back to the start of the range as often as it plays again.
        constexpr std::string_view kClose = "</measure>\n";
        // The tag is there to cut again because the octave line's branch restored it. The barline
        // comes last, at the measure's right edge.
        out.resize(out.size() - kClose.size());
        out +=
            "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
            "direction=\"backward\" times=\"" +
            std::to_string(writtenPasses_) + "\"/></barline>\n";
        out += kClose;
    }
    out += "</part>\n";
}

// Appends the next piece to out and answers false when nothing is left. stage_ runs from below 0
// (the header) through the part indices to parts (the closing tag) and one beyond (the end).
bool MusicXmlWriter::Next(std::string& out) {
    const int parts = std::max(piece_.Tracks(), 1);
    // Written once between repeat barlines: the first pass's blocks.
    const int blocks = performance_.Blocks() / writtenPasses_;
    if (stage_ < 0) {
        Header(out);
        stage_ = 0;
        block_ = 0;
        return true;
    }
    if (stage_ < parts) {
        if (block_ == 0) {
            StartPart(stage_, out);
        }
        if (piece_.Tracks() == 0) {
            // With no columns either, this adds nothing and FinishPart writes the one measure of
            // rest.
            AddColumns(RowSet{}, performance_.Columns(), out);
        } else if (block_ < blocks) {
            // One block a call keeps the pieces small. The pending event outlives the call, so a
            // note held across two blocks stays one event.
            MusicXmlVisitor visitor{*this, out};
            performance_.WalkSounding(stage_, block_, visitor);
        }
        ++block_;
        // Testing after the count lets a part with no blocks finish in its first call.
        if (block_ >= blocks || piece_.Tracks() == 0) {
            FinishPart(out);
            ++stage_;
            block_ = 0;
        }
        return true;
    }
    if (stage_ == parts) {
        out += "</score-partwise>\n";
        ++stage_;
        return true;
    }
    return false;
}

// Answers false at the first piece the sink refuses, which leaves the document unfinished.
bool WriteMusicXml(const Performance& performance, std::string_view title, ByteSink& sink) {
    MusicXmlWriter writer(performance, title);
    std::string piece;
    while (true) {
        // Next appends, so the buffer is emptied before each call or earlier pieces would be
        // written again.
        piece.clear();
        if (!writer.Next(piece)) {
            return true;
        }
        if (!sink.Write(piece)) {
            return false;
        }
    }
}

}  // namespace pictone
