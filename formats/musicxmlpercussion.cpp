#include "formats/musicxmlpercussion.h"

#include <array>

#include "music/drumkit.h"

namespace pictone {

namespace {

// The instrument id of key `key` in a part: "P3-I37" (the key counted from 1, as MIDI readers
// show it).
std::string InstrumentId(const std::string& partId, int key) {
    return partId + "-I" + std::to_string(key + 1);
}

bool CymbalOrHat(int key) {
    switch (key) {
        case 42:
        case 44:
        case 46:
        case 49:
        case 51:
        case 52:
        case 53:
        case 55:
        case 57:
        case 59:
            return true;
        default:
            return false;
    }
}

// Collects the rows a track sounds anywhere.
struct PlayedRows {
    RowSet all;
    void Column(const RowSet& rows, int /*x*/) {
        all.low |= rows.low;
        all.high |= rows.high;
    }
    void Repeat(const RowSet& /*rows*/, int /*count*/) {}
};

}  // namespace

std::vector<PercussionNote> PercussionNotes(const Performance& performance, int t,
                                            const std::string& partId) {
    const Piece& piece = performance.Source();
    std::vector<PercussionNote> notes(static_cast<std::size_t>(piece.Height()));
    for (int y = 0; y < piece.Height(); ++y) {
        // The bottom row in the bottom space (F4), each row above one step higher, up to E9 (the
        // highest octave MusicXML writes is 9); the rows above start again from F4.
        const int step = 3 + (piece.Height() - 1 - y) % 35;
        PercussionNote& note = notes[static_cast<std::size_t>(y)];
        note.unpitched = "<unpitched><display-step>";
        note.unpitched += "CDEFGAB"[step % 7];
        note.unpitched +=
            "</display-step><display-octave>" + std::to_string(4 + step / 7) + "</display-octave>";
        note.unpitched += "</unpitched>";
        const int key = performance.KeyOfRow(t, y);
        note.instrument = "<instrument id=\"" + InstrumentId(partId, key) + "\"/>";
        if (CymbalOrHat(key)) {
            note.notehead = "<notehead>x</notehead>";
        }
    }
    return notes;
}

std::string PercussionInstruments(const Performance& performance, int t,
                                  const std::string& partId) {
    PlayedRows played;
    for (int block = 0; block < performance.Blocks(); ++block) {
        performance.WalkSounding(t, block, played);
    }
    std::array<bool, 128> used{};
    played.all.ForEachBottomUp(
        [&](int y) { used[static_cast<std::size_t>(performance.KeyOfRow(t, y))] = true; });
    if (played.all.Empty()) {
        used[DrumKit()[0]] = true;
    }
    const TrackSound channelSound = performance.ChannelSound(t);
    std::string instruments;
    std::string midi;
    for (const int key : DrumKit()) {
        if (!used[static_cast<std::size_t>(key)]) {
            continue;
        }
        const std::string id = InstrumentId(partId, key);
        instruments += "<score-instrument id=\"" + id + "\"><instrument-name>" +
                       std::string(DrumName(key)) + "</instrument-name></score-instrument>";
        midi += "<midi-instrument id=\"" + id + "\"><midi-channel>" +
                std::to_string(kDrumChannel + 1) + "</midi-channel><midi-program>1</midi-program>" +
                "<midi-unpitched>" + std::to_string(key + 1) + "</midi-unpitched>";
        if (channelSound.volumeChosen) {
            // MusicXML's volume is a percentage of the MIDI channel volume's 127.
            const int tenths = (channelSound.volume * 1000 + 63) / 127;
            midi += "<volume>" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                    "</volume>";
        }
        midi += "</midi-instrument>";
    }
    return instruments + midi + "</score-part>\n";
}

std::string PercussionAttributes(int divisions) {
    return "<attributes><divisions>" + std::to_string(divisions) +
           "</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</"
           "beat-type></time><clef><sign>percussion</sign><line>2</line></clef></attributes>\n";
}

}  // namespace pictone
