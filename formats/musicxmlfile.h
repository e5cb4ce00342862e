// The score's notes as sheet music: a partwise MusicXML 4.0 file, one part per colour track in the
// score's order, made part by part as the column walk goes, in pieces of bounded size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/musicxmllayout.h"
#include "formats/musicxmlpercussion.h"
#include "music/music.h"
#include "music/notation.h"
#include "music/performance.h"
#include "platform/bytesink.h"

namespace pictone {

// Makes the file piece by piece: the header and part list, then every part a block of the walk at
// a time, then the end. Each part is named like its colour item ("A(DC1E28)"), has its instrument
// (program 1..128 and the MIDI file's channel), 4/4 time, the key signature of the arrangement's
// scale and a clef for its range; the page's staff size lets a whole system fit one A4 page; the
// first part carries the tempo as a metronome mark and a <sound tempo>. Every column of a part is a
// chord of its rows' pitches or a rest; a held run (a track that holds) and every note that crosses
// a barline or is longer than one standard value is written as standard values tied to each other
// (<tie> and <tied>); the last measure is filled with rests. A drum track is a percussion part (see
// musicxmlpercussion.h). Every row must be writable (RowsWritable).
class MusicXmlWriter {
  public:
    // performance must outlive the writer. title names the work (the picture's file name).
    MusicXmlWriter(const Performance& performance, std::string_view title);

    // Appends the next piece of the file to out; answers false, appending nothing, once the
    // whole file has been made.
    bool Next(std::string& out);

  private:
    // A stretch of a part's columns with the same rows sounding (one column each, unless the
    // track holds or the stretch is silent).
    struct Event {
        std::int64_t columns = 0;
        RowSet rows;
        RowSet tiedIn;  // rows that go on from the event before
    };

    void Header(std::string& out);
    void StartPart(int t, std::string& out);
    void FinishPart(std::string& out);
    // The next column starts a pass of the range: nothing is tied into it.
    void StartPass();
    // Adds `count` columns of the current part with `rows` sounding.
    void AddColumns(const RowSet& rows, std::int64_t count, std::string& out);
    // Writes the pending event, tying into the rows of `next` where the track holds.
    void Flush(const RowSet& next, std::string& out);
    // Writes `units` units from the current position: the rows (a rest when empty), split at
    // barlines and into standard values.
    void Write(const RowSet& rows, std::int64_t units, const RowSet& tiedIn, const RowSet& tiedOut,
               std::string& out);
    void OpenMeasureIfDue(std::string& out);
    // The first part's metronome mark, in its first measure.
    void TempoMark(std::string& out) const;

    friend struct MusicXmlVisitor;

    const Performance& performance_;
    const Piece& piece_;
    NotationTiming timing_;
    KeySignature key_;
    std::string title_;
    std::vector<std::string> pitches_;  // the <pitch> element of each picture row
    std::vector<PartSpan> spans_;       // each part's keys and clef, found by the header

    int writtenPasses_ = 1;  // the passes a repeat barline counts; 1: every pass written out
    int stage_ = -1;         // -1 header, 0..tracks-1 the parts, tracks the end, tracks + 1 done
    int block_ = 0;
    // The current part.
    bool hold_ = false;
    bool passStarts_ = false;  // the next column added starts a pass after the first
    Clef clef_;
    std::int64_t position_ = 0;  // units from the part's start
    bool pending_ = false;
    Event event_;
    RowSet lastRows_;  // the rows of the last column added
    std::vector<NoteValue> values_;
    bool drums_ = false;                      // the current part is a percussion part
    std::vector<PercussionNote> percussion_;  // its notes of each picture row
};

// Writes the whole file to sink. Answers false when the sink refused bytes.
bool WriteMusicXml(const Performance& performance, std::string_view title, ByteSink& sink);

}  // namespace pictone
