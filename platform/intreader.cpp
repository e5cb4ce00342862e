/*
 * Turns typed text into a 32-bit integer in one pass from left to right. ReadInteger moves a
 * single index over blanks, sign, base prefix and digits, with DigitValue giving the value of each
 * digit. The magnitude is gathered in 64 bits and the sign is applied last.
 */
#include "intreader.h"

namespace pictone {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // Larger than any base used here, so the caller's digit >= base test rejects the character.
    return 99;
}

}  // namespace

std::optional<std::int32_t> ReadInteger(std::string_view text) {
    if (text.size() > 255) {
        return std::nullopt;
    }
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size()) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        }
    }
    if (i >= text.size()) {
        return std::nullopt;  // no digits
    }
    // Decimal: the magnitude may reach 2^31 for a negative value. Other bases: up to 2^32 - 1.
    const std::uint64_t limit =
        base == 10 ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot overflow.
        if (value > limit) {
            return std::nullopt;
        }
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) {
        // Unsigned negation wraps without overflow: 0x80000000 stays as it is, the smallest int32,
        // and "-$FFFFFFFF" gives 1.
        bits = 0u - bits;
    }
    return static_cast<std::int32_t>(bits);
}

}  // namespace pictone
