#include "sound/envelope.h"

#include <algorithm>

namespace pictone {

Envelope NoteEnvelope(int sampleRate, std::int64_t shortestNote) {
    Envelope envelope;
    envelope.attack = std::max<std::int64_t>(1, sampleRate * 3 / 1000);
    envelope.decay = std::max<std::int64_t>(1, sampleRate * 80 / 1000);
    envelope.sustain = 0.5f;
    envelope.release = std::clamp<std::int64_t>(shortestNote, 0, sampleRate * 20 / 1000);
    return envelope;
}

Envelope FamilyEnvelope(int family, int sampleRate, std::int64_t shortestNote) {
    struct Shape {
        int attackMs;
        int decayMs;
        float sustain;
        int releaseMs;
    };
    static constexpr Shape kShapes[16] = {
        {2, 900, 0.0f, 60},      // piano: struck, dying away
        {1, 500, 0.0f, 80},      // chromatic percussion: a short ring
        {8, 1, 1.0f, 40},        // organ: on and off
        {2, 1200, 0.0f, 50},     // guitar: plucked
        {3, 600, 0.3f, 40},      // bass
        {120, 100, 0.85f, 100},  // strings: a slow bow
        {200, 1, 1.0f, 150},     // ensemble: a slow swell
        {40, 80, 0.8f, 60},      // brass
        {25, 60, 0.8f, 50},      // reed
        {60, 1, 1.0f, 60},       // pipe: breath
        {5, 1, 1.0f, 30},        // synth lead
        {250, 1, 1.0f, 200},     // synth pad
        {10, 300, 0.4f, 100},    // synth effects
        {2, 900, 0.1f, 60},      // ethnic: plucked
        {1, 200, 0.0f, 30},      // percussive: a knock
        {20, 400, 0.5f, 100},    // sound effects
    };
    const Shape& shape = kShapes[family];
    Envelope envelope;
    envelope.attack = std::max<std::int64_t>(1, std::int64_t{sampleRate} * shape.attackMs / 1000);
    envelope.decay = std::max<std::int64_t>(1, std::int64_t{sampleRate} * shape.decayMs / 1000);
    envelope.sustain = shape.sustain;
    envelope.release = std::clamp<std::int64_t>(shortestNote, 0,
                                                std::int64_t{sampleRate} * shape.releaseMs / 1000);
    return envelope;
}

namespace {

// The held part (attack, decay, sustain) as if the note were held forever.
EnvelopeSegment HeldSegment(const Envelope& envelope, std::int64_t t) {
    if (t < envelope.attack) {
        return {0, envelope.attack, 0.0f, 1.0f / static_cast<float>(envelope.attack)};
    }
    const std::int64_t decayEnd = envelope.attack + envelope.decay;
    if (t < decayEnd) {
        return {envelope.attack, decayEnd, 1.0f,
                (envelope.sustain - 1.0f) / static_cast<float>(envelope.decay)};
    }
    return {decayEnd, INT64_MAX, envelope.sustain, 0.0f};
}

float LevelOf(const EnvelopeSegment& segment, std::int64_t t) {
    return segment.level + segment.slope * static_cast<float>(t - segment.first);
}

}  // namespace

EnvelopeSegment EnvelopeAt(const Envelope& envelope, std::int64_t held, std::int64_t t) {
    if (t < held) {
        EnvelopeSegment segment = HeldSegment(envelope, t);
        segment.end = std::min(segment.end, held);
        return segment;
    }
    // The release starts from the level the held part would have at `held` and falls to 0.
    const float start = LevelOf(HeldSegment(envelope, held), held);
    return {held, held + envelope.release, start,
            envelope.release > 0 ? -start / static_cast<float>(envelope.release) : 0.0f};
}

float EnvelopeGain(const Envelope& envelope, std::int64_t held, std::int64_t t) {
    if (t < 0 || t >= held + envelope.release) {
        return 0.0f;
    }
    return std::max(0.0f, LevelOf(EnvelopeAt(envelope, held, t), t));
}

}  // namespace pictone
