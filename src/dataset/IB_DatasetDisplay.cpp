// TIB_Dataset's display attributes of columns: labels, widths, visibility and alignment.
#include "dataset/IB_Dataset.h"

#include "dataset/IB_StringList.h"

#include <algorithm>

namespace varnel::db {

// --- display attributes ----------------------------------------------------------------------------------------

std::string TIB_Dataset::ColumnListName(const TIB_Column& column) const
{
    return column.RelName().empty() ? column.FieldName() : column.RelName() + "." + column.FieldName();
}

std::optional<std::string> TIB_Dataset::AttributeOf(const TIB_StringList& list, const TIB_Column& column) const
{
    if (list.empty())
        return std::nullopt;
    if (auto v = ValueOfName(list, ColumnListName(column)))
        return v;
    if (column.SQLName() == column.FieldName() || column.SQLName().empty())
        return std::nullopt;
    // An aliased column is also found by its server name, unless another
    // column of the row carries that name: "vr.RDB$RELATION_NAME AS
    // BASE_TABLE" beside "rf.RDB$RELATION_NAME" must not take the other
    // column's entries.
    const TIB_Row& row = column.Row();
    for (int i = 0; i < row.ColumnCount(); ++i)
        if (&row.Columns(i) != &column && SameText(row.Columns(i).FieldName(), column.SQLName()))
            return std::nullopt;
    return ValueOfName(list, column.RelName().empty() ? column.SQLName() : column.RelName() + "." + column.SQLName());
}

std::string TIB_Dataset::DisplayLabel(const TIB_Column& column) const
{
    if (auto v = AttributeOf(displayLabel_, column)) {
        std::string t = Trim(*v);
        return t == "-" ? std::string() : t;
    }
    std::string name = Unquote(column.FieldName());
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string TIB_Dataset::DisplayName(const TIB_Column& column) const
{
    if (auto v = AttributeOf(displayLabel_, column)) {
        std::string t = Trim(*v);
        if (t == "-")
            return {};
        if (t == "/-")
            return "-";
        return t;
    }
    return Unquote(column.FieldName());
}

int TIB_Dataset::DisplayWidth(const TIB_Column& column) const
{
    if (auto v = AttributeOf(displayWidth_, column)) {
        try {
            return std::stoi(Trim(*v));
        } catch (...) {
        }
    }
    int chars;
    switch (column.DataType()) {
    case SQLTYPE_TEXT:
    case SQLTYPE_VARYING: chars = std::clamp(column.SQLLen(), 4, 40); break;
    case SQLTYPE_SHORT: chars = 6; break;
    case SQLTYPE_LONG: chars = 11; break;
    case SQLTYPE_DATE:
    case SQLTYPE_TIME: chars = 10; break;
    case SQLTYPE_TIMESTAMP: chars = 19; break;
    default: chars = 15; break;
    }
    return chars * 8 + 4;
}

void TIB_Dataset::SetDisplayWidth(const TIB_Column& column, int width)
{
    SetValueOfName(displayWidth_, ColumnListName(column), std::to_string(width));
}

bool TIB_Dataset::IsVisible(const TIB_Column& column) const
{
    auto v = AttributeOf(visible_, column);
    return !(v && SameText(Trim(*v), "FALSE"));
}

std::string TIB_Dataset::Alignment(const TIB_Column& column) const
{
    auto v = AttributeOf(alignment_, column);
    return v ? UpperCase(Trim(*v)) : std::string();
}

} // namespace varnel::db
