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

void TIB_Dataset::SetJoinLinks(const TIB_StringList& V)
{
    // Assigning an equal list returns early, so neither the assembled text nor OnInvalidateSQL is
    // touched.
    if (V == FJoinLinks)
        return;
    FJoinLinks = V;
    InvalidateSQL();
}

// FAssembling is held for the whole of SysAssembleSQL, so invalidations that OnPrepareSQL handlers
// or the ordering step cause while the text is being built are ignored instead of dropping that
// text.
void TIB_Dataset::InvalidateSQL()
{
    if (FAssembling)
        return;
    TIB_Statement::InvalidateSQL();
    RunEvent(OnInvalidateSQL);
}

// N outside 1..9 gives an empty list; the clause is read from the designed SQLText, not from the
// assembled server text.
TIB_StringList TIB_Dataset::GetSQLSection(int N) const
{
    if (N < 1 || N > 9)
        return {};
    return SplitLines(GetSQLClause(static_cast<SQLSection>(N), SQLText()).text);
}

void TIB_Dataset::SetSQLSection(int N, const std::string& Clause)
{
    if (N < 1 || N > 9)
        return;
    const auto section = static_cast<SQLSection>(N);
    TIB_StringList lines = SplitLines(SetSQLClause(section, SQLText(), Clause));
    if (section == SQLSection::Where || section == SQLSection::Order)
        ReplaceSQL(lines);
    else
        SetSQL(lines);
}

// The condition is joined to the designed WHERE text and written back as the Where section, so it
// takes the ReplaceSQL path in SetSQLSection.
void TIB_Dataset::AddSQLWhereClause(const std::string& Condition)
{
    SetSQLSection(static_cast<int>(SQLSection::Where), AddWhereClause(GetSQLWhere(SQLText()).text, Condition));
}

void TIB_Dataset::SetColumnAttributes(const TIB_StringList& V)
{
    if (V == FColumnAttributes)
        return;
    FColumnAttributes = V;
    InvalidateSQL();
}

// Assembly runs in a fixed order: the lists are emptied, then OnPrepareSQL fires and FRawSql is
// taken from the designed text, then conditions and ordering are added, and finally the markers
// are converted. SQL and JoinLinks are copied first and restored whether the steps succeed or
// throw, so handlers that edit them affect only this assembly.
void TIB_Dataset::SysAssembleSQL(std::string& ServerSql, TIB_StringList& ParamNames)
{
    // A re-prepare of an open dataset: its rows belong to the old text.
    if (Active())
        SysCloseDataset(false);
    const TIB_StringList designed = SQL();
    const TIB_StringList designedJoins = FJoinLinks;
    auto restore = [&] {
        if (SQL() != designed)
            ReplaceSQL(designed);
        FJoinLinks = designedJoins;
    };
    FlagScope assembling(FAssembling);
    try {
        SysInitRawSQL();
        SysPrepareSQL();
        SysFinishRawSQL();
        TIB_ServerSQL s = MakeServerSQL(FRawSql, ParamChar(), ParamCheck());
        ServerSql = std::move(s.Text);
        ParamNames = std::move(s.ParamNames);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TIB_Dataset::SysInitRawSQL()
{
    FLeading.clear();
    FWhere.clear();
    FTrailing.clear();
    // FRawSql is also emptied so that a failure before SysPrepareSQL fills it leaves no stale text
    // behind.
    FRawSql.clear();
}

void TIB_Dataset::SysPrepareSQL()
{
    RunEvent(OnPrepareSQL);
    // The blank check comes after OnPrepareSQL, so a handler can still supply the statement text.
    if (SQL().empty())
        throw EIB_StatementError("Cannot Prepare a blank statement");
    FRawSql = SQLText();
    // The connection's dialect is used when one is attached, else the statement's own; it governs
    // how calculated declarations are parsed.
    const int dialect = IB_Connection() ? IB_Connection()->SQLDialect() : SQLDialect();
    FCalcDefs.clear();
    // Blank declaration lines are skipped. Each remaining line becomes a column definition whose
    // SQLName and AliasName are both the declared name.
    for (const std::string& line : FCalculatedFields) {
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
        FCalcDefs.push_back(def);
    }
    // DefineKey takes the raw text by reference. The expected field count is taken afterwards, so
    // it counts the select list as DefineKey leaves it.
    DefineKey(FRawSql);
    SetExpectedFieldCount(CountSelectColumns(GetSQLSelect(FRawSql).text));
}

void TIB_Dataset::SysFinishRawSQL()
{
    std::string& text = FRawSql;
    const std::string designedWhere = GetSQLWhere(text).text;
    std::string w = designedWhere;
    // Join links and leading conditions are added with the high flag, master links with
    // AddWhereClauseHigh, and where and trailing conditions without it.
    w = ProcessSQLWhereStrings(FJoinLinks, w, true);
    w = ProcessSQLWhereStrings(FLeading, w, true);
    if (MasterSource() != nullptr && !FMasterLinks.empty()) {
        for (int i = static_cast<int>(FMasterLinks.size()) - 1; i >= 0; --i) {
            // Only the name side of a link line is used here. For link "CUST_ID=ID" at index 0,
            // "CUST_ID=?" plus MasterLinkParamName(0) is added. Lines with an empty name are
            // skipped.
            const std::string detail = Trim(SplitNameValue(FMasterLinks[static_cast<size_t>(i)]).name);
            if (detail.empty())
                continue;
            w = AddWhereClauseHigh(w, detail + "=?" + MasterLinkParamName(i));
        }
    }
    w = ProcessSQLWhereStrings(FWhere, w, false);
    w = ProcessSQLWhereStrings(FTrailing, w, false);
    // Trimmed texts are compared, so a WHERE clause that gained nothing keeps the designed text
    // unchanged.
    if (Trim(w) != Trim(designedWhere))
        text = SetSQLWhere(text, w);

    // FOrderingColumns is replaced at every assembly, even when the current item gives no ORDER
    // BY. NOCASE attributes substitute expressions for their columns.
    const OrderByRewrite order =
        RewriteOrderBy(OrderingText(FOrderingItems, FOrderingItemNo, text), NocaseFromColumnAttributes(FColumnAttributes));
    FOrderingColumns = order.orderingColumns;
    // An empty section leaves the designed ORDER BY in place.
    if (!order.section.empty())
        text = SetSQLOrder(text, order.section);
    // A replaced clause in the middle trims the text after it: every line
    // of the assembled text ends with CR LF, as the designed lines do.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
}

// The result is cached against the exact designed text and recomputed only when that text differs.
// Text without a SELECT clause gives stUnknown.
TIB_StatementType TIB_Dataset::SysStatementTypeFromSQL()
{
    const std::string text = SQLText();
    if (text == FTypeText)
        return FTypeFromText;
    FTypeText = text;
    FTypeFromText = TIB_StatementType::stUnknown;
    if (GetSQLSelect(text).found())
        FTypeFromText =
            GetSQLForUpdate(text).found() ? TIB_StatementType::stSelectForUpdate : TIB_StatementType::stSelect;
    return FTypeFromText;
}

// --- ordering -----------------------------------------------------------------------------------

void TIB_Dataset::SetOrderingItems(const TIB_StringList& V)
{
    if (V == FOrderingItems)
        return;
    FOrderingItems = V;
    ApplyOrdering();
}

void TIB_Dataset::SetOrderingItemNo(int N)
{
    if (N == FOrderingItemNo)
        return;
    FOrderingItemNo = N;
    ApplyOrdering();
}

void TIB_Dataset::ApplyOrdering()
{
    {
        // The level counts nested ordering changes, for instance ones started from
        // NotifyOrderingChanged or RefreshKeys. OnOrderingChanged fires once, after the outermost
        // call has left the scope. No invalidation happens during a prepare, and no refresh
        // happens while assembling or preparing.
        CountScope level(FOrderingChangeLevel);
        if (!Preparing())
            InvalidateSQL();
        NotifyOrderingChanged();
        if (Active() && !FAssembling && !Preparing())
            RefreshKeys();
    }
    if (FOrderingChangeLevel == 0)
        RunEvent(OnOrderingChanged);
}

void TIB_Dataset::SetOrderingLinks(const TIB_StringList& V)
{
    if (V == FOrderingLinks)
        return;
    // Only the links are told; the assembled text does not depend on the ordering links, so
    // nothing is invalidated.
    FOrderingLinks = V;
    NotifyOrderingChanged();
}

std::optional<std::string> TIB_Dataset::OrderingLink() const
{
    return OrderingLinkColumn(FOrderingLinks, FOrderingItemNo);
}

int TIB_Dataset::ColumnOrderingItemNo(const TIB_Column& Column)
{
    const std::string name = ColumnListName(Column);
    // The first line with a value whose name matches the column wins. Lines without "=" are passed
    // over. A column with no match gives -1.
    for (const std::string& line : FOrderingLinks) {
        IB_NameValue nv = SplitNameValue(line);
        if (nv.hasValue && SameColumnName(nv.name, name))
            return OrderingLinkItemNo(nv.value);
    }
    return -1;
}

std::string TIB_Dataset::OrderingItemText(int N) const { return GetOrderingSQL(FOrderingItems, N); }

} // namespace varnel::db
