/*
 * Supplies the default texts of the command line and the wizard window. A Res value, cast to an
 * index, picks a row of kTable, and ResetToDefaults puts that row's text at the same index of
 * current_, so the order of the rows ties an identifier to its text. kTable is constant and
 * shared, while a ResStrs keeps copies of its own, which its constructor fills. ResourceIdentifier
 * builds a text's full name from the table alone, whatever a ResStrs holds. The long help and
 * version texts stand ahead of the table because its rows refer to them by name.
 */
#include "res/resstrs.h"

namespace pictone {

namespace {

// The quoted pieces have no commas between them, so they join into one string, and a line ends
// only where a piece says \r\n; a piece added without it would run into the next. The last piece
// has none, so whoever prints the text or appends another block has to supply the break. The
// options go by letter, the lower-case form ahead of the upper-case one (-o, -O, then -p). Options
// with a block of their own, such as -H or -b, are not repeated here. The view points into the
// literal, which lives as long as the program.
constexpr std::string_view kHelpText =
    "pictone - Bitmap -> Muse Data File converter\r\n"
    "Usage:\r\n"
    "  pictone [options] [bitmapfile]\r\n"
    "Options:\r\n"
    "  -c, --transparent-color=X,Y|RGB\r\n"
    "  -h, --help\r\n"
    "  -l, --note-length=STR\r\n"
    "  -o, --output-file=NAME\r\n"
    "  -O, --top-offset=INT\r\n"
    "  -p, --tempo=INT\r\n"
    "  -s, --stdout\r\n"
    "  -t, --no-use-transparent-color\r\n"
    "  -T, --use-transparent-color\r\n"
    "  -v, --version\r\n"
    "  -V, --verbose\r\n"
    "  -w, --no-wizard\r\n"
    "  -W, --with-wizard\r\n"
    "  -x, --note-type=0|1|2";

// The help's block about the music of MIDI and audio files, shown after the help text.
constexpr std::string_view kMusicHelpText =
    "Music of MIDI and audio files:\r\n"
    "  -H, --hold                a run of one color's pixels on one row is one held note\r\n"
    "  -i, --voices=LIST         per color track, such as A:flute:v90:hold,BC:33,D:mute\r\n"
    "                            (track letters or *, then an instrument 1-128, a General\r\n"
    "                            MIDI name or drums, vN a volume 0-127, mute, hold)\r\n"
    "  -k, --scale=[KEY-]SCALE   such as D-dorian: major (default), dorian, phrygian, lydian,\r\n"
    "                            mixolydian, minor, locrian, harmonic-minor, major-pentatonic,\r\n"
    "                            minor-pentatonic, blues, chromatic; KEY C to B, # or b after";

// Has no heading, unlike the music, offset and live blocks, so it reads properly only below an
// option list that has one. Its columns match the music block's: two spaces, the option, and a
// description that begins after 28 characters, which the wrapped lines reach with 28 spaces. For
// the first line the sum is 2 for the indent, 21 for the option with its argument and 5 of
// padding. When the option's spelling changes, the padding has to change with it to keep the
// descriptions in line.
constexpr std::string_view kSoundBankHelpText =
    "  -b, --sf2-sounds=FILE     audio files and Play through a SoundFont sound bank (.sf2);\r\n"
    "                            default: the first General MIDI bank in the usual folders,\r\n"
    "                            such as /usr/share/sounds/sf2";

// The help's block about the option that places the rows, shown after the music block.
constexpr std::string_view kNearC4HelpText =
    "Every output, the score included:\r\n"
    "  -M, --near-c4             the top offset (-O) that puts the rows heard around middle C\r\n"
    "                            (C4) in the scale of -k; of -M and -O the later one counts";

// The help's block about playing instead of writing a file, shown after the offset block.
constexpr std::string_view kLiveHelpText =
    "Playing instead of writing a file:\r\n"
    "  -P, --live=WHERE          play the music now: \"audio\" on the sound card (through -b's\r\n"
    "                            bank when given), \"pictone\" into pictone's own MIDI port, or\r\n"
    "                            into the MIDI port named WHERE (part of its name will do)";

constexpr std::string_view kVersionText =
    "pictone Version %0:s\r\n"
    "Copyright (C) %1:s the pictone developers";

// A row's position is its key: row 0 is "&Prev", row 17 the invalid color message, and a Res value
// has to equal the number of its row. A row put in or taken out midway shifts all later ones, so
// the enumeration must change at the same place. One row too many does not compile, but one too
// few does, leaving the end of the array value-initialised. In the texts, & goes before a
// caption's shortcut letter, | separates a file filter's labels from its patterns, and numbered
// marks take arguments, up to %3:s in resoffsetrows.
constexpr std::array<ResourceStringInfo, kResourceStringCount> kTable = {{
    {"resprevbuttoncaption", "&Prev"},
    {"resnextbuttoncaption", "&Next"},
    {"resfinishbuttoncaption", "&Finish"},
    {"rescancelbuttoncaption", "Cancel"},
    {"resbitmappathopendialogfilter", "Picture File|*.bmp;*.png;*.gif|All Files|*.*"},
    {"resbitmappathopendialogtitle", "Open Bitmap File"},
    {"resmuspathsavedialogfilter", "Muse Data File|*.mus|All Files|*.*"},
    {"resmuspathsavedialogtitle", "Save Muse Data File As"},
    {"resbitmappathlabelcaption", "Bitmap File Path:"},
    {"resusetransparentcolorcheckboxcaption", "Use Transparent Color"},
    {"restransparentcolorlabelcaption", "Select Transparent Color:"},
    {"resoffsetlabelcaption", "Top Offset:"},
    {"resnotetypelabelcaption", "Note Type:"},
    {"resnotelengthlabelcaption", "Note Length:"},
    {"restempolabelcaption", "Tempo:"},
    {"resmuspathlabelcaption", "Muse Data File Path:"},
    {"resewrongoptions", "Wrong commandline option(s)."},
    {"reseinvalidcolor", "Invalid color specification: \"%0:s\"."},
    {"reseinvalidoffset", "Invalid offset argument: \"%0:s\"."},
    {"resefilenotfound", "File not found."},
    {"resewrongimageformat", "Wrong image format."},
    {"reseimagetoohigh", "Image is too high."},
    {"resetoomanycolors", "Too many colors."},
    {"reseinvalidnotetype", "Invalid note type: \"%0:s\"."},
    {"reseinvalidtempo", "Invalid tempo value: \"%0:s\""},
    {"reseoffsetoutofrange", "Offset value is out of range. Treat as zero."},
    {"reseoptcneedsbitmap", "Commandline option -c needs bitmapfile."},
    {"reswoptionconflicts", "Commandline options conflict between \"%0:s\" and \"%1:s\"."},
    {"reswtoomuchfiles", "Too much source files."},
    {"reswstdoutignored", "Commandliine option -s is ignored on Microsoft Windows."},
    {"reswforceusetransparentcolor", "17 colors image needs transparent color."},
    {"reswfileexists", "File \"%0:s\" is exists. Overwrite it."},
    {"resiversion", kVersionText},
    {"resihelp", kHelpText},
    // Hearing the score: MIDI files.
    {"resmidipathsavedialogfilter", "MIDI File|*.mid;*.midi"},
    {"reseunplayablenotelength",
     "The note length \"%0:s\" cannot be played: give a whole number from 1 to 999, optionally "
     "followed by up to 7 dots (such as 16 or 8.)."},
    // The first use: the question before replacing a file, and the controls' tooltips.
    {"resreplacefiledialogtext", "The file \"%0:s\" already exists. Do you want to replace it?"},
    {"resprevbuttonhint", "Go back to the previous page."},
    {"resnextbuttonhint", "Go on to the next page."},
    {"resfinishbuttonhint", "Save the score to the file named above and close the window."},
    {"rescancelbuttonhint", "Close the window without saving anything."},
    {"resbitmappathedithint",
     "The picture to convert: a BMP, PNG or GIF file of up to 75 rows and 17 colors."},
    {"resbrowsbitmappathbuttonhint", "Choose the picture file."},
    {"respreviewhint",
     "The picture: each color becomes a track, each column a time step, each row a pitch."},
    {"respreviewscrollbarhint", "Scroll across a picture wider than the preview."},
    {"resusetransparentcolorcheckboxhint", "Leave one color of the picture silent."},
    {"restransparentcolorlistboxhint",
     "The color chosen here stays silent; every other color becomes a track."},
    {"resoffsetupdownhint",
     "Lower the picture by this many scale steps: %0:s to %1:s for this picture."},
    {"resnotetypecomboboxhint", "The note names written in the score."},
    {"resnotelengthedithint",
     "The length written after each track's first note, such as 32 or 16."},
    {"restempoupdownhint", "The tempo of the score, from 1 to 999."},
    {"resprogressbarhint", "How much of the score is built."},
    {"resmuspathedithint", "The file the score is saved to."},
    {"resbrowsmuspathbuttonhint", "Choose where to save the score."},
    {"resmusmemohint", "The score that Finish saves."},
    // Hearing the score: audio files and Play.
    {"resaudiopathsavedialogfilter", "Audio File|*.wav;*.flac;*.ogg;*.opus;*.mp3;*.aiff;*.aif"},
    {"resewavtoolarge",
     "The sound of this score would make \"%0:s\" larger than 4 GiB, more than a WAV file can "
     "hold: save it as FLAC (.flac) instead."},
    {"resplaybuttoncaption", "P&lay"},
    {"resstopbuttoncaption", "&Stop"},
    {"resplaybuttonnooutputhint", "No audio output was found, so the score cannot be played here."},
    {"reseplayfailed", "The score cannot be played: %0:s"},
    {"resplaybuttonhint", "Play the score on the audio output; click again to stop."},
    // Playing on every page with the picture, the colour legend, the offset's notes, reload,
    // export.
    {"resexportbuttoncaption", "&Export..."},
    {"resexportbuttonhint",
     "Save the same music again under another name and kind (score, MIDI, audio, MusicXML); the "
     "window stays open."},
    {"resexportdialogtitle", "Export As"},
    {"reslegendtrack", "track %0:s, %1:s notes"},
    {"reslegendtrackonenote", "track %0:s, 1 note"},
    {"reslegendsilent", "silent"},
    {"resoffsetrows", "Top row %0:s, %1:s; bottom row %2:s, %3:s."},
    {"resoffsetabovec8",
     "Some notes lie above C8 (key 108), where pianos and General MIDI players stop."},
    {"resreloadfailed", "The picture was not reloaded, the last good one stays: %0:s"},
    {"respreviewplayhint",
     "Click a column to play from there; with the picture focused, Left, Right, Home and End move "
     "the playhead and Space plays or stops."},
    {"restransparentcolorpreviewhint",
     "Click a pixel of the picture to make its colour the silent one."},
    // Outputs that are refused before anything is written.
    {"reseoutputispicture",
     "The output file \"%0:s\" is the picture itself; choose another name for the output."},
    {"reseunwritablekind",
     "pictone does not write files like \"%0:s\". It writes Muse data files (.mus or any other "
     "name), MIDI files (.mid, .midi), audio files (.wav, .flac, .ogg, .opus, .mp3, .aiff, "
     ".aif) and MusicXML files (.musicxml, .xml, .mxl)."},
    // Instruments, held notes, scales and keys.
    {"resihelpmusic", kMusicHelpText},
    {"reseinvalidoptionvalue", "Invalid value of option %0:s: \"%1:s\"."},
    {"reseoutofkeys",
     "In the scale %0:s some rows of the picture fall outside the MIDI keys 0 to 127: a top "
     "offset of %1:s fits."},
    {"reseoutofkeysnofit",
     "In the scale %0:s the rows of the picture fall outside the MIDI keys 0 to 127 at every top "
     "offset: choose a scale with more steps to the octave."},
    // The sound of each colour, the scale and key in the wizard, and its command line.
    {"ressoundbuttoncaption", "S&ound…"},
    {"ressoundbuttonhint",
     "Choose each color's instrument, volume, mute and held notes for MIDI and audio files."},
    {"resvoicedialogtitle", "Sound of Each Color"},
    {"resvoicecolorlabelcaption", "&Color:"},
    {"resvoiceinstrumentlabelcaption", "&Instrument:"},
    {"resvoicenoinstrument", "Default (no program change)"},
    {"resvoicevolumelabelcaption", "&Volume:"},
    {"resvoicedefaultvolume", "Default (100)"},
    {"resvoicemutecheckboxcaption", "&Mute"},
    {"resvoiceholdcheckboxcaption", "&Hold: a run of this color on a row is one long note"},
    {"resscalelabelcaption", "Scale and Key:"},
    {"resscalecomboboxhint", "The scale the rows climb through in MIDI and audio files."},
    {"reskeycomboboxhint", "The key: its tonic is the one nearest to middle C."},
    {"rescommandlineedithint", "This command line makes the same file: paste it into a terminal."},
    {"rescopybuttoncaption", "C&opy"},
    {"rescopybuttonhint", "Copy the command line to the clipboard."},
    // Sheet music.
    {"resmusicxmlpathsavedialogfilter", "MusicXML File|*.musicxml;*.mxl;*.xml"},
    {"reseoctavebelowzero",
     "MusicXML cannot write notes below octave 0, where the lowest rows of the picture fall in "
     "the scale %0:s: a top offset of %1:s fits."},
    {"reseoctavebelowzeronofit",
     "MusicXML cannot write notes below octave 0, where the lowest rows of the picture fall in "
     "the scale %0:s at every top offset: the picture has too many rows for sheet music."},
    // A SoundFont sound bank.
    {"resihelpsoundbank", kSoundBankHelpText},
    {"resesoundbankmissing", "Sound bank \"%0:s\" not found."},
    {"resesoundbankunreadable", "Unable to read the sound bank \"%0:s\": %1:s."},
    {"resesoundbankbroken", "\"%0:s\" is not a SoundFont 2 sound bank that can be played."},
    {"resenosoundbank",
     "No General MIDI sound bank was found in %0:s: install one (such as the package "
     "timgm6mb-soundfont or fluid-soundfont-gm) or name a .sf2 file."},
    {"reswbankgaps",
     "The sound bank \"%0:s\" has no sound for the notes of rows %1:s (counted from 1 at the top): "
     "the built-in sound plays them. A top offset of %2:s fits the bank."},
    {"reswbankgapsnofit",
     "The sound bank \"%0:s\" has no sound for the notes of rows %1:s (counted from 1 at the top): "
     "the built-in sound plays them. No top offset fits the bank."},
    {"ressoundbanklabelcaption", "Soun&d:"},
    {"resbuiltinsound", "built-in"},
    {"ressoundbankcomboboxhint",
     "What plays audio files and Play: the built-in synthesizer, or a SoundFont sound bank found "
     "on this computer."},
    {"resoffsetbankgaps",
     "The sound bank has no sound for rows %0:s; the built-in sound plays them. A top offset of "
     "%1:s fits the bank."},
    {"resoffsetbankgapsnofit",
     "The sound bank has no sound for rows %0:s; the built-in sound plays them. No top offset "
     "fits the bank."},
    // Size refusals name the kind they refuse.
    {"reseaifftoolarge",
     "The sound of this score would make \"%0:s\" larger than 4 GiB, more than an AIFF file can "
     "hold: save it as FLAC (.flac) instead."},
    // Sheet music whose columns are too short for the tempos notation programs play.
    {"resetempotoofastformusicxml",
     "MusicXML cannot write the note length \"%0:s\" at tempo %1:s: even as 1024th notes, its "
     "columns would need a tempo above 999, the fastest that notation programs play. Choose a "
     "longer note length or a slower tempo."},
    {"reseimagetoowide", "Image is too wide: at most 4,194,304 columns."},
    {"resesoundbanknotafile",
     "\"%0:s\" is not a regular file: a sound bank must be a .sf2 file, not a pipe or a device."},
    // A colour that the 17-colour rule leaves silent.
    {"reswseventeenthcolorsilent",
     "The picture has 17 colors, one more than the 16 tracks: the color %0:s stays silent (%1:s "
     "of %2:s pixels). To silence another color instead, name it with -c X,Y (the color of the "
     "pixel in column X, row Y) or -c RRGGBB."},
    // The help's lines on what the -o name writes.
    {"resihelpoutputkinds",
     "Output kinds, chosen by the end of the -o NAME (upper or lower case):"},
    {"resihelpkindaudio", "sound (audio file)"},
    {"resihelpkindsheetmusic", "sheet music (MusicXML)"},
    {"resihelpkindscore", "Muse data file (score)"},
    {"resihelpothernames", "any other name, such as .mus"},
    // The colour page's line on the colour that 17 colours leave silent.
    {"ressilentcolornotelabelcaption",
     "17 colors, 16 tracks: %0:s stays silent (%1:s of %2:s pixels). Choose another above or in "
     "the picture."},
    // The output page's kind of file and Export's status line.
    {"resmusekindname", "Muse data file"},
    {"resmidikindname", "MIDI file"},
    {"resaudiokindname", "Audio, %0:s"},
    {"resmusicxmlkindname", "Sheet music, MusicXML"},
    {"resmxlkindname", "Sheet music, compressed MusicXML"},
    {"resunwritablekindname", "Not a kind of file pictone writes"},
    {"resoutputkindlabelhint",
     "What Finish writes: the path's extension chooses the kind of file."},
    {"resexportstatus", "Exported %0:s"},
    // A place for the music: the rows around middle C.
    {"resihelpnearc4", kNearC4HelpText},
    {"resmiddlecbuttoncaption", "&Middle C"},
    {"resmiddlecbuttonhint",
     "Set the top offset that puts the picture's rows around middle C in the chosen scale and "
     "key."},
    {"resoffsetmiddlec", "Press Middle C for offset %0:s, around middle C."},
    // Double-click a colour for its sound; what keeps Play from playing, and the way out.
    {"resdoubleclickcolorhint", "Double-click a color to choose its sound."},
    {"resplaynotelength", "Play needs a note length such as 32 or 16."},
    {"resplayrowsoutside", "Play needs a top offset of %0:s in %1:s."},
    {"resplayrowsoutsidenofit", "Play needs a scale with more steps than %0:s."},
    // Drums.
    {"reswdrumrowssilent",
     "Drum tracks play the bottom 47 rows only: rows %0:s (counted from 1 at the top) have no drum "
     "and stay silent."},
    {"resvoicedrums", "Drums (percussion, channel 10)"},
    {"reslegenddrums", "%0:s, drums"},
    {"resoffsetdrumrows", "Drums from the bottom row up: %0:s."},
    {"resdrumacousticbassdrum", "Acoustic Bass Drum"},
    {"resdrumbassdrum1", "Bass Drum 1"},
    {"resdrumsidestick", "Side Stick"},
    {"resdrumacousticsnare", "Acoustic Snare"},
    {"resdrumhandclap", "Hand Clap"},
    {"resdrumelectricsnare", "Electric Snare"},
    {"resdrumlowfloortom", "Low Floor Tom"},
    {"resdrumclosedhihat", "Closed Hi-Hat"},
    {"resdrumhighfloortom", "High Floor Tom"},
    {"resdrumpedalhihat", "Pedal Hi-Hat"},
    {"resdrumlowtom", "Low Tom"},
    {"resdrumopenhihat", "Open Hi-Hat"},
    {"resdrumlowmidtom", "Low-Mid Tom"},
    {"resdrumhimidtom", "Hi-Mid Tom"},
    {"resdrumcrashcymbal1", "Crash Cymbal 1"},
    {"resdrumhightom", "High Tom"},
    {"resdrumridecymbal1", "Ride Cymbal 1"},
    {"resdrumchinesecymbal", "Chinese Cymbal"},
    {"resdrumridebell", "Ride Bell"},
    {"resdrumtambourine", "Tambourine"},
    {"resdrumsplashcymbal", "Splash Cymbal"},
    {"resdrumcowbell", "Cowbell"},
    {"resdrumcrashcymbal2", "Crash Cymbal 2"},
    {"resdrumvibraslap", "Vibraslap"},
    {"resdrumridecymbal2", "Ride Cymbal 2"},
    {"resdrumhibongo", "Hi Bongo"},
    {"resdrumlowbongo", "Low Bongo"},
    {"resdrummutehiconga", "Mute Hi Conga"},
    {"resdrumopenhiconga", "Open Hi Conga"},
    {"resdrumlowconga", "Low Conga"},
    {"resdrumhightimbale", "High Timbale"},
    {"resdrumlowtimbale", "Low Timbale"},
    {"resdrumhighagogo", "High Agogo"},
    {"resdrumlowagogo", "Low Agogo"},
    {"resdrumcabasa", "Cabasa"},
    {"resdrummaracas", "Maracas"},
    {"resdrumshortwhistle", "Short Whistle"},
    {"resdrumlongwhistle", "Long Whistle"},
    {"resdrumshortguiro", "Short Guiro"},
    {"resdrumlongguiro", "Long Guiro"},
    {"resdrumclaves", "Claves"},
    {"resdrumhiwoodblock", "Hi Wood Block"},
    {"resdrumlowwoodblock", "Low Wood Block"},
    {"resdrummutecuica", "Mute Cuica"},
    {"resdrumopencuica", "Open Cuica"},
    {"resdrummutetriangle", "Mute Triangle"},
    {"resdrumopentriangle", "Open Triangle"},
    // A range of columns, played a number of times.
    {"resihelpplayspan",
     "  -C, --cols=RANGE          only the columns FIRST-LAST or FIRST+COUNT (counted from 0)\r\n"
     "                            in MIDI, audio and MusicXML files; the score stays whole\r\n"
     "  -r, --reprise=N           play them (or the whole picture) N times in a row, 1-500"},
    {"resecolumnsoutside",
     "The columns %0:s are not all in the picture: its columns are 0 to %1:s."},
    {"reseinvalidrepeats", "Invalid repeat count \"%0:s\": give a whole number from 1 to 500."},
    {"resloopexportcheckboxcaption", "Only col&umns %0:s to %1:s, played"},
    {"resloopexporttimes", " times"},
    {"resloopexportcheckboxhint",
     "MIDI, audio and MusicXML files play only these columns, as often as the number says; the "
     "score is always the whole picture."},
    {"reswplayspanscoreonly",
     "The Muse data file is always the whole picture: -C and -r choose the columns of MIDI, audio "
     "and MusicXML files only."},
    // The wizard's loop.
    {"resloopexportloopcaption", "The loop, col&umns %0:s to %1:s, played"},
    {"resplaytimeloop", "%0:s ↻ %1:s–%2:s"},
    {"respreviewloophint",
     "Shift+click, Shift+drag or Shift with the arrows selects columns; L loops the piece, Shift+L "
     "the selection, and Escape clears the selection."},
    {"resplaytimeloophint",
     "The loop: columns %0:s to %1:s play again and again (the whole piece lasts %2:s); L or "
     "Shift+L ends it."},
    {"resewindowunavailable", "The wizard window cannot be opened: %0:s"},
    // Playing into a MIDI port: the command line's option and its errors, the sound choice's ports.
    {"resihelplive", kLiveHelpText},
    {"resenomidisystem",
     "MIDI port \"%0:s\" not found: neither the ALSA sequencer nor a JACK server runs."},
    {"resenomidiports", "MIDI port \"%0:s\" not found: there are no MIDI ports."},
    {"resenomidiport", "MIDI port \"%0:s\" not found; the MIDI ports are %1:s."},
    {"resmidiportentry", "MIDI: %0:s"},
    {"resownmidiporthint", "pictone's own MIDI port, for a synthesizer or a DAW to connect to."},
    {"resnomidiportshint",
     "No MIDI ports are listed: neither the ALSA sequencer nor a JACK server runs."},
    {"resmidiportshint", "Play can also go into one of the MIDI ports listed."},
    // Playing from the command line when the program's sound side cannot be loaded.
    {"resesoundunavailable", "The music cannot be played here: %0:s"},
}};

}  // namespace

// Gives other files the whole table, which they cannot name themselves because kTable sits in the
// unnamed namespace. It suits code that walks through all names and defaults; the element at i is
// the one that the Res with value i stands for. What a ResStrs holds at the moment does not show
// here, since the table is constant and current_ is a separate copy.
const std::array<ResourceStringInfo, kResourceStringCount>& ResourceStringTable() {
    // Returned by reference, so a call copies none of the rows, and the reference stays good until
    // the program ends. As kTable is constexpr, it is complete before any code runs, so even the
    // initialiser of a global object in another file may call this without depending on the order
    // in which files are initialised.
    return kTable;
}

// Joins the fixed prefix "resstrs." and the row's name, so the Res with value 0 gives
// "resstrs.resprevbuttoncaption". The default text plays no part: rewording it leaves the
// identifier as it was, while renaming the row changes the identifier and would break whatever
// looks the text up by it. The result is a new string that the caller owns.
std::string ResourceIdentifier(Res id) {
    // The cast turns the enumerator into a row number, and operator[] does not check it, so id
    // must be a real resource, below kResourceStringCount; a value equal to the count would
    // already read past the table. The name is made into a std::string first so that + joins two
    // texts and yields a string. For example, value 2 picks the third row and gives
    // "resstrs.resfinishbuttoncaption".
    return "resstrs." + std::string(kTable[static_cast<std::size_t>(id)].name);
}

// A new object is usable at once: when the constructor is done, each slot of current_ that has a
// table row holds that row's default, so reading a text needs no loading step before it. The work
// is left to ResetToDefaults so that a fresh object and one that is reset later end up with the
// same texts by the same code.
ResStrs::ResStrs() {
    // Members are constructed before the constructor's body runs, so current_ already exists here
    // and the loop can assign to its elements. Anything that puts other texts into the object has
    // to come after this call, since the call writes over every slot it visits.
    ResetToDefaults();
}

// Puts the object back to the state it had when constructed. No slot is skipped, whatever it
// holds, so a text set earlier does not survive; a second call in a row changes nothing more. It
// copies out of the table and never into it, so other ResStrs objects keep their texts. Copying
// may need memory for the longer texts: if that fails partway, the exception leaves the slots
// before i reset and the others as they were.
void ResStrs::ResetToDefaults() {
    // One index serves both arrays, and this is what keeps the slots of current_ in the order of
    // the Res values: row 32, the version text, lands in slot 32, and the help text after it in
    // slot 33. The bound is the same constant that sizes kTable, so i stops at the last row, and a
    // larger enumeration needs no change here as long as the table grows with it.
    for (std::size_t i = 0; i < kResourceStringCount; ++i) {
        // Makes a string of its own from the table's text, so the slot can later take another text
        // without touching the default. The text is copied as it stands: slot 0 gets "&Prev" with
        // its &, and slot 17 still has %0:s where the rejected color goes, because arguments are
        // not filled in at this point. The \r\n breaks inside the help texts come along unchanged
        // too.
        current_[i] = std::string(kTable[i].defaultText);
    }
}

}  // namespace pictone
