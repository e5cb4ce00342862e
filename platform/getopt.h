// Getopt-style command-line option parser.
//
// Options and non-options may be mixed in any order; the parser moves the non-options behind the
// options (keeping their order), so that after the end marker the arguments from NextIndex() on are
// the non-option arguments. It never prints anything: errors come back as '?'.
//
// Long options differ from GNU getopt_long: a name selects the table entry whose long name
// *contains* it anywhere. An entry whose name equals it wins outright; a name contained in several
// entries and equal to none is ambiguous, and that is an error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pictone {

struct LongOption {
    std::string_view name;  // without the leading "--"
    bool hasArgument;       // true: a required argument
    char letter;            // returned when the entry is recognised
};

inline constexpr int kEndOfOptions = 255;
inline constexpr int kOptionError = '?';

class OptionParser {
  public:
    // args[0] is the program name; the list is reordered in place as parsing goes on.
    explicit OptionParser(std::vector<std::string>& args);

    // Returns the letter of the next option, kOptionError, or kEndOfOptions once no options are
    // left. shortOptions lists the option letters, each followed by ':' when it takes an argument.
    int Next(std::string_view shortOptions, std::span<const LongOption> longOptions);

    // The argument of the option just returned (empty for options without one).
    const std::string& Argument() const { return argument_; }

    // After kEndOfOptions: the index of the first non-option argument.
    std::size_t NextIndex() const { return next_; }

  private:
    int NextShort(std::string_view shortOptions);
    int NextLong(std::span<const LongOption> longOptions);
    void Finish();

    std::vector<std::string>& args_;
    std::vector<std::string> options_;     // option words seen so far, in order
    std::vector<std::string> nonOptions_;  // non-option words passed over, in order
    std::size_t next_ = 1;                 // next word of args_ to examine
    std::size_t groupPos_ = 0;             // position inside a short option group; 0: none
    std::string argument_;
    bool finished_ = false;
};

}  // namespace pictone
