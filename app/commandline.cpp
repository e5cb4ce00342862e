/*
 * Fills the option record in two steps: a loop takes options from the parser until it reports
 * their end, then the words from the parser's next index on count as file arguments. Each option
 * sets a flag, and its argument is kept as text apart from the flag, so an empty argument still
 * differs from an option left out. The loop clears no flag but NearMiddleCWins, so the record must
 * come in cleared.
 */
#include "app/commandline.h"

#include "platform/codepage.h"

namespace pictone {

void ParseCommandLine(std::vector<std::string> args, CommandLineOptions& options) {
    OptionParser parser(args);
    for (;;) {
        const int letter = parser.Next(kShortOptions, kLongOptions);
        if (letter == kEndOfOptions) {
            break;
        }
        const std::string& argument = parser.Argument();
        switch (letter) {
            case kOptionError:
            case ':':
                // An error does not end the loop: options after it are still recorded beside this
                // flag.
                options.HasOptionError = true;
                break;
            case 'c':
                options.HasColourOption = true;
                options.ColourArg = argument;
                break;
            case 'h':
                options.HasHelpOption = true;
                break;
            case 'l':
                options.HasNoteLengthOption = true;
                options.NoteLengthArg = argument;
                break;
            case 'o':
                options.HasOutputOption = true;
                // Paths and the -P place are converted to UTF-8; the other argument texts keep the
                // bytes they came in.
                options.OutputArg = SystemToUtf8(argument);
                break;
            case 'O':
                options.HasOffsetOption = true;
                options.OffsetArg = argument;
                // The later of -O and -M decides: "-M -O 5" leaves this false, "-O 5 -M" makes it
                // true. HasOffsetOption and HasNearMiddleCOption are both set either way.
                options.NearMiddleCWins = false;
                break;
            case 'p':
                options.HasTempoOption = true;
                options.TempoArg = argument;
                break;
            case 's':
                options.HasStdoutOption = true;
                break;
            case 't':
                // Does not undo an earlier -T: given together, both flags are set.
                options.HasNoTransparentOption = true;
                break;
            case 'T':
                options.HasUseTransparentOption = true;
                break;
            case 'v':
                options.HasVersionOption = true;
                break;
            case 'V':
                options.HasVerboseOption = true;
                break;
            case 'w':
                options.HasNoWizardOption = true;
                break;
            case 'W':
                options.HasWithWizardOption = true;
                break;
            case 'x':
                options.HasNoteTypeOption = true;
                options.NoteTypeArg = argument;
                break;
            case 'H':
                options.HasHoldOption = true;
                break;
            case 'i':
                options.HasVoicesOption = true;
                options.VoicesArg = argument;
                break;
            case 'k':
                options.HasScaleOption = true;
                options.ScaleArg = argument;
                break;
            case 'b':
                options.HasSoundBankOption = true;
                options.SoundBankArg = SystemToUtf8(argument);
                break;
            case 'M':
                options.HasNearMiddleCOption = true;
                options.NearMiddleCWins = true;
                break;
            case 'C':
                options.HasColumnsOption = true;
                options.ColumnsArg = argument;
                break;
            case 'r':
                options.HasRepeatsOption = true;
                options.RepeatsArg = argument;
                break;
            case 'P':
                options.HasLiveOption = true;
                options.LiveArg = SystemToUtf8(argument);
                break;
            default:
                break;
        }
    }
    const std::size_t first = parser.NextIndex();
    if (first < args.size()) {
        options.HasFileArgument = true;
        options.FileArg = SystemToUtf8(args[first]);
        // The test above keeps this unsigned subtraction from wrapping. With 5 args and first at
        // 3, args[3] is the file and 5 - 3 = 2 means too many.
        options.HasTooManyFiles = args.size() - first > 1;
    }
}

}  // namespace pictone
