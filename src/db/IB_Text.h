#pragma once
// Small text helpers of the client layer. Text is std::string of UTF-8
// bytes (the connection's character set); case rules are those of SQL
// identifiers (ASCII), so bytes beyond ASCII are never folded.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::db {

using TIB_StringList = std::vector<std::string>;

// Removes the characters up to and including space at both ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
std::string UpperCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);

// The lines joined with CR LF after every line, the last one included.
std::string JoinLines(const TIB_StringList& Lines);
// Splits at CR LF, LF or a lone CR; a final line break adds no empty line.
TIB_StringList SplitLines(std::string_view Text);

// NAME=VALUE lists (Params and friends): names compared ignoring case.
// Index of the first line whose name is `name`, -1 when absent.
int IndexOfParam(const TIB_StringList& List, std::string_view Name);
std::string ValueOf(const TIB_StringList& List, std::string_view Name);
// Sets the value of `name`; an empty value removes the line.
void SetValueOf(TIB_StringList& List, std::string_view Name, std::string_view Value);

// Quoting of identifiers for the connection's dialect: below 3 upper case;
// dialect 3 keeps a regular name (an upper-case ASCII letter, then
// identifier characters that are neither lower case nor beyond ASCII)
// unless it is a reserved word, and quotes anything else
// (QuoteIdentifier). An empty name becomes "" in dialect 3.
std::string FormatIdentifier(int Dialect, std::string_view Name);
bool IsReservedWord(std::string_view UpperName);
// The bytes an unquoted identifier is made of, and so a word when SQL text
// is scanned: ASCII letters and digits, "_", "$", and every byte of a UTF-8
// character beyond ASCII.
bool IsIdentifierChar(char C);
// Name in double quotes, embedded double quotes doubled.
std::string QuoteIdentifier(std::string_view Name);
// True when `s` is enclosed in double quotes.
bool IsQuoted(std::string_view S);
// Removes one pair of enclosing double quotes and undoubles embedded ones.
std::string Unquote(std::string_view S);

} // namespace varnel::db
