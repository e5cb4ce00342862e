#include "textlist.h"

#include "savefile.h"

namespace pictone {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

void TextList::Append(std::string_view line) {
    data_.append(line);
    data_.append(kLineEnd);
    ends_.push_back(data_.size());
}

void TextList::Append(std::string_view prefix, std::string_view rest) {
    data_.append(prefix);
    data_.append(rest);
    data_.append(kLineEnd);
    ends_.push_back(data_.size());
}

void TextList::Clear() {
    data_.clear();
    ends_.clear();
}

std::string_view TextList::operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(data_).substr(begin, ends_[i] - begin - kLineEnd.size());
}

void TextList::Replace(std::size_t i, std::string_view line) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::size_t oldLength = ends_[i] - begin - kLineEnd.size();
    data_.replace(begin, oldLength, line);
    const std::size_t shift = line.size() - oldLength;  // modular arithmetic handles shrinking
    for (std::size_t k = i; k < ends_.size(); ++k) {
        ends_[k] += shift;
    }
}

bool TextList::SaveToFile(const std::string& path, std::string& error) const {
    return SaveBytes(path, data_, error);
}

}  // namespace pictone
