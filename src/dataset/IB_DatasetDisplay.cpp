// TIB_Dataset's display attributes of columns: labels, widths, visibility and alignment.
#include "dataset/IB_Dataset.h"

#include "dataset/IB_StringList.h"

#include <algorithm>

namespace varnel::db {

// --- display attributes ----------------------------------------------------------------------------------------

std::string TIB_Dataset::ColumnListName(const TIB_Column& Column) const
{
    // An entry key is "RELATION.FIELD" when the column knows its relation, else the field name
    // alone; for example CUSTOMER.NAME or NAME.
    return Column.RelName().empty() ? Column.FieldName() : Column.RelName() + "." + Column.FieldName();
}

std::optional<std::string> TIB_Dataset::AttributeOf(const TIB_StringList& List, const TIB_Column& Column) const
{
    // The lookup goes by the list name first, then by the server name for an aliased column. An
    // empty list skips both.
    if (List.empty())
        return std::nullopt;
    if (auto v = ValueOfName(List, ColumnListName(Column)))
        return v;
    if (Column.SQLName() == Column.FieldName() || Column.SQLName().empty())
        return std::nullopt;
    // An aliased column is also found by its server name, unless another
    // column of the row carries that name: "vr.RDB$RELATION_NAME AS
    // BASE_TABLE" beside "rf.RDB$RELATION_NAME" must not take the other
    // column's entries.
    const TIB_Row& row = Column.Row();
    for (int i = 0; i < row.ColumnCount(); ++i)
        if (&row.Columns(i) != &Column && SameText(row.Columns(i).FieldName(), Column.SQLName()))
            return std::nullopt;
    // The server-name key is qualified the same way as ColumnListName.
    return ValueOfName(List, Column.RelName().empty() ? Column.SQLName() : Column.RelName() + "." + Column.SQLName());
}

std::string TIB_Dataset::DisplayLabel(const TIB_Column& Column) const
{
    if (auto v = AttributeOf(FDisplayLabel, Column)) {
        std::string t = Trim(*v);
        return t == "-" ? std::string() : t;
    }
    // Without an entry the name is unquoted and its underscores become blanks: FIRST_NAME gives
    // "FIRST NAME".
    std::string name = Unquote(Column.FieldName());
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string TIB_Dataset::DisplayName(const TIB_Column& Column) const
{
    if (auto v = AttributeOf(FDisplayLabel, Column)) {
        std::string t = Trim(*v);
        if (t == "-")
            return {};
        if (t == "/-")
            return "-";
        return t;
    }
    return Unquote(Column.FieldName());
}

int TIB_Dataset::DisplayWidth(const TIB_Column& Column) const
{
    if (auto v = AttributeOf(FDisplayWidth, Column)) {
        try {
            // An entry that does not parse as a number falls through to the size-based default.
            return std::stoi(Trim(*v));
        } catch (...) {
        }
    }
    int chars;
    switch (Column.DataType()) {
    case SQLTYPE_TEXT:
    case SQLTYPE_VARYING: chars = std::clamp(Column.SQLLen(), 4, 40); break;
    case SQLTYPE_SHORT: chars = 6; break;
    case SQLTYPE_LONG: chars = 11; break;
    case SQLTYPE_DATE:
    case SQLTYPE_TIME: chars = 10; break;
    case SQLTYPE_TIMESTAMP: chars = 19; break;
    default: chars = 15; break;
    }
    // The default is characters times 8 plus 4. A VARCHAR(100) is clamped to 40 characters and
    // gives 324; an INTEGER gives 11*8+4 = 92; a TIMESTAMP gives 156.
    return chars * 8 + 4;
}

void TIB_Dataset::SetDisplayWidth(const TIB_Column& Column, int Width)
{
    // The width is always stored under the list name, never under the server name that AttributeOf
    // can also match.
    SetValueOfName(FDisplayWidth, ColumnListName(Column), std::to_string(Width));
}

bool TIB_Dataset::IsVisible(const TIB_Column& Column) const
{
    auto v = AttributeOf(FVisible, Column);
    // A missing entry, or any value other than FALSE in any letter case, counts as visible.
    return !(v && SameText(Trim(*v), "FALSE"));
}

std::string TIB_Dataset::Alignment(const TIB_Column& Column) const
{
    auto v = AttributeOf(FAlignment, Column);
    return v ? UpperCase(Trim(*v)) : std::string();
}

} // namespace varnel::db
