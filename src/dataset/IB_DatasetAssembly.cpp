// TIB_Dataset's SQL assembly (the designed text made the server text at every prepare) and its ordering.
#include "dataset/IB_Dataset.h"
#include "dataset/IB_DatasetInternal.h"

#include "dataset/IB_CalcFieldDecl.h"
#include "dataset/IB_Parse.h"
#include "dataset/IB_StringList.h"
#include "db/IB_Connection.h"
#include "db/IB_Markers.h"

namespace varnel::db {

using detail::CountScope;
using detail::FlagScope;

// --- SQL assembly ----------------------------------------------------------------------

void TIB_Dataset::SetJoinLinks(const TIB_StringList& v)
{
    if (v == joinLinks_)
        return;
    joinLinks_ = v;
    InvalidateSQL();
}

void TIB_Dataset::InvalidateSQL()
{
    if (assembling_)
        return;
    TIB_Statement::InvalidateSQL();
    RunEvent(OnInvalidateSQL);
}

TIB_StringList TIB_Dataset::GetSQLSection(int n) const
{
    if (n < 1 || n > 9)
        return {};
    return SplitLines(GetSQLClause(static_cast<SQLSection>(n), SQLText()).text);
}

void TIB_Dataset::SetSQLSection(int n, const std::string& clause)
{
    if (n < 1 || n > 9)
        return;
    const auto section = static_cast<SQLSection>(n);
    TIB_StringList lines = SplitLines(SetSQLClause(section, SQLText(), clause));
    if (section == SQLSection::Where || section == SQLSection::Order)
        ReplaceSQL(lines);
    else
        SetSQL(lines);
}

void TIB_Dataset::AddSQLWhereClause(const std::string& condition)
{
    SetSQLSection(static_cast<int>(SQLSection::Where), AddWhereClause(GetSQLWhere(SQLText()).text, condition));
}

void TIB_Dataset::SetColumnAttributes(const TIB_StringList& v)
{
    if (v == columnAttributes_)
        return;
    columnAttributes_ = v;
    InvalidateSQL();
}

void TIB_Dataset::SysAssembleSQL(std::string& serverSQL, TIB_StringList& paramNames)
{
    // A re-prepare of an open dataset: its rows belong to the old text.
    if (Active())
        SysCloseDataset(false);
    const TIB_StringList designed = SQL();
    const TIB_StringList designedJoins = joinLinks_;
    auto restore = [&] {
        if (SQL() != designed)
            ReplaceSQL(designed);
        joinLinks_ = designedJoins;
    };
    FlagScope assembling(assembling_);
    try {
        SysInitRawSQL();
        SysPrepareSQL();
        SysFinishRawSQL();
        TIB_ServerSQL s = MakeServerSQL(rawSQL_, ParamChar(), ParamCheck());
        serverSQL = std::move(s.Text);
        paramNames = std::move(s.ParamNames);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TIB_Dataset::SysInitRawSQL()
{
    leading_.clear();
    where_.clear();
    trailing_.clear();
    rawSQL_.clear();
}

void TIB_Dataset::SysPrepareSQL()
{
    RunEvent(OnPrepareSQL);
    if (SQL().empty())
        throw EIB_StatementError("Cannot Prepare a blank statement");
    rawSQL_ = SQLText();
    const int dialect = IB_Connection() ? IB_Connection()->SQLDialect() : SQLDialect();
    calcDefs_.clear();
    for (const std::string& line : calculatedFields_) {
        if (Trim(line).empty())
            continue;
        TIB_CalcFieldDecl d = ParseCalcFieldDecl(line, dialect);
        TIB_ColumnDef def;
        def.SQLType = d.xsqlType();
        def.SQLScale = d.scale;
        def.SQLSubType = d.subType;
        def.SQLLen = d.length;
        def.SQLName = d.name;
        def.AliasName = d.name;
        def.RelName = d.relation;
        calcDefs_.push_back(def);
    }
    DefineKey(rawSQL_);
    SetExpectedFieldCount(CountSelectColumns(GetSQLSelect(rawSQL_).text));
}

void TIB_Dataset::SysFinishRawSQL()
{
    std::string& text = rawSQL_;
    const std::string designedWhere = GetSQLWhere(text).text;
    std::string w = designedWhere;
    w = ProcessSQLWhereStrings(joinLinks_, w, true);
    w = ProcessSQLWhereStrings(leading_, w, true);
    if (MasterSource() != nullptr && !masterLinks_.empty()) {
        for (int i = static_cast<int>(masterLinks_.size()) - 1; i >= 0; --i) {
            const std::string detail = Trim(SplitNameValue(masterLinks_[static_cast<size_t>(i)]).name);
            if (detail.empty())
                continue;
            w = AddWhereClauseHigh(w, detail + "=?" + MasterLinkParamName(i));
        }
    }
    w = ProcessSQLWhereStrings(where_, w, false);
    w = ProcessSQLWhereStrings(trailing_, w, false);
    if (Trim(w) != Trim(designedWhere))
        text = SetSQLWhere(text, w);

    const OrderByRewrite order =
        RewriteOrderBy(OrderingText(orderingItems_, orderingItemNo_, text), NocaseFromColumnAttributes(columnAttributes_));
    orderingColumns_ = order.orderingColumns;
    if (!order.section.empty())
        text = SetSQLOrder(text, order.section);
    // A replaced clause in the middle trims the text after it: every line
    // of the assembled text ends with CR LF, as the designed lines do.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
}

TIB_StatementType TIB_Dataset::SysStatementTypeFromSQL()
{
    const std::string text = SQLText();
    if (text == typeText_)
        return typeFromText_;
    typeText_ = text;
    typeFromText_ = TIB_StatementType::stUnknown;
    if (GetSQLSelect(text).found())
        typeFromText_ =
            GetSQLForUpdate(text).found() ? TIB_StatementType::stSelectForUpdate : TIB_StatementType::stSelect;
    return typeFromText_;
}

// --- ordering -----------------------------------------------------------------------------------

void TIB_Dataset::SetOrderingItems(const TIB_StringList& v)
{
    if (v == orderingItems_)
        return;
    orderingItems_ = v;
    ApplyOrdering();
}

void TIB_Dataset::SetOrderingItemNo(int n)
{
    if (n == orderingItemNo_)
        return;
    orderingItemNo_ = n;
    ApplyOrdering();
}

void TIB_Dataset::ApplyOrdering()
{
    {
        CountScope level(orderingChangeLevel_);
        if (!Preparing())
            InvalidateSQL();
        NotifyOrderingChanged();
        if (Active() && !assembling_ && !Preparing())
            RefreshKeys();
    }
    if (orderingChangeLevel_ == 0)
        RunEvent(OnOrderingChanged);
}

void TIB_Dataset::SetOrderingLinks(const TIB_StringList& v)
{
    if (v == orderingLinks_)
        return;
    orderingLinks_ = v;
    NotifyOrderingChanged();
}

std::optional<std::string> TIB_Dataset::OrderingLink() const
{
    return OrderingLinkColumn(orderingLinks_, orderingItemNo_);
}

int TIB_Dataset::ColumnOrderingItemNo(const TIB_Column& column)
{
    const std::string name = ColumnListName(column);
    for (const std::string& line : orderingLinks_) {
        IB_NameValue nv = SplitNameValue(line);
        if (nv.hasValue && SameColumnName(nv.name, name))
            return OrderingLinkItemNo(nv.value);
    }
    return -1;
}

std::string TIB_Dataset::OrderingItemText(int n) const { return GetOrderingSQL(orderingItems_, n); }

} // namespace varnel::db
