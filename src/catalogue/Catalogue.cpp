/*
 * Sets up twelve catalogue queries of a Firebird database and nine data sources over them. Six
 * browse queries hold tables, views and procedures, each with a detail query of its fields or
 * parameters that follows its master's current row, and their descriptions can be edited. Six
 * read-only export queries do the same for the export and supply what rebuilt view and procedure
 * sources are made of. Before each prepare, handlers adapt the SQL to the attached database: edit
 * statements, parameter columns, system-data and packaged-routine filters. Calculated columns draw
 * on type names and character sets cached once per connection time, and the destructor clears
 * every handler, since each one captures this.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/TypeText.h"
#include "db/IB_Connection.h"
#include "db/IB_Row.h"
#include "db/IB_Error.h"
#include "db/IB_Transaction.h"
#include "io/Utf8.h"
#include "settings/DocSettings.h"

#include <optional>
#include <vector>

using namespace varnel::db;

namespace {

// There is no ORDER BY; the ordering items set in the constructor sort this query. A relation
// without view BLR is a table.
const TIB_StringList kTableSQL = {
    "SELECT RDB$RELATION_NAME",
    "     , RDB$DESCRIPTION",
    "FROM RDB$RELATIONS",
    "WHERE RDB$VIEW_BLR IS NULL",
};

const TIB_StringList kViewSQL = {
    "SELECT RDB$RELATION_NAME",
    "     , RDB$DESCRIPTION",
    "FROM RDB$RELATIONS",
    "WHERE RDB$VIEW_BLR IS NOT NULL",
};

// RDB$TYPE_NAME of the field and parameter queries: a calculated column
// filled from the catalogue's cache of RDB$TYPES. Joining RDB$TYPES in the
// query made the server scan that unindexed table for every row.
const char* const kTypeNameColumn = "RDB$TYPE_NAME=CHAR(31)";

// The field SQL: FieldQuery and FieldExportQuery.
const TIB_StringList kFieldSQL = {
    "SELECT rf.RDB$RELATION_NAME",
    "     , rf.RDB$FIELD_NAME",
    "     , rf.RDB$NULL_FLAG",
    "     , rf.RDB$DESCRIPTION",
    "     , f.RDB$NULL_FLAG AS NULL_FLAG2",
    "     , f.RDB$FIELD_TYPE",
    "     , f.RDB$FIELD_SUB_TYPE",
    "     , f.RDB$FIELD_LENGTH",
    "     , f.RDB$FIELD_PRECISION",
    "     , f.RDB$FIELD_SCALE",
    "     , f.RDB$CHARACTER_LENGTH",
    "FROM RDB$RELATION_FIELDS rf",
    "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
    "ORDER BY RDB$FIELD_POSITION",
};

// The LEFT JOIN on the view context gives each view column its base relation. A column with no
// matching context row gets a null BASE_TABLE.
const TIB_StringList kViewFieldSQL = {
    "SELECT rf.RDB$RELATION_NAME",
    "     , rf.RDB$FIELD_NAME",
    "     , vr.RDB$RELATION_NAME AS BASE_TABLE",
    "     , rf.RDB$BASE_FIELD",
    "     , rf.RDB$DESCRIPTION",
    "FROM RDB$RELATION_FIELDS rf",
    "LEFT JOIN RDB$VIEW_RELATIONS vr",
    "ON vr.RDB$VIEW_NAME = rf.RDB$RELATION_NAME",
    "AND rf.RDB$VIEW_CONTEXT = vr.RDB$VIEW_CONTEXT",
    "ORDER BY RDB$FIELD_POSITION",
};

// No filter is written here; packaged routines are left out at prepare time on structure 12 or
// later.
const TIB_StringList kProcedureSQL = {
    "SELECT RDB$PROCEDURE_NAME",
    "     , RDB$DESCRIPTION",
    "FROM RDB$PROCEDURES",
};

// The parameter SQL: ParameterQuery and ParamsExportQuery. After the type
// columns, what the declaration in a rebuilt source is made of: the
// domain's character set and collation, the domain itself, TYPE OF
// (mechanism 1), the column of TYPE OF COLUMN, and the parameter's own
// NOT NULL, COLLATE and default.
const TIB_StringList kParameterSQL = {
    "SELECT p.RDB$PARAMETER_NAME",
    "     , p.RDB$PARAMETER_TYPE",
    "     , p.RDB$DESCRIPTION",
    "     , p.RDB$PROCEDURE_NAME",
    "     , f.RDB$FIELD_TYPE",
    "     , f.RDB$FIELD_SUB_TYPE",
    "     , f.RDB$FIELD_LENGTH",
    "     , f.RDB$FIELD_PRECISION",
    "     , f.RDB$FIELD_SCALE",
    "     , f.RDB$CHARACTER_LENGTH",
    "     , f.RDB$CHARACTER_SET_ID",
    "     , f.RDB$COLLATION_ID",
    "     , p.RDB$FIELD_SOURCE",
    "     , p.RDB$PARAMETER_MECHANISM",
    "     , p.RDB$RELATION_NAME",
    "     , p.RDB$FIELD_NAME",
    "     , p.RDB$NULL_FLAG",
    "     , p.RDB$COLLATION_ID AS PARAMETER_COLLATION_ID",
    "     , p.RDB$DEFAULT_SOURCE",
    "FROM RDB$PROCEDURE_PARAMETERS p",
    "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE",
    "ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER",
};

// Same selection as kTableSQL, but sorted by its own ORDER BY, since the export queries get no
// ordering items.
const TIB_StringList kTableExportSQL = {
    "SELECT RDB$RELATION_NAME",
    "     , RDB$DESCRIPTION",
    "FROM RDB$RELATIONS",
    "WHERE RDB$VIEW_BLR IS NULL",
    "ORDER BY RDB$RELATION_NAME",
};

// RDB$VIEW_SOURCE is added for BuildViewSource.
const TIB_StringList kViewExportSQL = {
    "SELECT RDB$RELATION_NAME",
    "     , RDB$DESCRIPTION",
    "     , RDB$VIEW_SOURCE",
    "FROM RDB$RELATIONS",
    "WHERE RDB$VIEW_BLR IS NOT NULL",
    "ORDER BY RDB$RELATION_NAME",
};

// Same columns and join as kViewFieldSQL, written as a separate list for the export detail.
const TIB_StringList kViewFieldExportSQL = {
    "SELECT rf.RDB$RELATION_NAME",
    "     , rf.RDB$FIELD_NAME",
    "     , vr.RDB$RELATION_NAME AS BASE_TABLE",
    "     , rf.RDB$BASE_FIELD",
    "     , rf.RDB$DESCRIPTION",
    "FROM RDB$RELATION_FIELDS rf",
    "LEFT JOIN RDB$VIEW_RELATIONS vr ON vr.RDB$VIEW_NAME = rf.RDB$RELATION_NAME",
    "AND rf.RDB$VIEW_CONTEXT = vr.RDB$VIEW_CONTEXT",
    "ORDER BY RDB$FIELD_POSITION",
};

// RDB$PROCEDURE_SOURCE is added for BuildProcedureSource.
const TIB_StringList kProcedureExportSQL = {
    "SELECT RDB$PROCEDURE_NAME",
    "     , RDB$DESCRIPTION",
    "     , RDB$PROCEDURE_SOURCE",
    "FROM RDB$PROCEDURES",
    "ORDER BY RDB$PROCEDURE_NAME",
};

// This is the edit statement before connection and below structure 12. Its parameters carry the
// column names, so the dataset binds the edited row's values to them. The table and view queries
// share it.
const TIB_StringList kRelationEditSQL = {
    "UPDATE RDB$RELATIONS",
    "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
    "WHERE RDB$RELATION_NAME = :RDB$RELATION_NAME",
};

// A column is keyed by both its field name and its relation name, because field names repeat
// across relations.
const TIB_StringList kFieldEditSQL = {
    "UPDATE RDB$RELATION_FIELDS",
    "SET RDB$DESCRIPTION=:RDB$DESCRIPTION",
    "WHERE RDB$FIELD_NAME=:RDB$FIELD_NAME",
    "AND RDB$RELATION_NAME=:RDB$RELATION_NAME",
};

// Same statement as kFieldEditSQL, kept apart for the view column query.
const TIB_StringList kViewFieldEditSQL = {
    "UPDATE RDB$RELATION_FIELDS",
    "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
    "WHERE RDB$FIELD_NAME = :RDB$FIELD_NAME",
    "AND RDB$RELATION_NAME = :RDB$RELATION_NAME",
};

const TIB_StringList kProcedureEditSQL = {
    "UPDATE RDB$PROCEDURES",
    "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
    "WHERE RDB$PROCEDURE_NAME = :RDB$PROCEDURE_NAME",
};

// A parameter is keyed by its procedure name and its parameter name.
const TIB_StringList kParameterEditSQL = {
    "UPDATE RDB$PROCEDURE_PARAMETERS",
    "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
    "WHERE RDB$PROCEDURE_NAME = :RDB$PROCEDURE_NAME",
    "AND RDB$PARAMETER_NAME = :RDB$PARAMETER_NAME",
};

// Added as a WHERE condition at prepare time when system data is hidden.
constexpr const char* kSystemFilter = "RDB$SYSTEM_FLAG = 0";

// Columns of the parameter SQL that older on-disk structures lack, with
// the structure that brought them and the null selected in their place
// (the rest of the catalogue reads them by name): defaults came with 11.0
// (Firebird 2.0), NOT NULL, COLLATE and TYPE OF with 11.1 (2.1), TYPE OF
// COLUMN with 11.2 (2.5).
struct TLateColumn {
    // The exact text of the kParameterSQL line to replace, including its leading spaces. A line
    // that does not match leaves the SQL unchanged.
    const char* line;
    // Together with odsMinor, the first structure that has the column; a structure older than this
    // gets the placeholder.
    long odsMajor;
    long odsMinor;
    // A typed null under the same result name, so reads by name still find the column.
    const char* placeholder;
};
// Example: structure 11.1 keeps the mechanism, null flag, collation and default lines and replaces
// only RDB$RELATION_NAME and RDB$FIELD_NAME. Structure 11.0 replaces all but the default line.
const TLateColumn kLateParameterColumns[] = {
    {"     , p.RDB$PARAMETER_MECHANISM", 11, 1, "     , CAST(NULL AS SMALLINT) AS RDB$PARAMETER_MECHANISM"},
    {"     , p.RDB$RELATION_NAME", 11, 2, "     , CAST(NULL AS CHAR(31)) AS RDB$RELATION_NAME"},
    {"     , p.RDB$FIELD_NAME", 11, 2, "     , CAST(NULL AS CHAR(31)) AS RDB$FIELD_NAME"},
    {"     , p.RDB$NULL_FLAG", 11, 1, "     , CAST(NULL AS SMALLINT) AS RDB$NULL_FLAG"},
    {"     , p.RDB$COLLATION_ID AS PARAMETER_COLLATION_ID", 11, 1,
     "     , CAST(NULL AS SMALLINT) AS PARAMETER_COLLATION_ID"},
    {"     , p.RDB$DEFAULT_SOURCE", 11, 0, "     , CAST(NULL AS VARCHAR(1)) AS RDB$DEFAULT_SOURCE"},
};

// The COMMENT ON statement of a description edit, as an EXECUTE BLOCK. Its
// inputs take the names of the UPDATE's parameters, so the dataset binds
// them to the row's columns exactly as it binds the UPDATE; the body
// refers to them without colons (a colon would make a statement parameter
// of them). The description input is a BLOB, so the statement text made
// from it is one too, and a description longer than a VARCHAR can hold
// still reaches EXECUTE STATEMENT. The inputs are declared in the
// connection's character set, the one the row's values are in.
TIB_StringList CommentBlock(const char* object, const std::vector<std::string>& inputs,
                            const std::vector<std::string>& nameParts, int dialect, const std::string& charSet)
{
    // An empty character set or NONE leaves the inputs without a CHARACTER SET clause; any other
    // name is upper-cased.
    std::string cs;
    if (!charSet.empty() && !SameText(charSet, "NONE"))
        cs = " CHARACTER SET " + UpperCase(charSet);
    TIB_StringList sql;
    // Example for a table in UTF8: "EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER
    // SET UTF8 = :RDB$DESCRIPTION", then "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER
    // SET UTF8 = :RDB$RELATION_NAME)". Only the last input closes the parenthesis.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& n = inputs[i];
        // Metadata names are 31 characters up to Firebird 3 and 63 from
        // Firebird 4 on; the wider input holds both.
        std::string type = n == "RDB$DESCRIPTION" ? "BLOB SUB_TYPE TEXT" : "VARCHAR(63)";
        sql.push_back(std::string(i == 0 ? "EXECUTE BLOCK (" : "             , ") + n + " " + type + cs + " = :" + n +
                      (i + 1 == inputs.size() ? ")" : ""));
    }
    sql.push_back("AS");
    sql.push_back("BEGIN");
    // Names trimmed of their padding; in dialect 3 double-quoted with
    // embedded double quotes doubled, below it bare (no quoted identifiers).
    const std::string quote = dialect >= 3 ? "\"" : "";
    // In dialect 3 the text begins with the literal COMMENT ON TABLE followed by an opening double
    // quote, for example.
    std::string statement = std::string("  EXECUTE STATEMENT 'COMMENT ON ") + object + " " + quote + "'";
    // A dialect 3 column builds RELATION_NAME, then the literal '"."', then FIELD_NAME, then the
    // literal '"', each name trimmed and with its quotes doubled. Below dialect 3, after is "."
    // between parts and empty after the last, so only a '.' literal is appended between the names.
    for (size_t i = 0; i < nameParts.size(); ++i) {
        std::string name = "TRIM(TRAILING FROM " + nameParts[i] + ")";
        if (dialect >= 3)
            name = "REPLACE(" + name + ", '\"', '\"\"')";
        const std::string after = quote + (i + 1 < nameParts.size() ? "." + quote : "");
        statement += " || " + name + (after.empty() ? "" : " || '" + after + "'");
    }
    sql.push_back(statement);
    // The text as a literal with its apostrophes doubled; a null text
    // removes the description.
    sql.push_back("    || ' IS ' || COALESCE('''' || REPLACE(RDB$DESCRIPTION, '''', '''''') || '''', 'NULL');");
    sql.push_back("END");
    return sql;
}

// A null column becomes nullopt rather than an empty string, so the source builders can tell a
// missing source from an empty one.
std::optional<std::string> TextOrNull(TIB_Column& c)
{
    if (c.IsNull())
        return std::nullopt;
    return c.AsString();
}

// Reads the type columns of the current row into the shape that FieldTypeText and
// ParameterDeclarationText take. RDB$TYPE_NAME is among them, so FillTypeName has to fill it
// first, as both calculate handlers do.
TColumnTypeInfo TypeInfoOf(TIB_Row& row)
{
    TColumnTypeInfo info;
    info.FieldType = row.ByName("RDB$FIELD_TYPE").AsInteger();
    info.SubType = row.ByName("RDB$FIELD_SUB_TYPE").AsInteger();
    info.Length = row.ByName("RDB$FIELD_LENGTH").AsInteger();
    info.Precision = row.ByName("RDB$FIELD_PRECISION").AsString();
    info.Scale = row.ByName("RDB$FIELD_SCALE").AsInteger();
    info.TypeName = row.ByName("RDB$TYPE_NAME").AsString();
    info.CharacterLength = row.ByName("RDB$CHARACTER_LENGTH").AsInteger();
    return info;
}

// A null id becomes nullopt, so the declaration can tell "no character set or collation" from id
// 0.
std::optional<int> IntegerOrNull(TIB_Column& c)
{
    if (c.IsNull())
        return std::nullopt;
    return c.AsInteger();
}

} // namespace

// Example: Table with modern true gives the COMMENT ON TABLE block, and with modern false gives
// kRelationEditSQL. For the column kinds, the inputs put the description first, while the name
// parts are relation then field, so the object reads RELATION.FIELD. The empty result after the
// switch is reached only for a value outside the enum.
TIB_StringList TCatalogue::DescriptionEditSQL(TDescriptionKind kind, bool modern, int dialect,
                                              const std::string& charSet)
{
    const std::string d = "RDB$DESCRIPTION", rel = "RDB$RELATION_NAME", fld = "RDB$FIELD_NAME",
                      proc = "RDB$PROCEDURE_NAME", par = "RDB$PARAMETER_NAME";
    switch (kind) {
    case TDescriptionKind::Table:
        return modern ? CommentBlock("TABLE", {d, rel}, {rel}, dialect, charSet) : kRelationEditSQL;
    case TDescriptionKind::View:
        return modern ? CommentBlock("VIEW", {d, rel}, {rel}, dialect, charSet) : kRelationEditSQL;
    case TDescriptionKind::TableColumn:
        return modern ? CommentBlock("COLUMN", {d, fld, rel}, {rel, fld}, dialect, charSet) : kFieldEditSQL;
    case TDescriptionKind::ViewColumn:
        return modern ? CommentBlock("COLUMN", {d, fld, rel}, {rel, fld}, dialect, charSet) : kViewFieldEditSQL;
    case TDescriptionKind::Procedure:
        return modern ? CommentBlock("PROCEDURE", {d, proc}, {proc}, dialect, charSet) : kProcedureEditSQL;
    case TDescriptionKind::Parameter:
        return modern ? CommentBlock("PROCEDURE PARAMETER", {d, proc, par}, {proc, par}, dialect, charSet)
                      : kParameterEditSQL;
    }
    return {};
}

// Starts from the full parameter SQL and swaps in a placeholder for each late column that the
// given structure predates. Structure 12 or later keeps every line.
TIB_StringList TCatalogue::ParameterSQL(long odsMajor, long odsMinor)
{
    TIB_StringList sql = kParameterSQL;
    for (const TLateColumn& c : kLateParameterColumns) {
        if (odsMajor > c.odsMajor || (odsMajor == c.odsMajor && odsMinor >= c.odsMinor))
            continue;
        for (std::string& line : sql)
            if (line == c.line)
                line = c.placeholder;
    }
    return sql;
}

// Every query is built on the connection's session. The connection, transaction and settings are
// held by reference, so they have to outlive the catalogue.
TCatalogue::TCatalogue(TIB_Connection& connection, TIB_Transaction& transaction, const SettingsAccessor& settings,
                       const TIB_Owner* owner)
    : TableQuery(connection.SessionPtr()),
      FieldQuery(connection.SessionPtr()),
      ViewQuery(connection.SessionPtr()),
      ViewFieldQuery(connection.SessionPtr()),
      ProcedureQuery(connection.SessionPtr()),
      ParameterQuery(connection.SessionPtr()),
      TableExportQuery(connection.SessionPtr()),
      FieldExportQuery(connection.SessionPtr()),
      ViewExportQuery(connection.SessionPtr()),
      ViewFieldExportQuery(connection.SessionPtr()),
      ProcedureExportQuery(connection.SessionPtr()),
      ParamsExportQuery(connection.SessionPtr()),
      FConnection(connection),
      FTransaction(transaction),
      FSettings(settings),
      FOwner(owner)
{
    // Source holds references, so copying one in the loop still binds the named member data
    // sources to their own queries.
    struct Source {
        TIB_DataSource& ds;
        const char* name;
        TIB_Query& q;
    };
    for (Source s : {Source{TableDataSource, "TableDataSource", TableQuery},
                     Source{FieldDataSource, "FieldDataSource", FieldQuery},
                     Source{ViewDataSource, "ViewDataSource", ViewQuery},
                     Source{ViewFieldDataSource, "ViewFieldDataSource", ViewFieldQuery},
                     Source{ProcedureDataSource, "ProcedureDataSource", ProcedureQuery},
                     Source{ParameterDataSource, "ParameterDataSource", ParameterQuery},
                     Source{TableExportDataSource, "TableExportDataSource", TableExportQuery},
                     Source{ViewExportDataSource, "ViewExportDataSource", ViewExportQuery},
                     Source{ProcedureExportDataSource, "ProcedureExportDataSource", ProcedureExportQuery}}) {
        s.ds.SetName(s.name);
        s.ds.SetDataset(&s.q);
    }

    // Each handler fills every calculated column of the row; the dataset
    // calls it once per calculated column, so only the call for the first
    // one (or the call for the whole row) does the work.
    auto firstOfRow = [](TIB_Row& r, TIB_Column* c) { return !c || c == &r.Columns(r.ServerCount()); };
    // c is null when the whole row is calculated at once. Otherwise only the column at index
    // ServerCount, the first one after the server's columns, triggers the handler, which then
    // fills all calculated columns of the row.
    auto calcField = [this, firstOfRow](TIB_Statement& s, TIB_Row& r, TIB_Column* c) {
        if (firstOfRow(r, c))
            FieldExportQueryCalculateField(s, r, c);
    };
    auto calcParam = [this, firstOfRow](TIB_Statement& s, TIB_Row& r, TIB_Column* c) {
        if (firstOfRow(r, c))
            ParamsExportQueryCalculateField(s, r, c);
    };
    // One ordering item on the relation name, ascending and descending, shared by the table and
    // view queries; SetOrderingItemNo(1) selects it from the start.
    const TIB_StringList relationOrdering = {"RDB$RELATION_NAME=RDB$RELATION_NAME ASC; RDB$RELATION_NAME DESC"};
    const TIB_StringList relationOrderingLinks = {"RDB$RELATION_NAME=1"};

    // 1. Tables.
    SetUp(TableQuery, "TableQuery", kTableSQL);
    // The edit SQL is rebuilt at each prepare, since the structure, dialect and character set are
    // known only once connected. The SetEditSQL below holds until then.
    TableQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        AdaptEditSQL(TableQuery, TDescriptionKind::Table);
        TableQueryPrepareSQL(d);
    };
    TableQuery.SetEditSQL(kRelationEditSQL);
    TableQuery.SetKeyLinks({"RDB$RELATIONS.RDB$RELATION_NAME"});
    TableQuery.SetKeyLinksAutoDefine(false);
    TableQuery.SetOrderingItems(relationOrdering);
    TableQuery.SetOrderingLinks(relationOrderingLinks);
    TableQuery.SetOrderingItemNo(1);
    TableQuery.SetFieldsDisplayLabel({"RDB$RELATION_NAME=Table", "RDB$DESCRIPTION=Table description"});
    TableQuery.SetFieldsDisplayWidth({"RDB$RELATION_NAME=142", "RDB$DESCRIPTION=84"});
    TableQuery.SetFieldsVisible({"DB_KEY=FALSE", "RDB$DESCRIPTION=FALSE"});

    // 2. Fields of the current table.
    SetUp(FieldQuery, "FieldQuery", kFieldSQL);
    // As a detail of TableDataSource, the query follows the current table row by matching its
    // relation name to the master's.
    FieldQuery.SetMasterSource(&TableDataSource);
    FieldQuery.SetMasterLinks({"RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"});
    // Calculated columns are given as "NAME=TYPE". RDB$TYPE_NAME is filled from the cache, not
    // joined, for the reason given at kTypeNameColumn.
    FieldQuery.SetCalculatedFields({"FIELD_TYPE=VARCHAR(30)", "MANDATORY=VARCHAR(5)", kTypeNameColumn});
    FieldQuery.OnCalculateField = calcField;
    // This query gets no system filter of its own; it shows only the fields of the rows TableQuery
    // lists.
    FieldQuery.OnPrepareSQL = [this](TIB_Dataset&) { AdaptEditSQL(FieldQuery, TDescriptionKind::TableColumn); };
    FieldQuery.SetEditSQL(kFieldEditSQL);
    FieldQuery.SetKeyLinks({"RDB$RELATION_FIELDS.RDB$FIELD_NAME", "RDB$RELATION_FIELDS.RDB$RELATION_NAME"});
    FieldQuery.SetFieldsDisplayLabel({"RDB$FIELD_NAME=Field", "RDB$DESCRIPTION=Field description", "FIELD_TYPE=Type",
                                      "MANDATORY=NOT NULL"});
    FieldQuery.SetFieldsDisplayWidth({"RDB$FIELD_NAME=120", "RDB$DESCRIPTION=116"});
    FieldQuery.SetFieldsAlignment({"MANDATORY=CENTER"});

    // 3. Views.
    SetUp(ViewQuery, "ViewQuery", kViewSQL);
    ViewQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        AdaptEditSQL(ViewQuery, TDescriptionKind::View);
        TableQueryPrepareSQL(d);
    };
    ViewQuery.SetEditSQL(kRelationEditSQL);
    ViewQuery.SetKeyLinks({"RDB$RELATIONS.RDB$RELATION_NAME"});
    ViewQuery.SetKeyLinksAutoDefine(false);
    ViewQuery.SetOrderingItems(relationOrdering);
    ViewQuery.SetOrderingLinks(relationOrderingLinks);
    ViewQuery.SetOrderingItemNo(1);
    ViewQuery.SetFieldsDisplayLabel({"RDB$RELATION_NAME=View", "RDB$DESCRIPTION=View description"});
    ViewQuery.SetFieldsDisplayWidth({"RDB$RELATION_NAME=142", "RDB$DESCRIPTION=84"});
    ViewQuery.SetFieldsVisible({"DB_KEY=FALSE", "RDB$DESCRIPTION=FALSE"});

    // 4. Columns of the current view. The link names the alias: once the
    // table has one, Firebird refuses its own name.
    SetUp(ViewFieldQuery, "ViewFieldQuery", kViewFieldSQL);
    ViewFieldQuery.SetMasterSource(&ViewDataSource);
    ViewFieldQuery.SetMasterLinks({"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"});
    ViewFieldQuery.OnPrepareSQL = [this](TIB_Dataset&) {
        AdaptEditSQL(ViewFieldQuery, TDescriptionKind::ViewColumn);
    };
    ViewFieldQuery.SetEditSQL(kViewFieldEditSQL);
    ViewFieldQuery.SetKeyLinks({"RDB$RELATION_FIELDS.RDB$FIELD_NAME", "RDB$RELATION_FIELDS.RDB$RELATION_NAME"});
    ViewFieldQuery.SetFieldsDisplayLabel({"RDB$FIELD_NAME=Field", "RDB$DESCRIPTION=Field description",
                                          "BASE_TABLE=Base table", "RDB$BASE_FIELD=Base field"});
    ViewFieldQuery.SetFieldsDisplayWidth({"RDB$FIELD_NAME=259", "BASE_TABLE=149"});
    ViewFieldQuery.SetFieldsVisible({"RDB$RELATION_NAME=FALSE"});

    // 5. Procedures.
    SetUp(ProcedureQuery, "ProcedureQuery", kProcedureSQL);
    ProcedureQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        AdaptEditSQL(ProcedureQuery, TDescriptionKind::Procedure);
        // The condition is added only on structure 12 or later, where RDB$PACKAGE_NAME exists.
        ExcludePackagedRoutines(d, "RDB$PACKAGE_NAME IS NULL");
    };
    ProcedureQuery.SetEditSQL(kProcedureEditSQL);
    ProcedureQuery.SetKeyLinks({"RDB$PROCEDURE_NAME"});
    ProcedureQuery.SetKeyLinksAutoDefine(false);
    ProcedureQuery.SetOrderingItems({"RDB$PROCEDURE_NAME=RDB$PROCEDURE_NAME;RDB$PROCEDURE_NAME DESC"});
    ProcedureQuery.SetOrderingLinks({"RDB$PROCEDURE_NAME=1"});
    ProcedureQuery.SetOrderingItemNo(1);
    ProcedureQuery.SetFieldsDisplayLabel(
        {"RDB$PROCEDURE_NAME=Procedure name", "RDB$DESCRIPTION=Procedure description"});
    ProcedureQuery.SetFieldsDisplayWidth({"RDB$PROCEDURE_NAME=178", "RDB$DESCRIPTION=48"});
    ProcedureQuery.SetFieldsVisible({"RDB$DESCRIPTION=FALSE"});

    // 6. Parameters of the current procedure.
    SetUp(ParameterQuery, "ParameterQuery", kParameterSQL);
    ParameterQuery.SetMasterSource(&ProcedureDataSource);
    ParameterQuery.SetMasterLinks({"RDB$PROCEDURE_NAME=RDB$PROCEDURES.RDB$PROCEDURE_NAME"});
    ParameterQuery.SetCalculatedFields({"INOUT=VARCHAR(20)", "FIELD_TYPE=VARCHAR(30)", kTypeNameColumn});
    ParameterQuery.OnCalculateField = calcParam;
    ParameterQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        AdaptEditSQL(ParameterQuery, TDescriptionKind::Parameter);
        // The parameter SQL is swapped before the WHERE condition is added. The condition names
        // the p alias, which every variant of the SQL keeps.
        AdaptParameterSQL(d);
        ExcludePackagedRoutines(d, "p.RDB$PACKAGE_NAME IS NULL");
    };
    ParameterQuery.SetEditSQL(kParameterEditSQL);
    ParameterQuery.SetKeyLinks({"RDB$PROCEDURE_NAME", "RDB$PARAMETER_NAME"});
    ParameterQuery.SetKeyLinksAutoDefine(false);
    ParameterQuery.SetFieldsDisplayLabel({"RDB$PARAMETER_NAME=Parameter", "INOUT=In/Out", "FIELD_TYPE=Type"});
    ParameterQuery.SetFieldsVisible(
        {"RDB$PARAMETER_TYPE=FALSE", "RDB$DESCRIPTION=FALSE", "RDB$PROCEDURE_NAME=FALSE"});

    // 7. - 12. The export queries: read only, sorted by their own ORDER BY.
    SetUp(TableExportQuery, "TableExportQuery", kTableExportSQL);
    // TableQueryPrepareSQL puts the system filter on both TableQuery and TableExportQuery.
    TableExportQuery.OnPrepareSQL = [this](TIB_Dataset& d) { TableQueryPrepareSQL(d); };
    TableExportQuery.SetKeyLinksAutoDefine(false);

    SetUp(FieldExportQuery, "FieldExportQuery", kFieldSQL);
    FieldExportQuery.SetMasterSource(&TableExportDataSource);
    FieldExportQuery.SetMasterLinks({"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"});
    FieldExportQuery.SetCalculatedFields({"FIELD_TYPE VARCHAR(30)", "MANDATORY VARCHAR(5)", kTypeNameColumn});
    FieldExportQuery.OnCalculateField = calcField;

    SetUp(ViewExportQuery, "ViewExportQuery", kViewExportSQL);
    ViewExportQuery.OnPrepareSQL = [this](TIB_Dataset& d) { TableQueryPrepareSQL(d); };
    ViewExportQuery.SetKeyLinksAutoDefine(false);

    // Its two calculated columns have no handler: nothing reads them.
    SetUp(ViewFieldExportQuery, "ViewFieldExportQuery", kViewFieldExportSQL);
    ViewFieldExportQuery.SetMasterSource(&ViewExportDataSource);
    ViewFieldExportQuery.SetMasterLinks({"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"});
    ViewFieldExportQuery.SetCalculatedFields({"FIELD_TYPE VARCHAR(30)", "MANDATORY VARCHAR(5)"});

    SetUp(ProcedureExportQuery, "ProcedureExportQuery", kProcedureExportSQL);
    ProcedureExportQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        ExcludePackagedRoutines(d, "RDB$PACKAGE_NAME IS NULL");
    };
    ProcedureExportQuery.SetKeyLinksAutoDefine(false);

    // Same SQL and same adaptation as ParameterQuery, but without edit SQL, since the export
    // queries are read only.
    SetUp(ParamsExportQuery, "ParamsExportQuery", kParameterSQL);
    ParamsExportQuery.SetMasterSource(&ProcedureExportDataSource);
    ParamsExportQuery.SetMasterLinks({"RDB$PROCEDURE_NAME=RDB$PROCEDURES.RDB$PROCEDURE_NAME"});
    ParamsExportQuery.SetCalculatedFields({"INOUT=VARCHAR(20)", "FIELD_TYPE=VARCHAR(30)", kTypeNameColumn});
    ParamsExportQuery.OnCalculateField = calcParam;
    ParamsExportQuery.OnPrepareSQL = [this](TIB_Dataset& d) {
        AdaptParameterSQL(d);
        ExcludePackagedRoutines(d, "p.RDB$PACKAGE_NAME IS NULL");
    };

    // The hook is set only on the six queries whose descriptions can be edited.
    for (TIB_Query* q : BrowseQueries())
        q->BeforePost = [this](TIB_Dataset& d) { CheckStorableDescription(d); };
}

// Each of the twelve queries returned by Queries is cleared here.
TCatalogue::~TCatalogue()
{
    // The handlers refer to this object: none may run while it goes.
    for (TIB_Query* q : Queries()) {
        q->OnPrepareSQL = nullptr;
        q->OnCalculateField = nullptr;
        q->OnOrderingChanged = nullptr;
        q->BeforePost = nullptr;
    }
}

// The name set here is what QueryByName searches for. The SQL goes in last, after the connection
// and transaction it runs on.
void TCatalogue::SetUp(TIB_Query& query, const char* name, const TIB_StringList& sql)
{
    query.SetName(name);
    query.SetOwner(FOwner);
    query.SetIB_Connection(&FConnection);
    query.SetIB_Transaction(&FTransaction);
    query.SetFetchWholeRows(true);
    query.SetSQL(sql);
}

// A linear search over the twelve names given in SetUp; null when no query has the name.
TIB_Query* TCatalogue::QueryByName(std::string_view name)
{
    for (TIB_Query* q : Queries())
        if (q->Name() == name)
            return q;
    return nullptr;
}

// Searches the nine data sources by the names set in the constructor; null when none matches.
TIB_DataSource* TCatalogue::DataSourceByName(std::string_view name)
{
    for (TIB_DataSource* ds : {&TableDataSource, &FieldDataSource, &ViewDataSource, &ViewFieldDataSource,
                               &ProcedureDataSource, &ParameterDataSource, &TableExportDataSource,
                               &ViewExportDataSource, &ProcedureExportDataSource})
        if (ds->Name() == name)
            return ds;
    return nullptr;
}

// The destructor and QueryByName walk this list, so a new query has to be added here for its
// handlers to be cleared and for it to be found.
std::array<TIB_Query*, 12> TCatalogue::Queries()
{
    return {&TableQuery,       &FieldQuery,           &ViewQuery,
            &ViewFieldQuery,   &ProcedureQuery,       &ParameterQuery,
            &TableExportQuery, &FieldExportQuery,     &ViewExportQuery,
            &ViewFieldExportQuery, &ProcedureExportQuery, &ParamsExportQuery};
}

// In this list each master comes before its detail.
std::array<TIB_Query*, 6> TCatalogue::BrowseQueries()
{
    return {&TableQuery, &FieldQuery, &ViewQuery, &ViewFieldQuery, &ProcedureQuery, &ParameterQuery};
}

// The queries are opened in the order of BrowseQueries, master before detail.
void TCatalogue::OpenBrowseQueries()
{
    for (TIB_Query* q : BrowseQueries())
        q->SetActive(true);
}

// Each detail is closed before its master. Each close has its own try, so one failure still lets
// the rest close.
void TCatalogue::CloseExportQueries() noexcept
{
    for (TIB_Query* q : {&FieldExportQuery, &TableExportQuery, &ViewFieldExportQuery, &ViewExportQuery,
                         &ParamsExportQuery, &ProcedureExportQuery}) {
        try {
            q->SetActive(false);
        } catch (...) {
            // An export query has nothing to post; a failing close (a lost
            // connection) leaves nothing to keep.
        }
    }
}

// Below structure 13, descriptions are UNICODE_FSS, which ends at U+FFFF. A character beyond it,
// such as U+1F600, raises EIB_DatasetError naming the character. No check is made when not
// connected or when the description is null.
void TCatalogue::CheckStorableDescription(TIB_Dataset& query)
{
    if (!FConnection.Connected() || FConnection.Characteristics().ODSMajorVersion >= 13)
        return;
    TIB_Column& d = query.FieldByName("RDB$DESCRIPTION");
    if (d.IsNull())
        return;
    if (const std::optional<char32_t> c = varnel::io::FirstBeyondBMP(d.AsString()))
        throw EIB_DatasetError("The description holds the character " + varnel::io::CodePointName(*c) + " (" +
                               varnel::io::EncodeUtf8(*c) +
                               "), which this database cannot store: its descriptions are UNICODE_FSS, "
                               "which ends at U+FFFF. Remove the character and leave the text again.");
}

// Returns false when not connected, so the legacy UPDATE forms are used and no packaged-routine
// filter is added.
bool TCatalogue::ModernStructure() const
{
    return FConnection.Connected() && FConnection.Characteristics().ODSMajorVersion >= 12;
}

// When not connected, the query keeps the edit SQL it had.
void TCatalogue::AdaptEditSQL(TIB_Query& query, TDescriptionKind kind)
{
    if (!FConnection.Connected())
        return;
    query.SetEditSQL(DescriptionEditSQL(kind, ModernStructure(), FConnection.SQLDialect(), FConnection.CharSet()));
}

void TCatalogue::ExcludePackagedRoutines(TIB_Dataset& query, const char* condition)
{
    if (ModernStructure())
        query.WhereConditions().push_back(condition);
}

void TCatalogue::AdaptParameterSQL(TIB_Dataset& query)
{
    if (!FConnection.Connected())
        return;
    // Example: structure 11.0 swaps five columns for typed nulls and keeps only
    // RDB$DEFAULT_SOURCE.
    const TIB_Characteristics& c = FConnection.Characteristics();
    TIB_StringList sql = ParameterSQL(c.ODSMajorVersion, c.ODSMinorVersion);
    // The assembly restores the designed SQL when it is done.
    if (sql != query.SQL())
        query.SetSQL(sql);
}

// While system data is shown, no condition is added. Otherwise both table queries get
// RDB$SYSTEM_FLAG = 0.
void TCatalogue::TableQueryPrepareSQL(TIB_Dataset&)
{
    if (FSettings.Bool(Setting::Settings_SystemData))
        return;
    TableQuery.WhereConditions().push_back(kSystemFilter);
    TableExportQuery.WhereConditions().push_back(kSystemFilter);
}

// Invalidating forces a new prepare, so TableQueryPrepareSQL runs again with the current setting.
// The browse queries refresh now. The export queries are only invalidated and take up the setting
// when next opened.
void TCatalogue::SystemDataCheckBoxClick()
{
    TableQuery.InvalidateSQL();
    TableQuery.Refresh();
    FieldQuery.InvalidateSQL();
    FieldQuery.Refresh();
    TableExportQuery.InvalidateSQL();
    FieldExportQuery.InvalidateSQL();
}

// The cache is keyed by connection time, so a reconnect rereads it. The returned pointer points
// into FTypeNames and stays valid until the next reread. An unknown type code gives null.
const std::string* TCatalogue::FieldTypeName(int fieldType)
{
    // One read per attachment: the cache goes with the connection it was
    // read on.
    if (!FTypeNamesRead || FTypeNamesConnectTime != FConnection.ConnectTime()) {
        FTypeNames.clear();
        TIB_Query q(FConnection.SessionPtr());
        q.SetName("FieldTypeNames");
        q.SetIB_Connection(&FConnection);
        q.SetIB_Transaction(&FTransaction);
        q.SetKeyLinksAutoDefine(false);
        // Only the RDB$TYPES rows that name the codes of RDB$FIELD_TYPE are read.
        q.SetSQL({"SELECT RDB$TYPE, RDB$TYPE_NAME FROM RDB$TYPES WHERE RDB$FIELD_NAME = 'RDB$FIELD_TYPE'"});
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            FTypeNames.emplace(q.FieldByName("RDB$TYPE").AsInteger(), q.FieldByName("RDB$TYPE_NAME").AsString());
        q.Close();
        FTypeNamesConnectTime = FConnection.ConnectTime();
        FTypeNamesRead = true;
    }
    auto it = FTypeNames.find(fieldType);
    return it == FTypeNames.end() ? nullptr : &it->second;
}

// Each row of the join is one character set with one of its collations. A set without collations
// gives one row whose collation id is null, so it is added without any. The database default
// arrives on every row.
const TCharacterSets& TCatalogue::CharacterSets()
{
    // One read per attachment, as the type names: every character set with
    // its collations, and the database's default character set.
    if (!FCharacterSetsRead || FCharacterSetsConnectTime != FConnection.ConnectTime()) {
        FCharacterSets = TCharacterSets();
        TIB_Query q(FConnection.SessionPtr());
        q.SetName("CharacterSetNames");
        q.SetIB_Connection(&FConnection);
        q.SetIB_Transaction(&FTransaction);
        q.SetKeyLinksAutoDefine(false);
        q.SetSQL({"SELECT cs.RDB$CHARACTER_SET_ID, cs.RDB$CHARACTER_SET_NAME, cs.RDB$DEFAULT_COLLATE_NAME",
                  "     , co.RDB$COLLATION_ID, co.RDB$COLLATION_NAME",
                  "     , (SELECT d.RDB$CHARACTER_SET_NAME FROM RDB$DATABASE d) AS DATABASE_CHARACTER_SET",
                  "FROM RDB$CHARACTER_SETS cs",
                  "LEFT JOIN RDB$COLLATIONS co ON co.RDB$CHARACTER_SET_ID = cs.RDB$CHARACTER_SET_ID"});
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int set = q.FieldByName("RDB$CHARACTER_SET_ID").AsInteger();
            FCharacterSets.AddCharacterSet(set, Trim(q.FieldByName("RDB$CHARACTER_SET_NAME").AsString()),
                                           Trim(q.FieldByName("RDB$DEFAULT_COLLATE_NAME").AsString()));
            if (!q.FieldByName("RDB$COLLATION_ID").IsNull())
                FCharacterSets.AddCollation(set, q.FieldByName("RDB$COLLATION_ID").AsInteger(),
                                            Trim(q.FieldByName("RDB$COLLATION_NAME").AsString()));
            FCharacterSets.SetDatabaseDefault(Trim(q.FieldByName("DATABASE_CHARACTER_SET").AsString()));
        }
        q.Close();
        FCharacterSetsConnectTime = FConnection.ConnectTime();
        FCharacterSetsRead = true;
    }
    return FCharacterSets;
}

// A null field type, or a code missing from RDB$TYPES, leaves RDB$TYPE_NAME null.
void TCatalogue::FillTypeName(TIB_Row& ARow)
{
    TIB_Column& typeName = ARow.ByName("RDB$TYPE_NAME");
    TIB_Column& fieldType = ARow.ByName("RDB$FIELD_TYPE");
    const std::string* name = fieldType.IsNull() ? nullptr : FieldTypeName(fieldType.AsInteger());
    if (name)
        typeName.SetAsString(*name);
    else
        typeName.Clear();
}

// FillTypeName runs first because TypeInfoOf reads RDB$TYPE_NAME. The NOT NULL text comes from the
// settings, so a changed setting shows up when rows are next calculated.
void TCatalogue::FieldExportQueryCalculateField(TIB_Statement&, TIB_Row& ARow, TIB_Column*)
{
    FillTypeName(ARow);
    ARow.ByName("FIELD_TYPE").SetAsString(FieldTypeText(TypeInfoOf(ARow)));
    ARow.ByName("MANDATORY").SetAsString(MandatoryText(ARow.ByName("RDB$NULL_FLAG").AsInteger(),
                                                       ARow.ByName("NULL_FLAG2").AsInteger(),
                                                       FSettings.Text(Setting::Tables_NotNullColumnText)));
}

// Same order as for fields: the type name first, then the texts that rely on it.
void TCatalogue::ParamsExportQueryCalculateField(TIB_Statement&, TIB_Row& ARow, TIB_Column*)
{
    FillTypeName(ARow);
    ARow.ByName("INOUT").SetAsString(InOutText(ARow.ByName("RDB$PARAMETER_TYPE").AsInteger()));
    ARow.ByName("FIELD_TYPE").SetAsString(FieldTypeText(TypeInfoOf(ARow)));
}

// Works on the current view export row and walks all of its detail rows from the first, which
// leaves ViewFieldExportQuery at Eof. A null source reaches Finish as nullopt.
std::string TCatalogue::BuildViewSource()
{
    TViewSourceBuilder b(ViewExportQuery.FieldByName("RDB$RELATION_NAME").AsString(), FConnection.SQLDialect());
    ViewFieldExportQuery.First();
    while (!ViewFieldExportQuery.Eof()) {
        b.AddColumn(ViewFieldExportQuery.FieldByName("RDB$FIELD_NAME").AsString());
        ViewFieldExportQuery.Next();
    }
    return b.Finish(TextOrNull(ViewExportQuery.FieldByName("RDB$VIEW_SOURCE")));
}

// Reads the current ParamsExportQuery row. Trim drops the padding of CHAR names. The first call on
// an attachment may run the character set query through CharacterSets.
std::string TCatalogue::ParameterDeclaration()
{
    TIB_Row& row = ParamsExportQuery.Fields();
    TParameterDeclaration p;
    p.Type = TypeInfoOf(row);
    p.FieldSource = Trim(row.ByName("RDB$FIELD_SOURCE").AsString());
    p.Mechanism = row.ByName("RDB$PARAMETER_MECHANISM").AsInteger();
    p.RelationName = Trim(row.ByName("RDB$RELATION_NAME").AsString());
    p.ColumnName = Trim(row.ByName("RDB$FIELD_NAME").AsString());
    p.CharacterSetId = IntegerOrNull(row.ByName("RDB$CHARACTER_SET_ID"));
    p.CollationId = IntegerOrNull(row.ByName("RDB$COLLATION_ID"));
    p.ParameterCollationId = IntegerOrNull(row.ByName("PARAMETER_COLLATION_ID"));
    p.NotNull = row.ByName("RDB$NULL_FLAG").AsInteger() > 0;
    p.DefaultSource = row.ByName("RDB$DEFAULT_SOURCE").AsString();
    return ParameterDeclarationText(p, FConnection.SQLDialect(), CharacterSets());
}

// Parameters arrive in the detail's ORDER BY, by parameter type and then by number, which leaves
// ParamsExportQuery at Eof.
std::string TCatalogue::BuildProcedureSource()
{
    TProcedureSourceBuilder b(ProcedureExportQuery.FieldByName("RDB$PROCEDURE_NAME").AsString(),
                              FConnection.SQLDialect());
    ParamsExportQuery.First();
    while (!ParamsExportQuery.Eof()) {
        b.AddParameter(ParamsExportQuery.FieldByName("RDB$PARAMETER_NAME").AsString(), ParameterDeclaration(),
                       ParamsExportQuery.FieldByName("RDB$PARAMETER_TYPE").AsInteger());
        ParamsExportQuery.Next();
    }
    return b.Finish(TextOrNull(ProcedureExportQuery.FieldByName("RDB$PROCEDURE_SOURCE")));
}
