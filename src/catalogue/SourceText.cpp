/*
 * Rebuilds CREATE VIEW and CREATE PROCEDURE text from catalogue values. TCharacterSets holds one
 * database's character sets and collations, filled through its Add calls before
 * ParameterDeclarationText asks whether a character set or collation must be named. Each
 * declaration is then handed with its name to TProcedureSourceBuilder::AddParameter, inputs before
 * outputs, while view columns go to TViewSourceBuilder::AddColumn. Both builders end every list
 * line in ",\n", so Finish can close the open list with CloseList on a copy and then append the
 * body with AppendSourceBody.
 */
#include "catalogue/SourceText.h"

#include "db/IB_Text.h"

using varnel::db::FormatIdentifier;

namespace {

// Every list line ends ",\n"; closing a list drops the last one's comma.
void CloseList(std::string& Text)
{
    // Precondition: Text ends with ",\n"; for example "  A,\n" becomes "  A" and then "  A\n)\n".
    Text.erase(Text.size() - 2);
    Text += "\n)\n";
}

// The types that carry a character set: CHAR, VARCHAR and text blobs.
bool HasCharacterSet(const TColumnTypeInfo& Type)
{
    return Type.FieldType == 14 || Type.FieldType == 37 || (Type.FieldType == 261 && Type.SubType == 1);
}

} // namespace

void AppendSourceBody(std::string& Text, const std::optional<std::string>& Source)
{
    Text += "AS";
    if (!Source)
        return;
    // Examples: "SELECT 1 FROM T" gives "AS\nSELECT 1 FROM T"; "\nBEGIN END" gives "AS\nBEGIN
    // END"; an empty source leaves just "AS".
    if (!Source->empty()) {
        char c = Source->front();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            Text += '\n';
    }
    Text += *Source;
}

// --- character sets -------------------------------------------------------------------

void TCharacterSets::AddCharacterSet(int Id, const std::string& Name, const std::string& DefaultCollation)
{
    FSets[Id] = Set{Name, DefaultCollation};
}

void TCharacterSets::AddCollation(int CharacterSetId, int CollationId, const std::string& Name)
{
    // Keyed by the pair, so a collation id is only ever looked up together with its character set
    // id.
    FCollations[{CharacterSetId, CollationId}] = Name;
}

void TCharacterSets::SetDatabaseDefault(const std::string& Name)
{
    // Stored as "NONE" rather than empty, so IsDatabaseDefault compares against a real name.
    FDatabaseDefault = Name.empty() ? "NONE" : Name;
}

const std::string* TCharacterSets::Name(int Id) const
{
    auto it = FSets.find(Id);
    return it == FSets.end() ? nullptr : &it->second.Name;
}

const std::string* TCharacterSets::CollationName(int CharacterSetId, int CollationId) const
{
    auto it = FCollations.find({CharacterSetId, CollationId});
    return it == FCollations.end() ? nullptr : &it->second;
}

bool TCharacterSets::IsDatabaseDefault(int Id) const
{
    const std::string* name = Name(Id);
    // An unknown id counts as the default, so ParameterDeclarationText writes no CHARACTER SET for
    // it and never dereferences a null Name.
    return !name || varnel::db::SameText(*name, FDatabaseDefault);
}

bool TCharacterSets::IsDefaultCollation(int CharacterSetId, int CollationId) const
{
    const std::string* name = CollationName(CharacterSetId, CollationId);
    auto set = FSets.find(CharacterSetId);
    // An unknown collation or character set answers true, so no COLLATE is written for a name that
    // cannot be found.
    if (!name || set == FSets.end())
        return true;
    // A character set without a default collation name has its own-named
    // one, always id 0.
    if (set->second.DefaultCollation.empty())
        return CollationId == 0;
    return varnel::db::SameText(*name, set->second.DefaultCollation);
}

// --- parameter declarations -----------------------------------------------------------

bool IsImplicitDomain(std::string_view FieldSource)
{
    // Examples: "RDB$123" is implicit; "RDB$" alone, "RDB$A1" and "MYDOMAIN" are not. An empty
    // source counts as implicit, so a parameter without a domain is written by its type.
    if (FieldSource.size() <= 4 || FieldSource.substr(0, 4) != "RDB$")
        return FieldSource.empty();
    for (char c : FieldSource.substr(4))
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string ParameterDeclarationText(const TParameterDeclaration& Parameter, int Dialect,
                                     const TCharacterSets& CharacterSets)
{
    std::string text;
    // The collation to write, if any: over a domain only the parameter's
    // own COLLATE, which overrides the domain's whatever its name.
    std::optional<int> collation = Parameter.ParameterCollationId;
    // True over a column or domain, where the parameter's own COLLATE is written even when it
    // names the default.
    bool writeDefaultCollation = true;
    // TYPE OF COLUMN wins whenever both names are set, before the domain is looked at.
    if (!Parameter.RelationName.empty() && !Parameter.ColumnName.empty()) {
        text = "TYPE OF COLUMN " + FormatIdentifier(Dialect, Parameter.RelationName) + "." +
               FormatIdentifier(Dialect, Parameter.ColumnName);
    } else if (!IsImplicitDomain(Parameter.FieldSource)) {
        // Mechanism 1 gives "TYPE OF D"; any other value gives the domain name alone.
        text = (Parameter.Mechanism == 1 ? "TYPE OF " : "") + FormatIdentifier(Dialect, Parameter.FieldSource);
    } else {
        text = FieldTypeText(Parameter.Type);
        // Only a text type with a known id that is not the database default gets a character set.
        // Because IsDatabaseDefault is true for unknown ids, Name is non-null here.
        if (HasCharacterSet(Parameter.Type) && Parameter.CharacterSetId &&
            !CharacterSets.IsDatabaseDefault(*Parameter.CharacterSetId))
            text += " CHARACTER SET " + FormatIdentifier(Dialect, *CharacterSets.Name(*Parameter.CharacterSetId));
        // A type written in place takes the parameter's own collation if any, else the domain's,
        // and writes it only when it is not the default.
        if (!collation)
            collation = Parameter.CollationId;
        writeDefaultCollation = false;
    }
    if (Parameter.NotNull)
        text += " NOT NULL";
    if (collation && Parameter.CharacterSetId) {
        const int set = *Parameter.CharacterSetId;
        const std::string* name = CharacterSets.CollationName(set, *collation);
        if (name && (writeDefaultCollation || !CharacterSets.IsDefaultCollation(set, *collation)))
            text += " COLLATE " + FormatIdentifier(Dialect, *name);
    }
    // Trimmed and put after one space: "INTEGER NOT NULL" plus "= 0" gives "INTEGER NOT NULL = 0".
    const std::string def = varnel::db::Trim(Parameter.DefaultSource);
    if (!def.empty())
        text += " " + def;
    return text;
}

// --- builders ---------------------------------------------------------------------------

TViewSourceBuilder::TViewSourceBuilder(const std::string& ViewName, int Dialect)
    : FText("CREATE VIEW " + FormatIdentifier(Dialect, ViewName) + "\n(\n"), FDialect(Dialect)
{
}

void TViewSourceBuilder::AddColumn(const std::string& FieldName)
{
    FText += "  ";
    FText += FormatIdentifier(FDialect, FieldName);
    FText += ",\n";
    FAny = true;
}

std::string TViewSourceBuilder::Finish(const std::optional<std::string>& Source) const
{
    std::string text = FText;
    if (FAny)
        CloseList(text);
    AppendSourceBody(text, Source);
    return text;
}

TProcedureSourceBuilder::TProcedureSourceBuilder(const std::string& ProcedureName, int Dialect)
    : FText("CREATE PROCEDURE " + FormatIdentifier(Dialect, ProcedureName) + "\n"), FDialect(Dialect)
{
}

void TProcedureSourceBuilder::AddParameter(const std::string& Name, const std::string& Declaration,
                                           int ParameterType)
{
    if (ParameterType == 0) {
        if (FNoInput) {
            FText += "(\n";
            FNoInput = false;
        }
    } else if (ParameterType == 1) {
        if (FNoOutput) {
            // The first output closes an open input list before starting RETURNS. An input added
            // after that would land in the RETURNS list, which is why inputs come first.
            if (!FNoInput)
                CloseList(FText);
            FText += "RETURNS\n(\n";
            FNoOutput = false;
        }
    } else {
        return;
    }
    FText += "  ";
    FText += FormatIdentifier(FDialect, Name);
    FText += "  ";
    FText += Declaration;
    FText += ",\n";
}

std::string TProcedureSourceBuilder::Finish(const std::optional<std::string>& Source) const
{
    std::string text = FText;
    // Closes whichever list was opened last. Input A and output R give "CREATE PROCEDURE P\n(\n  A
    // decl\n)\nRETURNS\n(\n  R  decl\n)\nAS", then the body.
    if (!FNoInput || !FNoOutput)
        CloseList(text);
    AppendSourceBody(text, Source);
    return text;
}

std::string BuildViewSourceText(const std::string& ViewName, const std::vector<std::string>& FieldNames,
                                const std::optional<std::string>& Source, int Dialect)
{
    TViewSourceBuilder b(ViewName, Dialect);
    for (const auto& f : FieldNames)
        b.AddColumn(f);
    return b.Finish(Source);
}

std::string BuildProcedureSourceText(const std::string& ProcedureName,
                                     const std::vector<TProcedureParameterText>& Parameters,
                                     const std::optional<std::string>& Source, int Dialect)
{
    TProcedureSourceBuilder b(ProcedureName, Dialect);
    for (const auto& p : Parameters)
        b.AddParameter(p.Name, p.Declaration, p.ParameterType);
    return b.Finish(Source);
}
