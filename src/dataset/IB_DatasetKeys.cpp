// TIB_Dataset's key: the key links, the key defined from the primary key or DB_KEY, a row's key data.
#include "dataset/IB_Dataset.h"
#include "dataset/IB_DatasetInternal.h"

#include "dataset/IB_Parse.h"
#include "db/IB_Connection.h"

namespace varnel::db {

using detail::AppendValue;

namespace {

// A statement with the cursor calls, for the primary-key query.
class KeyQuery : public TIB_Statement {
public:
    using TIB_Statement::TIB_Statement;
    // These only expose the protected cursor calls of TIB_Statement, so PrimaryKeyOf can open,
    // fetch and close the key query.
    void Open() { SysOpenCursor(); }
    bool Fetch() { return SysFetchRow(); }
    void Close() { SysCloseCursor(); }
};

// The relation name goes into the RDB$RELATION_NAME parameter; ordering by field position keeps
// the columns of a multi-column key in key order.
const char* const kPrimaryKeySQL = "SELECT S.RDB$FIELD_NAME\r\n"
                                   "FROM RDB$RELATION_CONSTRAINTS C\r\n"
                                   "   , RDB$INDICES I\r\n"
                                   "   , RDB$INDEX_SEGMENTS S\r\n"
                                   "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'\r\n"
                                   "  AND C.RDB$RELATION_NAME = I.RDB$RELATION_NAME\r\n"
                                   "  AND C.RDB$INDEX_NAME = I.RDB$INDEX_NAME\r\n"
                                   "  AND I.RDB$INDEX_NAME = S.RDB$INDEX_NAME\r\n"
                                   "  AND I.RDB$RELATION_NAME = ?RDB$RELATION_NAME\r\n"
                                   "ORDER BY S.RDB$FIELD_POSITION\r\n";

} // namespace

// --- keys ----------------------------------------------------------------------------------------

TIB_StringList TIB_Dataset::PrimaryKeyOf(const std::string& Relation)
{
    // The cache is searched linearly; a relation looked up before is answered without a query,
    // including an empty answer for a relation without a primary key.
    for (const auto& [rel, cols] : FPrimaryKeyCache)
        if (rel == Relation)
            return cols;
    TIB_StringList cols;
    // The query runs on the dataset's own connection and effective transaction.
    KeyQuery q(SessionPtr());
    q.SetName(Name() + "KeyQuery");
    q.SetIB_Connection(IB_Connection());
    q.SetIB_Transaction(EffectiveTransaction());
    q.SetSQLText(kPrimaryKeySQL);
    q.Prepare();
    q.ParamByName("RDB$RELATION_NAME").SetAsString(Relation);
    q.Open();
    while (q.Fetch())
        cols.push_back(Trim(q.Fields().Columns(0).AsString()));
    q.Close();
    FPrimaryKeyCache.emplace_back(Relation, cols);
    return cols;
}

void TIB_Dataset::DefineKey(std::string& Text)
{
    // Reset on every call; when explicit key links are given or auto-define is off,
    // FEffectiveKeyLinks is just a copy of FKeyLinks.
    FKeyRelation.clear();
    FKeyIsDbKey = false;
    FEffectiveKeyLinks = FKeyLinks;
    if (!FKeyLinks.empty() || !FKeyLinksAutoDefine)
        return;
    const SQLClause select = GetSQLSelect(Text);
    const SQLClause from = GetSQLFrom(Text);
    // A key is only derived for a plain select: one relation and no union, group, having,
    // aggregate call or DISTINCT. Each of these returns with the key links left empty.
    if (!select.found() || !from.found() || GetSQLUnion(Text).found() || GetSQLGroup(Text).found() ||
        GetSQLHaving(Text).found())
        return;
    const std::string selUpper = UpperCase(select.text);
    for (const char* agg : {"COUNT", "SUM", "MIN", "MAX", "AVG", "LIST"})
        if (ContainsCall(selUpper, agg))
            return;
    if (ContainsWord(selUpper, "DISTINCT"))
        return;
    const std::optional<FromRelation> single = SingleFromRelation(from.text);
    if (!single)
        return;
    const std::string& relToken = single->relation;
    const std::string& aliasToken = single->alias;
    // The connection's dialect wins; the dataset's own is used only without a connection.
    const int dialect = IB_Connection() ? IB_Connection()->SQLDialect() : SQLDialect();
    // In dialect 3 a quoted name keeps its case; otherwise it is upper-cased. Example: "Orders" in
    // dialect 3 stays Orders, while orders becomes ORDERS.
    const std::string relation = (dialect >= 3 && IsQuoted(relToken)) ? Unquote(relToken) : UpperCase(Unquote(relToken));
    const std::string relName = FormatIdentifier(dialect, relation);
    // The select list refers to the relation by its alias when it has one.
    const std::string qualifier = aliasToken.empty() ? relToken : aliasToken;
    FKeyRelation = relation;

    const TIB_StringList pk = PrimaryKeyOf(relation);
    bool usable = !pk.empty();
    // A "*" anywhere in the select text counts as selecting every column.
    const bool star = select.text.find('*') != std::string::npos;
    // Every primary-key column must appear in the select list (or the star); a single missing one
    // switches to the DB_KEY fallback.
    for (const std::string& col : pk) {
        // The select list names the column plainly or as a quoted identifier.
        const std::string word = UpperCase(FormatIdentifier(dialect, col));
        const bool named =
            ContainsWord(selUpper, word) || (!IsQuoted(word) && ContainsWord(selUpper, '"' + word + '"'));
        if (!star && !named)
            usable = false;
    }
    if (usable) {
        FEffectiveKeyLinks.clear();
        for (const std::string& col : pk)
            FEffectiveKeyLinks.push_back(relName + "." + FormatIdentifier(dialect, col));
        return;
    }
    // Fallback: the relation's RDB$DB_KEY is appended to the select list and becomes the only key
    // link.
    FKeyIsDbKey = true;
    FEffectiveKeyLinks = {relName + ".RDB$DB_KEY"};
    std::string newSelect = select.text;
    // substr(6) skips the word SELECT. A bare star is qualified so a column can follow it.
    // Example: "SELECT *" over CUSTOMERS C becomes "SELECT C.*" plus "\r\n     , C.RDB$DB_KEY".
    if (Trim(newSelect.substr(6)) == "*")
        newSelect = "SELECT " + qualifier + ".*";
    newSelect += "\r\n     , " + qualifier + ".RDB$DB_KEY";
    const bool atStart = Trim(Text.substr(0, select.start)).empty();
    Text = SetSQLSelect(Text, newSelect);
    // Nothing stood before SELECT: no empty first line.
    if (atStart && Text.rfind("\r\n", 0) == 0)
        Text.erase(0, 2);
}

void TIB_Dataset::ResolveKeyColumns()
{
    FKeyIndexes.clear();
    FKeyRelName.clear();
    TIB_Row& f = Fields();
    for (const std::string& link : FEffectiveKeyLinks) {
        // Each link must name a column of Fields; one missing clears all indexes, leaving the
        // dataset without a key.
        TIB_Column* c = f.FindByName(Trim(link));
        if (!c) {
            FKeyIndexes.clear();
            return;
        }
        // The index is found by comparing column addresses.
        for (int i = 0; i < f.ColumnCount(); ++i)
            if (&f.Columns(i) == c)
                FKeyIndexes.push_back(i);
    }
    // The first key column's relation becomes FKeyRelName, which GetColumnIsReadOnly compares
    // against.
    if (!FKeyIndexes.empty())
        FKeyRelName = f.Columns(FKeyIndexes.front()).RelName();
}

std::vector<TIB_Column*> TIB_Dataset::KeyColumns()
{
    std::vector<TIB_Column*> r;
    if (!Prepared())
        return r;
    for (int i : FKeyIndexes)
        r.push_back(&Fields().Columns(i));
    return r;
}

void TIB_Dataset::SetKeyLinks(const TIB_StringList& V)
{
    if (V == FKeyLinks)
        return;
    FKeyLinks = V;
    if (FAssembling)
        return;
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

void TIB_Dataset::SetKeyLinksAutoDefine(bool V)
{
    if (V == FKeyLinksAutoDefine)
        return;
    FKeyLinksAutoDefine = V;
    if (FAssembling)
        return;
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

std::string TIB_Dataset::KeyDataOf(const TIB_Row& Row, std::uint64_t Sequence) const
{
    std::string key;
    if (FKeyIndexes.empty()) {
        // Without key columns, the key is the raw bytes of the sequence number; otherwise it is
        // the AppendValue encodings of the key columns in order.
        key.assign(reinterpret_cast<const char*>(&Sequence), sizeof Sequence);
        return key;
    }
    for (int i : FKeyIndexes)
        AppendValue(key, Row.Columns(i));
    return key;
}

} // namespace varnel::db
