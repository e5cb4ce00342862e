// The loudness of one struck note over time: a short attack, a decay to a sustained level while the
// note is held, and a short release after it, each a straight line, so that repeated notes are
// heard as separate strikes and nothing clicks.
#pragma once

#include <cstdint>

namespace pictone {

struct Envelope {
    std::int64_t attack = 0;   // samples from silence to full level
    std::int64_t decay = 0;    // samples from full level down to sustain
    float sustain = 1.0f;      // level held until the note ends (0..1)
    std::int64_t release = 0;  // samples from the level at the note's end to silence
};

// The envelope of every note at `sampleRate`: 3 ms attack, 80 ms decay to half level, and a 20 ms
// release cut to `shortestNote` samples, so that the release of one column's notes is over before
// the next column's notes are released in turn (the mix's headroom relies on it).
Envelope NoteEnvelope(int sampleRate, std::int64_t shortestNote);

// The envelope of a General MIDI family's notes (0..15): struck and decaying to silence for pianos,
// chromatic percussion, guitars and the percussive family, sustained for organs and the synth
// lead, a slow bow for strings, a slower swell for ensembles and pads, breath for pipes, and so on.
// The release is cut to `shortestNote` samples, as for NoteEnvelope.
Envelope FamilyEnvelope(int family, int sampleRate, std::int64_t shortestNote);

// A straight stretch of a note's gain: gain(t) = level + slope × (t - first) for first <= t < end.
struct EnvelopeSegment {
    std::int64_t first = 0;
    std::int64_t end = 0;
    float level = 0.0f;
    float slope = 0.0f;
};

// The stretch that holds sample `t` (0 <= t < held + release) of a note held for `held` samples.
EnvelopeSegment EnvelopeAt(const Envelope& envelope, std::int64_t held, std::int64_t t);

// The gain at sample t of a note held for `held` samples: 0 outside 0 <= t < held + release.
float EnvelopeGain(const Envelope& envelope, std::int64_t held, std::int64_t t);

}  // namespace pictone
