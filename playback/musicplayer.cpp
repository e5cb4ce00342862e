#include "playback/musicplayer.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"

namespace pictone {

namespace {

// ALSA writes a line to standard error for every device of its configuration that does not
// exist on this machine while PortAudio looks for devices; the window has nowhere to show them.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Likewise JACK, which PortAudio asks for a server first: without one it says so on standard error.
void IgnoreJackMessage(const char*) {}

// Samples written to the device at a time: 1024 are 23 ms, so Stop is quick.
constexpr unsigned long kPlayBlock = 1024;

}  // namespace

AudioOutput::AudioOutput() {
    probe_ = std::async(std::launch::async, [] {
                 Probe probe;
                 snd_lib_error_set_handler(IgnoreAlsaMessage);
                 jack_set_error_function(IgnoreJackMessage);
                 jack_set_info_function(IgnoreJackMessage);
                 // Read ALSA's configuration afresh (HOME's .asoundrc included), in case an
                 // earlier session in this process read it.
                 snd_config_update_free_global();
                 if (Pa_Initialize() != paNoError) {
                     return probe;
                 }
                 probe.initialised = true;
                 const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
                 if (device != paNoDevice && Pa_GetDeviceInfo(device) != nullptr &&
                     Pa_GetDeviceInfo(device)->maxOutputChannels > 0) {
                     probe.device = device;
                 }
                 return probe;
             }).share();
}

AudioOutput::~AudioOutput() {
    if (probe_.get().initialised) {
        Pa_Terminate();
    }
}

bool AudioOutput::Ready() const {
    return probe_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool AudioOutput::Available() {
    return probe_.get().device >= 0;
}

int AudioOutput::Device() {
    return probe_.get().device;
}

namespace {

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool MusicPlayer::Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
                       std::int64_t first) {
    Stop();
    {
        std::lock_guard lock(errorMutex_);
        error_.clear();
    }
    if (!output_.Available()) {
        return false;
    }
    // The built-in length until the worker has made its sample source.
    total_ = RenderedSamples(timing, notes->Columns(), kSampleRate);
    first = std::clamp<std::int64_t>(first, 0, notes->Columns());
    startSample_ = ColumnStartSample(timing, first, kSampleRate);
    played_ = startSample_.load();
    latency_ = 0;
    handedAt_ = SteadyNanoseconds();
    stop_ = false;
    playing_ = true;
    worker_ = std::thread(&MusicPlayer::Run, this, std::move(notes), timing, first, bank_,
                          output_.Device());
    return true;
}

void MusicPlayer::Stop() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    playing_ = false;
}

std::int64_t MusicPlayer::HeardSample() const {
    const std::int64_t played = played_.load();
    const std::int64_t since = SteadyNanoseconds() - handedAt_.load();
    const std::int64_t heard = played - latency_.load() + since * kSampleRate / 1'000'000'000;
    return std::clamp(heard, startSample_.load(), played);
}

std::string MusicPlayer::Error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

void MusicPlayer::Run(std::unique_ptr<NoteSource> notes, MusicTiming timing, std::int64_t first,
                      std::string bank, int device) {
    auto fail = [&](PaError code) {
        std::lock_guard lock(errorMutex_);
        error_ = Pa_GetErrorText(code);
    };
    const std::unique_ptr<SampleSource> source =
        MakeSampleSource(*notes, timing, kSampleRate, bank, first);
    if (!source) {
        std::lock_guard lock(errorMutex_);
        error_ = "the sound bank \"" + bank + "\" cannot be loaded";
        playing_ = false;
        return;
    }
    total_ = source->TotalSamples();
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowOutputLatency;
    PaStream* stream = nullptr;
    PaError code = Pa_OpenStream(&stream, nullptr, &parameters, kSampleRate, kPlayBlock, paNoFlag,
                                 nullptr, nullptr);
    if (code == paNoError) {
        code = Pa_StartStream(stream);
    }
    if (code != paNoError) {
        fail(code);
        if (stream != nullptr) {
            Pa_CloseStream(stream);
        }
        playing_ = false;
        return;
    }
    if (const PaStreamInfo* info = Pa_GetStreamInfo(stream)) {
        latency_ = static_cast<std::int64_t>(info->outputLatency * kSampleRate);
    }
    std::vector<std::int16_t> block(kPlayBlock);
    bool failed = false;
    while (!stop_ && !failed) {
        const std::size_t count = source->Render(block);
        if (count == 0) {
            break;
        }
        // Written only as far as the device has room, so that a device that stalls never keeps
        // Stop waiting: between writes the worker looks at the stop flag every few milliseconds.
        std::size_t done = 0;
        while (done < count && !stop_) {
            const long room = Pa_GetStreamWriteAvailable(stream);
            if (room < 0) {
                fail(static_cast<PaError>(room));
                failed = true;
                break;
            }
            if (room == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const auto part = std::min(count - done, static_cast<std::size_t>(room));
            code = Pa_WriteStream(stream, block.data() + done, static_cast<unsigned long>(part));
            // An underrun (the device played everything before the next block came) loses
            // nothing.
            if (code != paNoError && code != paOutputUnderflowed) {
                fail(code);
                failed = true;
                break;
            }
            done += part;
            played_ += static_cast<std::int64_t>(part);
            handedAt_ = SteadyNanoseconds();
        }
    }
    if (stop_) {
        Pa_AbortStream(stream);  // drops what the device still holds
    } else {
        Pa_StopStream(stream);  // lets it play out
    }
    Pa_CloseStream(stream);
    playing_ = false;
}

}  // namespace pictone
