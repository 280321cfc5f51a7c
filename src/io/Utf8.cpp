/*
 * Decodes and encodes UTF-8. Sequence checks one well-formed sequence and yields its code point;
 * the public functions walk a text with it. IsValidUtf8 stops at the first bad sequence, while
 * Utf8PrefixBytes, Utf8Length and FirstBeyondBMP step over an undecodable byte as a single
 * character. Latin1ToUtf8 and EncodeUtf8 produce bytes that Sequence accepts.
 */
#include "io/Utf8.h"

#include <cstdio>

namespace varnel::io {

namespace {

// Length of the well-formed sequence at Text[At] and its code point; 0
// when the bytes there do not start one.
std::size_t Sequence(std::string_view Text, std::size_t At, char32_t& CodePoint)
{
    const auto b = [&](std::size_t I) { return static_cast<unsigned char>(Text[At + I]); };
    const unsigned char lead = b(0);
    std::size_t n;
    char32_t cp;
    if (lead < 0x80) {
        CodePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (At + n > Text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    CodePoint = cp;
    return n;
}

} // namespace

bool IsValidUtf8(std::string_view Text)
{
    char32_t cp;
    for (std::size_t i = 0; i < Text.size();) {
        const std::size_t n = Sequence(Text, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() + Text.size() / 8);
    for (unsigned char c : Text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A Latin-1 byte equals its code point, so bytes from 0x80 take two UTF-8 bytes: 0xE9
            // becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t Utf8PrefixBytes(std::string_view Text, std::size_t MaxChars)
{
    char32_t cp;
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < MaxChars && i < Text.size(); ++chars) {
        const std::size_t n = Sequence(Text, i, cp);
        // An undecodable byte counts as one character and advances one byte, so the walk always
        // makes progress.
        i += n == 0 ? 1 : n;
    }
    return i;
}

std::size_t Utf8Length(std::string_view Text)
{
    char32_t cp;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < Text.size(); ++chars) {
        const std::size_t n = Sequence(Text, i, cp);
        i += n == 0 ? 1 : n;
    }
    return chars;
}

std::optional<char32_t> FirstBeyondBMP(std::string_view Text)
{
    char32_t cp;
    for (std::size_t i = 0; i < Text.size();) {
        const std::size_t n = Sequence(Text, i, cp);
        // Exactly the four-byte sequences hold code points from U+10000 up. For example, F0 9F 98
        // 80 gives U+1F600.
        if (n == 4)
            return cp;
        i += n == 0 ? 1 : n;
    }
    return std::nullopt;
}

std::string CodePointName(char32_t CodePoint)
{
    char buf[16];
    // At least four hex digits: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(CodePoint));
    return buf;
}

std::string EncodeUtf8(char32_t CodePoint)
{
    // Values beyond U+10FFFF and surrogates are encoded as U+FFFD.
    if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        CodePoint = 0xFFFD;
    std::string out;
    if (CodePoint < 0x80) {
        out += static_cast<char>(CodePoint);
    } else if (CodePoint < 0x800) {
        out += static_cast<char>(0xC0 | (CodePoint >> 6));
        out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (CodePoint >> 12));
        out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (CodePoint >> 18));
        out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
    return out;
}

} // namespace varnel::io
