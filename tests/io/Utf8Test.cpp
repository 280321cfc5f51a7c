// UTF-8 rules: what counts as well-formed (the settings reader falls back
// to ISO-8859-1 otherwise), how a length limit counts, and which
// characters the oldest description storage cannot hold.
#include "io/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace varnel::io;

// One well-formedness case: the name becomes the test's name, the text is raw bytes and valid is
// the expected verdict.
struct ValidCase {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8Valid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(Utf8Valid, WellFormed) { EXPECT_EQ(IsValidUtf8(GetParam().text), GetParam().valid); }

// Overlong forms, surrogates, sequences beyond U+10FFFF, stray continuation bytes and a sequence
// cut at the end are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Valid,
    ::testing::Values(ValidCase{"empty", "", true}, ValidCase{"ascii", "ORDERS 1", true},
                      ValidCase{"twoThreeFourBytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
                      ValidCase{"latin1Letter", "caf\xe9", false}, ValidCase{"strayContinuation", "\x80", false},
                      ValidCase{"truncatedAtEnd", "\xe2\x82", false}, ValidCase{"overlongSlash", "\xc0\xaf", false},
                      ValidCase{"overlongThreeBytes", "\xe0\x80\xaf", false},
                      ValidCase{"surrogate", "\xed\xa0\x80", false},
                      ValidCase{"beyondU10FFFF", "\xf4\x90\x80\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, Latin1BytesBecomeTheirCodePoints)
{
    // Each byte from 0x80 up becomes two bytes, so even eight high bytes in a row come out
    // well-formed.
    EXPECT_EQ(Latin1ToUtf8("Gr\xf6\xdf" "e \xa7\xff"), "Gr\xc3\xb6\xc3\x9f" "e \xc2\xa7\xc3\xbf");
    EXPECT_TRUE(IsValidUtf8(Latin1ToUtf8(std::string("\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0"))));
}

TEST(Utf8, PrefixCountsCharactersAndNeverSplitsOne)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // a é € 😀 z
    EXPECT_EQ(Utf8Length(text), 5u);
    EXPECT_EQ(Utf8PrefixBytes(text, 0), 0u);
    // The count is in characters: 2 characters of 1 + 2 bytes give 3, and 4 characters of 1 + 2 +
    // 3 + 4 bytes give 10; a limit past the end gives the whole size.
    EXPECT_EQ(Utf8PrefixBytes(text, 2), 3u);
    EXPECT_EQ(Utf8PrefixBytes(text, 4), 10u);
    EXPECT_EQ(Utf8PrefixBytes(text, 99), text.size());
    // A byte that starts no well-formed sequence counts as one character.
    EXPECT_EQ(Utf8PrefixBytes("\xff\xfe" "ab", 3), 3u);
}

TEST(Utf8, FirstCharacterBeyondTheBasicPlane)
{
    EXPECT_FALSE(FirstBeyondBMP("Книги \xef\xbf\xbd \xe6\x9b\xb8"));
    // With two characters beyond the basic plane, the first one is returned.
    EXPECT_EQ(FirstBeyondBMP("box \xf0\x9f\x93\xa6 and \xf0\x9f\x98\x80"), char32_t(0x1F4E6));
    EXPECT_EQ(CodePointName(0x1F4E6), "U+1F4E6");
    // The name is padded to at least four hex digits.
    EXPECT_EQ(CodePointName(0xE9), "U+00E9");
    EXPECT_EQ(EncodeUtf8(0x1F4E6), "\xf0\x9f\x93\xa6");
    EXPECT_EQ(EncodeUtf8(0x20AC), "\xe2\x82\xac");
}

} // namespace
