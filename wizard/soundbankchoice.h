// What plays audio files and Play in the wizard: "built-in" (the synthesiser) or one of the
// SoundFont banks found on this computer; for Play also a MIDI output port (pictone's own, which
// other programs connect to, and those of the ALSA sequencer and JACK, looked for again whenever
// the list opens). A label and a drop-down list; the choice the user makes is remembered for the
// next window (QSettings of organisation and application "pictone", keys "sound/bank" and
// "sound/midiport").
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "playback/midiports.h"
#include "res/resstrs.h"

class QComboBox;
class QLabel;

namespace pictone {

class SoundBankChoice : public QWidget {
    Q_OBJECT

  public:
    explicit SoundBankChoice(QWidget* parent = nullptr);

    // Lists "built-in" and `banks` (paths, shown by file name with the path as tooltip; a name
    // wider than the list is shortened in its middle) with the
    // current texts, and selects `chosen` (the command line's -b, added when it is not among the
    // banks); without one, the choice remembered from an earlier window, when it is still listed.
    void Fill(const std::vector<std::string>& banks, const std::string& chosen,
              const ResStrs& texts);

    // Selects the entry of `bank` (empty: built-in) when it is listed, as a picture that remembers
    // its bank asks; answers whether it is. Nothing is remembered for the next window.
    bool Select(const std::string& bank);

    // The chosen bank's path; empty for built-in and for a MIDI port.
    std::string Bank() const;
    // The chosen MIDI port (kOwnMidiPort for pictone's own); empty unless a port is chosen.
    std::string MidiPort() const;

    // How the ports are looked for (FindMidiPorts unless a test says otherwise); the list is
    // filled again at once.
    void SetPortFinder(std::function<MidiPorts()> find);

  signals:
    // The user chose another entry.
    void bankChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shortens the names that are wider than the list in the middle.
    void FitNames();
    // Lists the MIDI ports found now in place of those listed before, keeping the choice.
    void ListPorts();
    // Selects the entry of `port`, when it is listed.
    bool SelectPort(const std::string& port);

    QLabel* label_;
    QComboBox* list_;
    const ResStrs* texts_ = nullptr;
    std::function<MidiPorts()> findPorts_ = FindMidiPorts;
};

// The settings key the choice is remembered under.
inline constexpr const char* kSoundBankSetting = "sound/bank";
inline constexpr const char* kMidiPortSetting = "sound/midiport";

}  // namespace pictone
