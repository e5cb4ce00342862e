// The player behind the window's Play: the audio device (through the chosen sound bank, if any),
// or a MIDI port when one is chosen. Whichever plays, the transport sees one Player.
#pragma once

#include <memory>
#include <string>

#include "playback/midiportplayer.h"
#include "playback/musicplayer.h"

namespace pictone {

class OutputPlayer final : public Player {
  public:
    // audio must outlive the player.
    explicit OutputPlayer(AudioOutput& audio) : audio_(audio) {}

    // The sound bank the audio device plays through (empty: the built-in synthesiser).
    void SetBank(std::string bank) { audio_.SetBank(std::move(bank)); }
    // The MIDI port that plays from now on (pictone's own port opens at once); empty: the audio
    // device. Stops what plays.
    void SetMidiPort(const std::string& port);

    bool Ready() const override { return Current().Ready(); }
    bool Available() override { return Current().Available(); }
    bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
              std::int64_t first) override {
        return Current().Play(std::move(notes), timing, first);
    }
    void Stop() override { Current().Stop(); }
    bool Playing() const override { return Current().Playing(); }
    std::int64_t HeardSample() const override { return Current().HeardSample(); }
    std::string Error() const override { return Current().Error(); }

  private:
    Player& Current() { return midi_ ? static_cast<Player&>(*midi_) : audio_; }
    const Player& Current() const { return midi_ ? static_cast<const Player&>(*midi_) : audio_; }

    MusicPlayer audio_;
    std::unique_ptr<MidiPortPlayer> midi_;  // while a MIDI port is chosen
};

}  // namespace pictone
