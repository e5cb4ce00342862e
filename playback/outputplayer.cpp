/*
 * Switches Play between audio device and MIDI port, stopping the old player while Current()
 * reaches it.
 */
#include "playback/outputplayer.h"

namespace pictone {

void OutputPlayer::SetMidiPort(const std::string& port) {
    Stop();
    if (port.empty()) {
        midi_.reset();
    } else if (midi_) {
        midi_->SetPort(port);
    } else {
        midi_ = std::make_unique<MidiPortPlayer>(port);
    }
}

}  // namespace pictone
