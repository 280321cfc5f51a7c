#pragma once
// UTF-8 text rules shared by every layer: core text is UTF-8 in a
// std::string, as the connection's character set delivers it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::io {

// True when Text is well-formed UTF-8: no stray continuation byte, no
// truncated or overlong sequence, no surrogate, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view Text);

// ISO-8859-1 bytes as UTF-8 (every byte is the code point of its value).
std::string Latin1ToUtf8(std::string_view Text);

// The number of bytes that the first MaxChars characters of Text take. A
// byte that does not start a well-formed sequence counts as one character,
// so the result never ends inside a well-formed sequence.
std::size_t Utf8PrefixBytes(std::string_view Text, std::size_t MaxChars);

// The characters of Text, counted as Utf8PrefixBytes counts them.
std::size_t Utf8Length(std::string_view Text);

// The first character of Text beyond U+FFFF (four-byte sequences), if any.
std::optional<char32_t> FirstBeyondBMP(std::string_view Text);

// "U+XXXX" (at least four hex digits) for a code point.
std::string CodePointName(char32_t CodePoint);
// The UTF-8 bytes of a code point (U+FFFD for one that has none).
std::string EncodeUtf8(char32_t CodePoint);

} // namespace varnel::io
