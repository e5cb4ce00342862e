// The table of user-visible texts: captions, dialog titles and filters, messages, the help and
// version texts. Each entry has an identifier ("resstrs." + its name), a fixed English default text
// and a current text, which starts as the default and may be replaced once by a translation.
// Every user reads the current text at the moment of use.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pictone {

enum class Res : std::size_t {
    resprevbuttoncaption,
    resnextbuttoncaption,
    resfinishbuttoncaption,
    rescancelbuttoncaption,
    resbitmappathopendialogfilter,
    resbitmappathopendialogtitle,
    resmuspathsavedialogfilter,
    resmuspathsavedialogtitle,
    resbitmappathlabelcaption,
    resusetransparentcolorcheckboxcaption,
    restransparentcolorlabelcaption,
    resoffsetlabelcaption,
    resnotetypelabelcaption,
    resnotelengthlabelcaption,
    restempolabelcaption,
    resmuspathlabelcaption,
    resewrongoptions,
    reseinvalidcolor,
    reseinvalidoffset,
    resefilenotfound,
    resewrongimageformat,
    reseimagetoohigh,
    resetoomanycolors,
    reseinvalidnotetype,
    reseinvalidtempo,
    reseoffsetoutofrange,
    reseoptcneedsbitmap,
    reswoptionconflicts,
    reswtoomuchfiles,
    reswstdoutignored,
    reswforceusetransparentcolor,
    reswfileexists,
    resiversion,
    resihelp,
    // Hearing the score: MIDI files.
    resmidipathsavedialogfilter,
    reseunplayablenotelength,
    // The first use: the question before replacing a file, and the controls' tooltips.
    resreplacefiledialogtext,
    resprevbuttonhint,
    resnextbuttonhint,
    resfinishbuttonhint,
    rescancelbuttonhint,
    resbitmappathedithint,
    resbrowsbitmappathbuttonhint,
    respreviewhint,
    respreviewscrollbarhint,
    resusetransparentcolorcheckboxhint,
    restransparentcolorlistboxhint,
    resoffsetupdownhint,
    resnotetypecomboboxhint,
    resnotelengthedithint,
    restempoupdownhint,
    resprogressbarhint,
    resmuspathedithint,
    resbrowsmuspathbuttonhint,
    resmusmemohint,
    // Hearing the score: audio files and Play.
    resaudiopathsavedialogfilter,
    resewavtoolarge,
    resplaybuttoncaption,
    resstopbuttoncaption,
    resplaybuttonnooutputhint,
    reseplayfailed,
    resplaybuttonhint,
    // Playing on every page with the picture, the colour legend, the offset's notes, reload,
    // export.
    resexportbuttoncaption,
    resexportbuttonhint,
    resexportdialogtitle,
    reslegendtrack,
    reslegendtrackonenote,
    reslegendsilent,
    resoffsetrows,
    resoffsetabovec8,
    resreloadfailed,
    respreviewplayhint,
    restransparentcolorpreviewhint,
    // Outputs that are refused before anything is written.
    reseoutputispicture,
    reseunwritablekind,
    // Instruments, held notes, scales and keys.
    resihelpmusic,
    reseinvalidoptionvalue,
    reseoutofkeys,
    reseoutofkeysnofit,
    // The sound of each colour, the scale and key in the wizard, and its command line.
    ressoundbuttoncaption,
    ressoundbuttonhint,
    resvoicedialogtitle,
    resvoicecolorlabelcaption,
    resvoiceinstrumentlabelcaption,
    resvoicenoinstrument,
    resvoicevolumelabelcaption,
    resvoicedefaultvolume,
    resvoicemutecheckboxcaption,
    resvoiceholdcheckboxcaption,
    resscalelabelcaption,
    resscalecomboboxhint,
    reskeycomboboxhint,
    rescommandlineedithint,
    rescopybuttoncaption,
    rescopybuttonhint,
    // Sheet music.
    resmusicxmlpathsavedialogfilter,
    reseoctavebelowzero,
    reseoctavebelowzeronofit,
    // A SoundFont sound bank.
    resihelpsoundbank,
    resesoundbankmissing,
    resesoundbankunreadable,
    resesoundbankbroken,
    resenosoundbank,
    reswbankgaps,
    reswbankgapsnofit,
    ressoundbanklabelcaption,
    resbuiltinsound,
    ressoundbankcomboboxhint,
    resoffsetbankgaps,
    resoffsetbankgapsnofit,
    reseaifftoolarge,
    resetempotoofastformusicxml,
    reseimagetoowide,
    resesoundbanknotafile,
    // A colour that the 17-colour rule leaves silent.
    reswseventeenthcolorsilent,
    // The help's lines on what the -o name writes.
    resihelpoutputkinds,
    resihelpkindaudio,
    resihelpkindsheetmusic,
    resihelpkindscore,
    resihelpothernames,
    // The colour page's line on the colour that 17 colours leave silent.
    ressilentcolornotelabelcaption,
    // The output page's kind of file and Export's status line.
    resmusekindname,
    resmidikindname,
    resaudiokindname,
    resmusicxmlkindname,
    resmxlkindname,
    resunwritablekindname,
    resoutputkindlabelhint,
    resexportstatus,
    // A place for the music: the rows around middle C.
    resihelpnearc4,
    resmiddlecbuttoncaption,
    resmiddlecbuttonhint,
    resoffsetmiddlec,
    // Double-click a colour for its sound; what keeps Play from playing, and the way out.
    resdoubleclickcolorhint,
    resplaynotelength,
    resplayrowsoutside,
    resplayrowsoutsidenofit,
    // Drums: the warning of rows above the kit, the Sound dialog's choice, the legend, the
    // offset page's rows and the kit's drums, in the order of their keys (35 to 81).
    reswdrumrowssilent,
    resvoicedrums,
    reslegenddrums,
    resoffsetdrumrows,
    resdrumacousticbassdrum,
    resdrumbassdrum1,
    resdrumsidestick,
    resdrumacousticsnare,
    resdrumhandclap,
    resdrumelectricsnare,
    resdrumlowfloortom,
    resdrumclosedhihat,
    resdrumhighfloortom,
    resdrumpedalhihat,
    resdrumlowtom,
    resdrumopenhihat,
    resdrumlowmidtom,
    resdrumhimidtom,
    resdrumcrashcymbal1,
    resdrumhightom,
    resdrumridecymbal1,
    resdrumchinesecymbal,
    resdrumridebell,
    resdrumtambourine,
    resdrumsplashcymbal,
    resdrumcowbell,
    resdrumcrashcymbal2,
    resdrumvibraslap,
    resdrumridecymbal2,
    resdrumhibongo,
    resdrumlowbongo,
    resdrummutehiconga,
    resdrumopenhiconga,
    resdrumlowconga,
    resdrumhightimbale,
    resdrumlowtimbale,
    resdrumhighagogo,
    resdrumlowagogo,
    resdrumcabasa,
    resdrummaracas,
    resdrumshortwhistle,
    resdrumlongwhistle,
    resdrumshortguiro,
    resdrumlongguiro,
    resdrumclaves,
    resdrumhiwoodblock,
    resdrumlowwoodblock,
    resdrummutecuica,
    resdrumopencuica,
    resdrummutetriangle,
    resdrumopentriangle,
    // A range of columns, played a number of times.
    resihelpplayspan,
    resecolumnsoutside,
    reseinvalidrepeats,
    resloopexportcheckboxcaption,
    resloopexporttimes,
    resloopexportcheckboxhint,
    reswplayspanscoreonly,
    // The wizard's loop.
    resloopexportloopcaption,
    resplaytimeloop,
    respreviewloophint,
    resplaytimeloophint,
    // The window's part of the program could not be loaded (%0:s: why).
    resewindowunavailable,
    resihelplive,
    resenomidisystem,
    resenomidiports,
    resenomidiport,
    resmidiportentry,
    resownmidiporthint,
    resnomidiportshint,
    resmidiportshint,
    // Playing from the command line when the program's sound side cannot be loaded.
    resesoundunavailable,
};

inline constexpr std::size_t kResourceStringCount = 209;

// The unit the table belongs to; identifiers are "resstrs." + name.
inline constexpr std::string_view kResourceUnit = "ResStrs";

struct ResourceStringInfo {
    std::string_view name;         // such as "resnextbuttoncaption"
    std::string_view defaultText;  // the English text
};

// The entries in table order; entry i describes Res(i).
const std::array<ResourceStringInfo, kResourceStringCount>& ResourceStringTable();

// "resstrs." + the entry's name.
std::string ResourceIdentifier(Res id);

// The version and copyright year passed to resiversion.
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kCopyrightYear = "2026";

// The current texts.
class ResStrs {
  public:
    ResStrs();  // every text at its English default

    const std::string& operator[](Res id) const { return current_[static_cast<std::size_t>(id)]; }
    void Set(Res id, std::string text) { current_[static_cast<std::size_t>(id)] = std::move(text); }
    void ResetToDefaults();

  private:
    std::array<std::string, kResourceStringCount> current_;
};

}  // namespace pictone
