/*
 * Builds the SQL text of a script that sets descriptions on tables, views and procedures and on
 * their columns or parameters. TScriptForm::For picks the statement form from the ODS major
 * version: COMMENT ON from 12 up, otherwise UPDATE statements on the RDB$ system tables.
 * DescriptionBlockText checks every description before it builds any text, then emits one
 * statement per described item and a closing COMMIT. ScriptBannerLines and ScriptDate build the
 * boxed header, whose date comes from SOURCE_DATE_EPOCH when that parses, else from the local
 * clock.
 */
#include "export/SQLScript.h"

#include "db/IB_Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// "/* " + Text padded with blanks to Width + " */".
std::string BoxLine(const std::string& Text, std::size_t Width = 69)
{
    std::string line = "/* " + Text;
    // Only shorter text is padded; longer text is kept whole, so its line runs past the box. With
    // Width 69, "NOTE:" gets 64 blanks.
    if (Text.size() < Width)
        line.append(Width - Text.size(), ' ');
    return line + " */";
}

std::string DoubleChar(std::string_view Text, char C)
{
    std::string out;
    out.reserve(Text.size() + 2);
    // Each pass copies up to and including the next C, adds a second C, then drops the consumed
    // prefix; "it's" becomes "it''s".
    for (std::size_t i; (i = Text.find(C)) != std::string_view::npos; Text.remove_prefix(i + 1)) {
        out.append(Text.data(), i + 1);
        out += C;
    }
    out.append(Text.data(), Text.size());
    return out;
}

bool ParseEpoch(const char* Text, std::time_t& Out)
{
    // Null, empty, signed or space-padded text is rejected, which sends ScriptDate to the local
    // clock.
    if (!Text || !*Text)
        return false;
    unsigned long long value = 0;
    for (const char* p = Text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned digit = static_cast<unsigned>(*p - '0');
        // The check runs before the multiply, so value * 10 + digit cannot wrap past the unsigned
        // maximum.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Values that fit the unsigned type but not time_t are rejected rather than truncated.
    if (value > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max()))
        return false;
    Out = static_cast<std::time_t>(value);
    return true;
}

// Raises when the script cannot carry Description: a NUL ends what isql
// reads of a script (the rest of the script would be lost), and the
// COMMENT ON form takes no literal longer than MaxCommentLiteral.
void CheckLiteral(const TScriptForm& Form, const std::string& What, const std::string& Description)
{
    // The NUL test applies to both forms; the length limit below applies only to COMMENT ON and
    // counts bytes, not characters.
    if (Description.find('\0') != std::string::npos)
        throw EScriptError("The description of " + What +
                           " holds a NUL character, which an SQL script cannot carry");
    if (!Form.CommentOn || Description.size() <= MaxCommentLiteral)
        return;
    throw EScriptError("The description of " + What + " has " + std::to_string(Description.size()) +
                       " bytes: a COMMENT ON statement carries at most " + std::to_string(MaxCommentLiteral));
}

const char* KindName(TDescribedObject Kind)
{
    return Kind == TDescribedObject::Table ? "table" : Kind == TDescribedObject::View ? "view" : "procedure";
}

} // namespace

TScriptForm TScriptForm::For(int OdsMajor, int SQLDialect)
{
    TScriptForm f;
    // The same threshold of 12 chooses the NOTE text in ScriptBannerLines, so the banner matches
    // the statements.
    f.CommentOn = OdsMajor >= 12;
    f.SQLDialect = SQLDialect;
    return f;
}

std::vector<std::string> ScriptBannerLines(const std::string& Path, const std::string& Date,
                                           int OdsMajor)
{
    // The rule is 69 dashes inside the same box, so it is exactly as wide as every padded line.
    const std::string rule = BoxLine(std::string(69, '-'));
    std::vector<std::string> lines;
    lines.push_back(rule);
    lines.push_back(BoxLine("Description script for database"));
    lines.push_back(BoxLine(Path));
    lines.push_back(BoxLine("Created by Varnel at " + Date));
    lines.push_back(BoxLine(""));
    lines.push_back(BoxLine("NOTE:"));
    if (OdsMajor >= 12) {
        lines.push_back(BoxLine("This script needs COMMENT ON support to work"));
        lines.push_back(BoxLine("(as implemented in Firebird 2.0 or higher)"));
    } else {
        lines.push_back(BoxLine("This script needs an implicit string-to-BLOB-conversion to work"));
        lines.push_back(BoxLine("(as implemented in FireBird 1.0 or higher)"));
    }
    lines.push_back(rule);
    return lines;
}

std::string FormatScriptDate(int Year, int Month, int Day)
{
    char buf[64];
    // The year is padded with blanks to four places, the month and day with zeros: 2024, 3, 7
    // gives "2024/03/07".
    std::snprintf(buf, sizeof buf, "%4d/%02d/%02d", Year, Month, Day);
    return buf;
}

std::string ScriptDate(const char* SourceDateEpoch, std::time_t Now)
{
    std::tm tm {};
    std::time_t epoch = 0;
    // An epoch from the environment is shown in UTC, the Now fallback in local time; if either
    // conversion fails the date is 1970/01/01.
    bool ok = ParseEpoch(SourceDateEpoch, epoch) ? gmtime_r(&epoch, &tm) != nullptr
                                                 : localtime_r(&Now, &tm) != nullptr;
    if (!ok)
        return FormatScriptDate(1970, 1, 1);
    return FormatScriptDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string ScriptDate()
{
    return ScriptDate(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr));
}

std::string QuoteSQLString(std::string_view Text)
{
    return "'" + DoubleChar(Text, '\'') + "'";
}

std::string QuoteSQLIdentifier(std::string_view Name, int SQLDialect)
{
    // Dialect 1 gets the name exactly as given, unquoted; every other dialect goes through
    // QuoteIdentifier.
    if (SQLDialect == 1)
        return std::string(Name);
    return varnel::db::QuoteIdentifier(Name);
}

std::string ScriptLiteral(const TScriptForm& Form, std::string_view Text)
{
    if (!Form.CommentOn)
        return "_UNICODE_FSS " + QuoteSQLString(Text);
    // isql drops every CR that ends a line of the script it reads, inside
    // a literal too: a text holding CR LF keeps it only as a hex literal.
    if (Text.find("\r\n") == std::string_view::npos)
        return "_UTF8 " + QuoteSQLString(Text);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex = "_UTF8 x'";
    hex.reserve(hex.size() + 2 * Text.size() + 1);
    // Each byte becomes two uppercase hex digits, high nibble first; CR (0x0D) becomes "0D".
    for (unsigned char c : Text) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0x0F];
    }
    return hex + "'";
}

std::string ObjectDescriptionStatement(const TScriptForm& Form, TDescribedObject Kind,
                                       const std::string& Name, const std::string& Description)
{
    const std::string d = ScriptLiteral(Form, Description);
    if (Form.CommentOn) {
        const char* what = Kind == TDescribedObject::Table  ? "TABLE"
                           : Kind == TDescribedObject::View ? "VIEW"
                                                            : "PROCEDURE";
        return std::string("COMMENT ON ") + what + " " + QuoteSQLIdentifier(Name, Form.SQLDialect) +
               " IS " + d + ";";
    }
    // In the UPDATE form object names are compared as string literals in WHERE, built by the same
    // ScriptLiteral as the description rather than quoted as identifiers.
    if (Kind == TDescribedObject::Procedure)
        return "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION=" + d +
               " WHERE RDB$PROCEDURE_NAME=" + ScriptLiteral(Form, Name) + ";";
    return "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION=" + d + " WHERE RDB$RELATION_NAME=" +
           ScriptLiteral(Form, Name) + ";";
}

std::string MemberDescriptionStatement(const TScriptForm& Form, TDescribedObject Kind,
                                       const std::string& Owner, const std::string& Member,
                                       const std::string& Description)
{
    const std::string d = ScriptLiteral(Form, Description);
    if (Form.CommentOn) {
        // Plain PARAMETER is ambiguous where a function has the
        // procedure's name.
        const char* what = Kind == TDescribedObject::Procedure ? "PROCEDURE PARAMETER" : "COLUMN";
        return std::string("COMMENT ON ") + what + " " + QuoteSQLIdentifier(Owner, Form.SQLDialect) +
               "." + QuoteSQLIdentifier(Member, Form.SQLDialect) + " IS " + d + ";";
    }
    // Both the parameter and the procedure name are matched, since a parameter name alone can
    // occur in several procedures.
    if (Kind == TDescribedObject::Procedure)
        return "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION=" + d +
               " WHERE RDB$PARAMETER_NAME=" + ScriptLiteral(Form, Member) +
               " AND RDB$PROCEDURE_NAME=" + ScriptLiteral(Form, Owner) + ";";
    return "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION=" + d +
           " WHERE RDB$FIELD_NAME=" + ScriptLiteral(Form, Member) +
           " AND RDB$RELATION_NAME=" + ScriptLiteral(Form, Owner) + ";";
}

std::string DescriptionBlockText(const TScriptForm& Form, TDescribedObject Kind,
                                 const std::string& Name,
                                 const std::optional<std::string>& Description,
                                 const std::vector<TDescribedMember>& Members)
{
    // All checks run before any text is built, so a failing description throws without leaving a
    // partial block.
    if (Description)
        CheckLiteral(Form, std::string(KindName(Kind)) + " " + Name, *Description);
    for (const auto& m : Members)
        if (m.Description)
            CheckLiteral(Form,
                         std::string(Kind == TDescribedObject::Procedure ? "parameter " : "column ") + m.Owner +
                             "." + m.Name,
                         *m.Description);
    std::string text;
    if (Description)
        text += ObjectDescriptionStatement(Form, Kind, Name, *Description) + "\n";
    for (const auto& m : Members)
        if (m.Description)
            text += MemberDescriptionStatement(Form, Kind, m.Owner, m.Name, *m.Description) + "\n";
    // COMMIT is always appended, so with no description on the object or any member the block is
    // just "COMMIT;" and a blank line.
    text += "COMMIT;\n\n";
    return text;
}
