/*
 * Keeps the sounding notes and drums in two lists and mixes them block by block. Strikes append to
 * a list with a number from one shared counter, so both lists stay sorted by number, and the later
 * calls that lengthen a note or cut a drum short find it by binary search. Those calls change only
 * the held time, which moves the release; Render reads it afresh for each block and drops what has
 * ended.
 */
#include "sound/voices.h"

#include <algorithm>

namespace pictone {

std::uint64_t VoiceSet::Strike(const Oscillator& oscillator, const Envelope& envelope,
                               std::int64_t start, std::int64_t held, float gain) {
    voices_.push_back({oscillator, &envelope, start, held, gain, next_});
    return next_++;
}

std::uint64_t VoiceSet::StrikeDrum(const DrumVoice& drum, const Envelope& envelope,
                                   std::int64_t start, std::int64_t held, float gain) {
    drums_.push_back({drum, &envelope, start, held, gain, next_});
    return next_++;
}

void VoiceSet::Choke(std::uint64_t number, std::int64_t at) {
    const auto found = std::lower_bound(
        drums_.begin(), drums_.end(), number,
        [](const Drum& voice, std::uint64_t wanted) { return voice.number < wanted; });
    if (found != drums_.end() && found->number == number) {
        // The new length can only shrink: with start 1000 and held 500, at 1200 gives 200, while
        // at 1600 keeps 500. An at before the start gives 0, so the release begins at once.
        found->held = std::clamp<std::int64_t>(at - found->start, 0, found->held);
    }
}

bool VoiceSet::Extend(std::uint64_t number, std::int64_t more) {
    const auto found = std::lower_bound(
        voices_.begin(), voices_.end(), number,
        [](const Voice& voice, std::uint64_t wanted) { return voice.number < wanted; });
    // The search stops at the first number not below the wanted one, so with 3 and 5 left, looking
    // for 4 lands on 5. A drum's number is not found here either.
    if (found == voices_.end() || found->number != number) {
        return false;
    }
    found->held += more;
    return true;
}

void VoiceSet::Render(std::int64_t first, int count, float* mix) {
    const std::int64_t last = first + count;
    for (Voice& voice : voices_) {
        const Envelope& envelope = *voice.envelope;
        const std::int64_t voiceEnd = voice.start + voice.held + envelope.release;
        const std::int64_t from = std::max(first, voice.start);
        const std::int64_t to = std::min(last, voiceEnd);
        if (from >= to) {
            continue;
        }
        std::int64_t t = from - voice.start;
        const std::int64_t tEnd = to - voice.start;
        // For a block from 1000 and a voice starting at 1200, writing begins at mix[200] with t at
        // 0.
        float* out = mix + (from - first);
        voice.oscillator.Seek(t);
        while (t < tEnd) {
            // Each pass covers one straight piece of the envelope, cut at the block's end; a
            // segment must end after t or the loop would not advance.
            const EnvelopeSegment segment = EnvelopeAt(envelope, voice.held, t);
            const std::int64_t segmentEnd = std::min(segment.end, tEnd);
            const float level = voice.gain * segment.level;
            const float slope = voice.gain * segment.slope;
            if (slope == 0.0f) {
                for (; t < segmentEnd; ++t) {
                    *out++ += level * voice.oscillator.Tick();
                }
            } else {
                for (; t < segmentEnd; ++t) {
                    // The ramp is measured from the segment's own first sample, not from where
                    // this block entered it, so a block boundary inside a ramp leaves the gain
                    // unchanged.
                    const float gain = level + slope * static_cast<float>(t - segment.first);
                    *out++ += gain * voice.oscillator.Tick();
                }
            }
        }
    }
    for (Drum& voice : drums_) {
        const std::int64_t voiceEnd = voice.start + voice.held + voice.envelope->release;
        const std::int64_t from = std::max(first, voice.start);
        const std::int64_t to = std::min(last, voiceEnd);
        if (from >= to) {
            continue;
        }
        std::int64_t t = from - voice.start;
        const std::int64_t tEnd = to - voice.start;
        float* out = mix + (from - first);
        voice.drum.Skip(t);
        while (t < tEnd) {
            const EnvelopeSegment segment = EnvelopeAt(*voice.envelope, voice.held, t);
            const std::int64_t segmentEnd = std::min(segment.end, tEnd);
            for (; t < segmentEnd; ++t) {
                const float gain =
                    voice.gain *
                    (segment.level + segment.slope * static_cast<float>(t - segment.first));
                *out++ += gain * voice.drum.Tick();
            }
        }
    }
    // A voice ending exactly at last has already given its final sample, last - 1. Erasing keeps
    // the order of the rest, which the binary searches need.
    std::erase_if(voices_, [&](const Voice& voice) {
        return voice.start + voice.held + voice.envelope->release <= last;
    });
    std::erase_if(drums_, [&](const Drum& voice) {
        return voice.start + voice.held + voice.envelope->release <= last;
    });
}

}  // namespace pictone
