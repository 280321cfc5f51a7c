#include "catalogue/TypeText.h"

namespace {

// DefaultPrecision stands in for a precision the structure does not keep
// (older databases, dialect 1 doubles): the most digits the type holds.
std::string ScaledText(const TColumnTypeInfo& Info, const char* DefaultPrecision, bool Numeric)
{
    // Widened so that the negation of the smallest int cannot overflow.
    long long digits = -static_cast<long long>(Info.Scale);
    const bool noPrecision = Info.Precision.empty() || Info.Precision == "0";
    return (Numeric ? "NUMERIC(" : "DECIMAL(") + (noPrecision ? DefaultPrecision : Info.Precision) +
           "," + std::to_string(digits) + ")";
}

std::string CharacterText(const char* Type, const TColumnTypeInfo& Info)
{
    const int n = Info.CharacterLength > 0 ? Info.CharacterLength : Info.Length;
    return std::string(Type) + "(" + std::to_string(n) + ")";
}

} // namespace

std::string FieldTypeText(const TColumnTypeInfo& Info)
{
    switch (Info.FieldType) {
    case 7:
        return Info.SubType == 0 ? "SMALLINT" : ScaledText(Info, "4", Info.SubType == 1);
    case 8:
        if (Info.SubType != 0)
            return ScaledText(Info, "9", Info.SubType == 1);
        return Info.Length == 4 ? "INTEGER" : Info.TypeName;
    case 16:
        return Info.SubType == 0 ? "BIGINT" : ScaledText(Info, "18", Info.SubType == 1);
    case 27:
        // Dialect 1 keeps no sub type for these; NUMERIC unless it says DECIMAL.
        return Info.Scale < 0 ? ScaledText(Info, "15", Info.SubType != 2) : "DOUBLE PRECISION";
    case 14:
        return CharacterText("CHAR", Info);
    case 37:
        return CharacterText("VARCHAR", Info);
    case 10:
        return "FLOAT";
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 35:
        return "TIMESTAMP";
    case 23:
        return "BOOLEAN";
    case 261:
        if (Info.SubType == 0)
            return "BLOB";
        if (Info.SubType == 1)
            return "BLOB SUB_TYPE TEXT";
        return "BLOB SUB_TYPE " + std::to_string(Info.SubType);
    default:
        return Info.TypeName;
    }
}

bool IsMandatory(int NullFlag, int NullFlag2)
{
    return NullFlag > 0 || NullFlag2 > 0;
}

std::string MandatoryText(int NullFlag, int NullFlag2, const std::string& NotNullText)
{
    return IsMandatory(NullFlag, NullFlag2) ? NotNullText : std::string();
}

std::string InOutText(int ParameterType)
{
    return ParameterType == 0 ? "INPUT" : "OUTPUT";
}
