#pragma once
// The CREATE VIEW / CREATE PROCEDURE text rebuilt from catalogue values, as
// the developer wrote it: names written as the database's dialect needs
// them, parameters declared by their domain, TYPE OF, TYPE OF COLUMN or
// type with character set, collation, NOT NULL and default. Line
// separators inside the built text are single LFs; the stored source keeps
// its own line ends.
#include "catalogue/TypeText.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Appends "AS" and the stored source. A null source appends nothing after
// "AS". A source that is not empty and does not begin with a blank, tab, CR
// or LF (as Firebird 3 and later store it) gets one LF after "AS", so the
// text stays valid DDL; any other source follows "AS" directly.
void AppendSourceBody(std::string& Text, const std::optional<std::string>& Source);

// The character sets and collations of one database and its default
// character set: what a parameter declaration needs to decide whether to
// name them. Plain data; the catalogue fills it once per attachment.
class TCharacterSets {
public:
    void AddCharacterSet(int Id, const std::string& Name, const std::string& DefaultCollation);
    void AddCollation(int CharacterSetId, int CollationId, const std::string& Name);
    // The database's default character set (RDB$DATABASE); empty: NONE.
    void SetDatabaseDefault(const std::string& Name);

    // Null when the id is unknown.
    const std::string* Name(int Id) const;
    const std::string* CollationName(int CharacterSetId, int CollationId) const;
    // True when the character set is the database's default one (or
    // unknown: nothing to name).
    bool IsDatabaseDefault(int Id) const;
    // True when the collation is its character set's default one (by name,
    // which ALTER CHARACTER SET ... SET DEFAULT COLLATION may change), or
    // unknown.
    bool IsDefaultCollation(int CharacterSetId, int CollationId) const;

private:
    struct Set {
        std::string Name;
        std::string DefaultCollation;
    };
    std::map<int, Set> FSets;
    std::map<std::pair<int, int>, std::string> FCollations;
    std::string FDatabaseDefault = "NONE";
};

// The catalogue values of one procedure parameter that make its
// declaration. Names are trimmed; absent values are empty or nullopt.
struct TParameterDeclaration {
    TColumnTypeInfo Type = {};                             // of the parameter's domain
    std::string FieldSource = {};                          // RDB$FIELD_SOURCE: the domain
    int Mechanism = 0;                                     // RDB$PARAMETER_MECHANISM: 1 = TYPE OF
    std::string RelationName = {};                         // RDB$RELATION_NAME and RDB$FIELD_NAME
    std::string ColumnName = {};                           //   of TYPE OF COLUMN
    std::optional<int> CharacterSetId = std::nullopt;      // the domain's RDB$CHARACTER_SET_ID
    std::optional<int> CollationId = std::nullopt;         // the domain's RDB$COLLATION_ID
    std::optional<int> ParameterCollationId = std::nullopt; // the parameter's own COLLATE
    bool NotNull = false;                                  // the parameter's own RDB$NULL_FLAG
    std::string DefaultSource = {};                        // RDB$DEFAULT_SOURCE as stored
};

// True for the domains the server makes for a type written in place
// ("RDB$" followed by digits), as opposed to a domain the user named.
bool IsImplicitDomain(std::string_view FieldSource);

// The declaration after the parameter's name:
//   TYPE OF COLUMN rel.col      when the parameter names a relation column;
//   [TYPE OF ]domain            for a user domain (TYPE OF: mechanism 1);
//   type [CHARACTER SET cs]     otherwise: FieldTypeText, with the character
//                               set of a text type that is not the
//                               database's default;
// then NOT NULL, then COLLATE (Firebird takes it after NOT NULL): the
// parameter's own collation over a domain, the collation of a type written
// in place when it is not its character set's default; then the stored
// default ("= 0", "DEFAULT 'x'"). Names are written as Dialect needs them.
std::string ParameterDeclarationText(const TParameterDeclaration& Parameter, int Dialect,
                                     const TCharacterSets& CharacterSets);

// Builds "CREATE VIEW name" with its column list, fed one column at a time
// in field-position order (the walk over the view's column query). Names
// are written as Dialect needs them (FormatIdentifier).
class TViewSourceBuilder {
public:
    TViewSourceBuilder(const std::string& ViewName, int Dialect);
    void AddColumn(const std::string& FieldName);
    // The finished text: the list closed with ")" when it has a column
    // (without columns the "(" line stays open), then AppendSourceBody.
    std::string Finish(const std::optional<std::string>& Source) const;

private:
    std::string FText;
    int FDialect;
    bool FAny = false;
};

// Builds "CREATE PROCEDURE name" with its input list and RETURNS list, fed
// one parameter at a time in query order (inputs first, then outputs).
class TProcedureSourceBuilder {
public:
    TProcedureSourceBuilder(const std::string& ProcedureName, int Dialect);
    // ParameterType 0 is an input, 1 an output; any other value is skipped.
    // Declaration is what follows the name (ParameterDeclarationText).
    void AddParameter(const std::string& Name, const std::string& Declaration, int ParameterType);
    std::string Finish(const std::optional<std::string>& Source) const;

private:
    std::string FText;
    int FDialect;
    bool FNoInput = true;
    bool FNoOutput = true;
};

struct TProcedureParameterText {
    std::string Name;        // RDB$PARAMETER_NAME
    std::string Declaration; // ParameterDeclarationText
    int ParameterType = 0;   // RDB$PARAMETER_TYPE
};

// The same builds over collected values.
std::string BuildViewSourceText(const std::string& ViewName,
                                const std::vector<std::string>& FieldNames,
                                const std::optional<std::string>& Source, int Dialect);
std::string BuildProcedureSourceText(const std::string& ProcedureName,
                                     const std::vector<TProcedureParameterText>& Parameters,
                                     const std::optional<std::string>& Source, int Dialect);
