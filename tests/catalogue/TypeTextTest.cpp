// The calculated type columns: FIELD_TYPE, MANDATORY and INOUT.
#include "catalogue/TypeText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One row of the FieldType table. The name becomes the gtest test name, and info is listed in the
// field order given above the instantiation.
struct TypeCase {
    const char* name;
    // Brace-initialized in the table; only the CHAR and VARCHAR rows give the trailing
    // CharacterLength.
    TColumnTypeInfo info;
    // The exact text FieldTypeText must return. An empty string is expected when a code needs a
    // type name and none is given.
    std::string expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing case is reported by its
// name rather than as the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class FieldType : public ::testing::TestWithParam<TypeCase> {};

// The table below pins these rules: sub type 0 gives the plain integer name and ignores any scale;
// sub type 1 gives NUMERIC, and any other sub type, even a negative one, gives DECIMAL; an empty
// or "0" precision falls back by code, 4, 9 or 18; the scale is shown negated. For example, {8, 2,
// 4, "", -2} gives DECIMAL(9,2). INT_MIN shows as 2147483648, so the negation must not wrap.
TEST_P(FieldType, RendersDdlText)
{
    // The whole string is compared, so any change of case or spacing in the DDL text fails the
    // case.
    EXPECT_EQ(FieldTypeText(GetParam().info), GetParam().expected);
}

// FieldType, SubType, Length, Precision, Scale, TypeName, CharacterLength
INSTANTIATE_TEST_SUITE_P(
    Types, FieldType,
    ::testing::Values(
        TypeCase{"smallint", {7, 0, 2, "", 0, "SHORT"}, "SMALLINT"},
        TypeCase{"smallintScaleIgnoredForSubType0", {7, 0, 2, "4", -2, "SHORT"}, "SMALLINT"},
        TypeCase{"smallintNumeric", {7, 1, 2, "4", -1, "SHORT"}, "NUMERIC(4,1)"},
        TypeCase{"smallintDecimal", {7, 2, 2, "4", -1, "SHORT"}, "DECIMAL(4,1)"},
        TypeCase{"smallintNullPrecisionIs4", {7, 1, 2, "", -1, "SHORT"}, "NUMERIC(4,1)"},
        TypeCase{"integer", {8, 0, 4, "", 0, "LONG"}, "INTEGER"},
        TypeCase{"integerScaleIgnoredForSubType0", {8, 0, 4, "9", -3, "LONG"}, "INTEGER"},
        TypeCase{"type8OtherLengthTakesTypeName", {8, 0, 8, "", 0, "LONG"}, "LONG"},
        TypeCase{"type8OtherLengthWithoutTypeName", {8, 0, 2, "", 0, ""}, ""},
        TypeCase{"integerNumeric", {8, 1, 4, "9", -2, "LONG"}, "NUMERIC(9,2)"},
        TypeCase{"integerDecimal", {8, 2, 4, "9", -2, "LONG"}, "DECIMAL(9,2)"},
        TypeCase{"integerNullPrecisionIs9", {8, 2, 4, "", -2, "LONG"}, "DECIMAL(9,2)"},
        TypeCase{"scaledTextIgnoresLength", {8, 1, 7, "9", -2, "LONG"}, "NUMERIC(9,2)"},
        TypeCase{"bigint", {16, 0, 8, "", 0, "INT64"}, "BIGINT"},
        TypeCase{"bigintScaleIgnoredForSubType0", {16, 0, 8, "18", -4, "INT64"}, "BIGINT"},
        TypeCase{"numeric15_2", {16, 1, 8, "15", -2, "INT64"}, "NUMERIC(15,2)"},
        TypeCase{"decimal15_2", {16, 2, 8, "15", -2, "INT64"}, "DECIMAL(15,2)"},
        TypeCase{"undefinedSubTypeIsDecimal", {16, 3, 8, "15", -2, "INT64"}, "DECIMAL(15,2)"},
        TypeCase{"negativeSubTypeIsDecimal", {16, -1, 8, "15", -2, "INT64"}, "DECIMAL(15,2)"},
        TypeCase{"bigintNullPrecisionIs18", {16, 1, 8, "", -2, "INT64"}, "NUMERIC(18,2)"},
        // Some older structures keep 0 where the precision is unknown.
        TypeCase{"zeroPrecisionIsUnknownToo", {16, 1, 8, "0", -2, "INT64"}, "NUMERIC(18,2)"},
        TypeCase{"zeroScale", {8, 1, 4, "9", 0, "LONG"}, "NUMERIC(9,0)"},
        TypeCase{"smallestScaleDoesNotOverflow", {16, 1, 8, "18", INT_MIN, "INT64"},
                 "NUMERIC(18,2147483648)"},
        TypeCase{"charInCharacters", {14, 0, 80, "", 0, "TEXT", 20}, "CHAR(20)"},
        TypeCase{"charAnySubType", {14, 4, 10, "", 0, "TEXT", 10}, "CHAR(10)"},
        TypeCase{"charWithoutCharacterLengthShowsBytes", {14, 0, 40, "", 0, "TEXT", 0}, "CHAR(40)"},
        TypeCase{"varcharInCharacters", {37, 0, 480, "", 0, "VARYING", 120}, "VARCHAR(120)"},
        TypeCase{"varcharWithoutCharacterLengthShowsBytes", {37, 0, 40, "", 0, "VARYING", 0}, "VARCHAR(40)"},
        TypeCase{"varcharAnySubType", {37, 1, 8, "", 0, "VARYING", 8}, "VARCHAR(8)"},
        TypeCase{"float", {10, 0, 4, "", 0, "FLOAT"}, "FLOAT"},
        TypeCase{"doublePrecision", {27, 0, 8, "", 0, "DOUBLE"}, "DOUBLE PRECISION"},
        // Dialect 1 keeps NUMERIC(15,2) as a double with a scale, no
        // precision and no sub type.
        TypeCase{"dialect1ScaledDouble", {27, 0, 8, "", -2, "DOUBLE"}, "NUMERIC(15,2)"},
        TypeCase{"dialect1ScaledDoubleDecimal", {27, 2, 8, "12", -3, "DOUBLE"}, "DECIMAL(12,3)"},
        TypeCase{"date", {12, 0, 4, "", 0, "DATE"}, "DATE"},
        TypeCase{"time", {13, 0, 4, "", 0, "TIME"}, "TIME"},
        TypeCase{"timestamp", {35, 0, 8, "", 0, "TIMESTAMP"}, "TIMESTAMP"},
        TypeCase{"boolean", {23, 0, 1, "", 0, "BOOLEAN"}, "BOOLEAN"},
        TypeCase{"blobBinary", {261, 0, 8, "", 0, "BLOB"}, "BLOB"},
        TypeCase{"blobText", {261, 1, 8, "", 0, "BLOB"}, "BLOB SUB_TYPE TEXT"},
        TypeCase{"blobOtherSubType", {261, 2, 8, "", 0, "BLOB"}, "BLOB SUB_TYPE 2"},
        TypeCase{"blobUserSubType", {261, -3, 8, "", 0, "BLOB"}, "BLOB SUB_TYPE -3"},
        TypeCase{"otherCodeUnchangedName", {9, 0, 8, "", 0, "QUAD"}, "QUAD"},
        TypeCase{"code0TakesTypeName", {0, 0, 0, "", 0, "ODD"}, "ODD"},
        TypeCase{"missingDomainIsEmpty", {0, 0, 0, "", 0, ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every text the table above can give fits the calculated column; only the
// server's own names of other codes could be longer.
TEST(TypeText, LongestTextsFitTheColumn)
{
    // These are the widest outputs: "BLOB SUB_TYPE -32768" (20 characters), "NUMERIC(18,18)" and
    // "VARCHAR(32765)" (14 each) and "DOUBLE PRECISION" (16). Each must fit FIELD_TYPE_WIDTH,
    // which is 30; a text that is too long is printed with the failure.
    for (const TColumnTypeInfo& info :
         {TColumnTypeInfo{261, -32768, 8, "", 0, "BLOB"}, TColumnTypeInfo{16, 1, 8, "18", -18, "INT64"},
          TColumnTypeInfo{37, 0, 32765, "", 0, "VARYING", 32765}, TColumnTypeInfo{27, 0, 8, "", 0, "DOUBLE"}})
        EXPECT_LE(FieldTypeText(info).size(), static_cast<size_t>(FIELD_TYPE_WIDTH)) << FieldTypeText(info);
}

// One MANDATORY case. The test names show nullFlag as the column's flag and nullFlag2 as the
// domain's.
struct MandatoryCase {
    const char* name;
    int nullFlag;
    int nullFlag2;
    // The text MandatoryText returns for a mandatory field. It is returned whole, even when longer
    // than MANDATORY_WIDTH.
    std::string notNullText;
    // Expected result of IsMandatory, which is checked separately because an empty notNullText
    // makes MandatoryText empty even for a mandatory field.
    bool mandatory;
    std::string expected;
};

void PrintTo(const MandatoryCase& c, std::ostream* os) { *os << c.name; }

class Mandatory : public ::testing::TestWithParam<MandatoryCase> {};

TEST_P(Mandatory, MarksNotNullFields)
{
    // The bool and the text are checked from the same flags, so the two functions cannot disagree.
    // Any flag above zero marks the field: (-1, 1) is mandatory, while (-1, -5) is not.
    const auto& c = GetParam();
    EXPECT_EQ(IsMandatory(c.nullFlag, c.nullFlag2), c.mandatory);
    EXPECT_EQ(MandatoryText(c.nullFlag, c.nullFlag2, c.notNullText), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Mandatory,
    ::testing::Values(
        MandatoryCase{"nullable", 0, 0, "X", false, ""},
        MandatoryCase{"columnFlag", 1, 0, "X", true, "X"},
        MandatoryCase{"domainFlagOnNullableColumn", 0, 1, "X", true, "X"},
        MandatoryCase{"bothFlags", 1, 1, "X", true, "X"},
        MandatoryCase{"flagAboveOne", 2, 0, "X", true, "X"},
        MandatoryCase{"negativeFlagsAreSignedNotMandatory", -1, -5, "X", false, ""},
        MandatoryCase{"negativeColumnPositiveDomain", -1, 1, "X", true, "X"},
        // The whole text; the VARCHAR(5) column cuts it when stored.
        MandatoryCase{"longTextReturnedWhole", 1, 0, "NOT NULL", true, "NOT NULL"},
        MandatoryCase{"emptyTextMarksNothing", 1, 1, "", true, ""},
        MandatoryCase{"nullableWithLongText", 0, 0, "NOT NULL", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypeText, DeclaredWidths)
{
    // These widths are the sizes of the stored columns. LongestTextsFitTheColumn measures against
    // FIELD_TYPE_WIDTH, so changing a width changes what that test accepts.
    EXPECT_EQ(FIELD_TYPE_WIDTH, 30);
    EXPECT_EQ(MANDATORY_WIDTH, 5);
    EXPECT_EQ(INOUT_WIDTH, 20);
}

TEST(TypeText, InOut)
{
    // Only 0 means INPUT; 1, 2 and -1 all give OUTPUT, so every other value counts as an output
    // parameter.
    EXPECT_EQ(InOutText(0), "INPUT");
    EXPECT_EQ(InOutText(1), "OUTPUT");
    EXPECT_EQ(InOutText(2), "OUTPUT");
    EXPECT_EQ(InOutText(-1), "OUTPUT");
}

} // namespace
