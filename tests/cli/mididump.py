"""Prints what a MIDI file holds, one event a line with absolute ticks, as read by mido.

Used by the MIDI tests so that the files are checked by a reader this project did not write.
Lines: "file FORMAT DIVISION TRACKS", then per event "name T TEXT", "tempo T TICK US",
"timesig T TICK NUM DEN", "program T TICK CHANNEL PROGRAM", "control T TICK CHANNEL CONTROL
VALUE", "note T TICK CHANNEL KEY VELOCITY"
(a note-off as velocity 0), "end T TICK", "other T TICK TYPE"; T is the track's index.
Empty text events (fillers between long silences) are left out.
"""
import sys

import mido


def main(path):
    midi = mido.MidiFile(path)
    print("file", midi.type, midi.ticks_per_beat, len(midi.tracks))
    for index, track in enumerate(midi.tracks):
        tick = 0
        for message in track:
            tick += message.time
            kind = message.type
            if kind == "track_name":
                print("name", index, message.name)
            elif kind == "set_tempo":
                print("tempo", index, tick, message.tempo)
            elif kind == "time_signature":
                print("timesig", index, tick, message.numerator, message.denominator)
            elif kind == "program_change":
                print("program", index, tick, message.channel, message.program)
            elif kind == "control_change":
                print("control", index, tick, message.channel, message.control, message.value)
            elif kind in ("note_on", "note_off"):
                velocity = message.velocity if kind == "note_on" else 0
                print("note", index, tick, message.channel, message.note, velocity)
            elif kind == "end_of_track":
                print("end", index, tick)
            elif kind == "text" and message.text == "":
                pass
            else:
                print("other", index, tick, kind)


if __name__ == "__main__":
    main(sys.argv[1])
