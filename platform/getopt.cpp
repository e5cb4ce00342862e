/*
 * Sorts the words of a command line into options and non-options while handing out one option per
 * call. Next moves through args_ with next_, and passes a word to NextLong or NextShort once it is
 * stored in options_. NextShort keeps its place in a group through groupPos_, so a later call
 * resumes there before a new word is taken. When the words run out, Finish rebuilds args_, and
 * from then on Next returns kEndOfOptions.
 */
#include "getopt.h"

#include <iterator>

namespace pictone {

OptionParser::OptionParser(std::vector<std::string>& args) : args_(args) {}

int OptionParser::Next(std::string_view shortOptions, std::span<const LongOption> longOptions) {
    if (finished_) {
        return kEndOfOptions;
    }
    argument_.clear();
    if (groupPos_ > 0) {
        return NextShort(shortOptions);
    }
    while (next_ < args_.size()) {
        const std::string& word = args_[next_];
        if (word == "--") {
            // Everything after "--" is a non-option; "--" itself is dropped.
            nonOptions_.insert(nonOptions_.end(),
                               std::make_move_iterator(args_.begin() + next_ + 1),
                               std::make_move_iterator(args_.end()));
            // The words moved from must not be examined again; Finish takes only args_[0] from the
            // old list.
            next_ = args_.size();
            break;
        }
        // An empty word and a lone "-" count as non-options.
        if (word.size() < 2 || word[0] != '-') {
            nonOptions_.push_back(word);
            ++next_;
            continue;
        }
        // Stored before it is parsed, because NextShort and NextLong read the word from
        // options_.back().
        options_.push_back(word);
        ++next_;
        if (word[1] == '-') {
            return NextLong(longOptions);
        }
        groupPos_ = 1;
        return NextShort(shortOptions);
    }
    Finish();
    return kEndOfOptions;
}

int OptionParser::NextShort(std::string_view shortOptions) {
    // The group is the last option word taken; groupPos_ points at its next letter.
    const std::string group = options_.back();
    const char letter = group[groupPos_++];
    // Zero tells Next that the group is used up: "-vq" gives v with groupPos_ 2, then q with
    // groupPos_ back at 0.
    if (groupPos_ >= group.size()) {
        groupPos_ = 0;
    }
    // A ':' in shortOptions is only a marker, so it must not match as a letter.
    const std::size_t at = letter == ':' ? std::string_view::npos : shortOptions.find(letter);
    if (at == std::string_view::npos) {
        return kOptionError;
    }
    const bool takesArgument = at + 1 < shortOptions.size() && shortOptions[at + 1] == ':';
    if (!takesArgument) {
        return letter;
    }
    if (groupPos_ > 0) {
        // The rest of the group is the argument: -p120.
        argument_ = group.substr(groupPos_);
        groupPos_ = 0;
        return letter;
    }
    if (next_ >= args_.size()) {
        return kOptionError;
    }
    // The whole next word is the argument, whatever it looks like: -o -x.mus.
    argument_ = args_[next_];
    options_.push_back(argument_);
    ++next_;
    return letter;
}

int OptionParser::NextLong(std::span<const LongOption> longOptions) {
    const std::string_view body = std::string_view(options_.back()).substr(2);
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);

    const LongOption* found = nullptr;
    int containing = 0;
    for (const LongOption& option : longOptions) {
        if (option.name.empty()) {
            continue;
        }
        // With entries "out" and "layout", "--out" selects the first, while "--ou" is contained in
        // both and fails.
        if (option.name == name) {
            found = &option;
            containing = 1;
            break;
        }
        if (option.name.find(name) != std::string_view::npos) {
            found = &option;
            ++containing;
        }
    }
    if (containing != 1) {
        return kOptionError;  // unknown or ambiguous
    }
    if (eq != std::string_view::npos) {
        if (!found->hasArgument) {
            return kOptionError;
        }
        argument_ = std::string(body.substr(eq + 1));
        return found->letter;
    }
    if (found->hasArgument) {
        if (next_ >= args_.size()) {
            return kOptionError;
        }
        argument_ = args_[next_];
        // This may reallocate options_ and leave body and name dangling, so neither may be read
        // after it.
        options_.push_back(argument_);
        ++next_;
    }
    return found->letter;
}

void OptionParser::Finish() {
    // Options first, then the non-options in their original order.
    std::vector<std::string> ordered;
    ordered.reserve(1 + options_.size() + nonOptions_.size());
    ordered.push_back(args_.empty() ? std::string() : args_[0]);
    ordered.insert(ordered.end(), options_.begin(), options_.end());
    ordered.insert(ordered.end(), nonOptions_.begin(), nonOptions_.end());
    args_ = std::move(ordered);
    // The words prog, a, -v become prog, -v, a, and next_ is 2, the index of a.
    next_ = 1 + options_.size();
    finished_ = true;
}

}  // namespace pictone
