// Hexadecimal digits and addresses as text: the one reader of hex digits,
// for Intel HEX records, the keypad monitor's entries, addresses given on
// tavro-cli's command line and typed into the web page's boxes, and the one
// writer of a byte's and an address's digits in sentences. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of the hexadecimal digit `c` (0-9, A-F, a-f), or -1 for any
// other character.
constexpr int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// True when `text` is not empty and all hexadecimal digits.
constexpr bool allhexdigits(std::string_view text)
{
    for (char c : text)
        if (hexdigit(c) < 0)
            return false;
    return !text.empty();
}

// `text` as a number of one to `maxdigits` hexadecimal digits (at most 8),
// in either case; nothing for anything else (a sign, a blank, a prefix).
constexpr std::optional<std::uint32_t> parsehex(std::string_view text, std::size_t maxdigits)
{
    if (text.size() > maxdigits || text.size() > 8 || !allhexdigits(text))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text)
        value = value * 16 + static_cast<std::uint32_t>(hexdigit(c));
    return value;
}

// The digits of an address: at most four.
inline constexpr std::size_t ADDRESS_DIGITS = 4;

// An address of one to four hexadecimal digits, 0 to FFFF.
constexpr std::optional<std::uint16_t> parseaddress(std::string_view text)
{
    if (const std::optional<std::uint32_t> v = parsehex(text, ADDRESS_DIGITS))
        return static_cast<std::uint16_t>(*v);
    return std::nullopt;
}

// An address written with all four digits, as the kit shows one ("4000").
constexpr std::optional<std::uint16_t> parsefulladdress(std::string_view text)
{
    return text.size() == ADDRESS_DIGITS ? parseaddress(text) : std::nullopt;
}

// A byte as two upper-case hex digits ("0A") and an address as four
// ("4000"), as the kit shows them; higher bits are ignored.
inline std::string hex2(unsigned value)
{
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return {DIGITS[(value >> 4) & 0xFu], DIGITS[value & 0xFu]};
}
inline std::string hex4(unsigned value) { return hex2(value >> 8) + hex2(value); }
