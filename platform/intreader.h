// Reads a signed 32-bit integer from text, in the forms a user may type on the command line.
//
// Leading blanks and tabs are skipped, then an optional '-' or '+', then an optional base prefix
// ("$", "x", "X", "0x", "0X": hexadecimal; "%": binary; "&": octal), then one or more digits of
// that base up to the end of the text. A decimal value must fit a signed 32-bit integer; a value in
// another base must fit 32 bits unsigned and is then taken as signed (hex 80000000 is negative).
// Anything else, an empty text and a text longer than 255 characters fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pictone {

std::optional<std::int32_t> ReadInteger(std::string_view text);

}  // namespace pictone
