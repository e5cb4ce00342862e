// Message formatting with indexed placeholders: "%0:s" stands for argument 0, "%1:s" for
// argument 1, and so on. Every other character, a lone '%' included, is copied unchanged, so a
// translated text can never make formatting fail.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pictone {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace pictone
