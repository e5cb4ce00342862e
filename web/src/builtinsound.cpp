// The page's sound: the built-in synthesiser only. A SoundFont bank needs FluidSynth, which the
// page does not link, so a bank path gives no sample source and the caller reports the bank as
// unusable, as it does for a bank that does not load.
#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"

namespace pictone {

std::unique_ptr<SampleSource> MakeSampleSource(NoteSource& notes, const MusicTiming& timing,
                                               int sampleRate, const std::string& bankPath,
                                               std::int64_t firstColumn, std::size_t, int) {
    if (!bankPath.empty()) {
        return nullptr;
    }
    return std::make_unique<Synthesiser>(notes, timing, sampleRate, firstColumn);
}

std::unique_ptr<SampleSource> MakeBankSampleSource(NoteSource&, const MusicTiming&, int, BankFile,
                                                   std::int64_t, std::size_t, int) {
    return nullptr;
}

void SilenceFluidSynth() {}

}  // namespace pictone
