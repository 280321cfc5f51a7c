/*
 * Rewrites statement text with named parameter markers into the positional form the server takes.
 * MakeServerSQL walks the text once, copying string literals, quoted identifiers and comments
 * untouched, and replaces each marker with "?" while collecting its name. IsMarkerDelimiter
 * decides where a name ends. getLitSafePos finds a character outside double-quoted identifiers;
 * the row lookup uses it to split REL.FIELD names.
 */
#include "db/IB_Markers.h"

namespace varnel::db {

bool IsMarkerDelimiter(char C)
{
    // The unsigned compare makes every control byte, the space and '!' end a name, while bytes
    // above 127 stay inside names.
    if (static_cast<unsigned char>(C) <= '!')
        return true;
    switch (C) {
    // The delimiters of named markers.
    case '(': case ')': case '*': case ',': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?':
    // Operators and literal starts: a name never contains them, and
    // without them ":A+1" or ":A||'x'" would swallow the expression.
    case '+': case '-': case '|': case '\'': case '%': case '&': case '^':
    case '~': case '[': case ']': case '{': case '}': case '\\': case '@': case '`':
        return true;
    default:
        return false;
    }
}

TIB_ServerSQL MakeServerSQL(std::string_view Text, char ParamChar, bool ParamCheck)
{
    TIB_ServerSQL out;
    std::string& r = out.Text;
    r.reserve(Text.size() + 16);
    const size_t n = Text.size();
    size_t i = 0;
    int markers = 0;
    while (i < n) {
        char c = Text[i];
        if (c == '\'' || c == '"') {
            // Literal or quoted identifier; a doubled quote stays inside.
            size_t j = i + 1;
            // A doubled quote is skipped in one step, so 'it''s' is copied whole; without a
            // closing quote j reaches n and the literal runs to the end of the text.
            while (j < n) {
                if (Text[j] == c) {
                    if (j + 1 < n && Text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t stop = j < n ? j + 1 : n;
            r.append(Text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < n && Text[i + 1] == '*') {
            size_t j = Text.find("*/", i + 2);
            // An unterminated block comment is copied to the end of the text.
            size_t stop = j == std::string_view::npos ? n : j + 2;
            r.append(Text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '-' && i + 1 < n && Text[i + 1] == '-') {
            size_t j = i + 2;
            // The line break itself is left for the main loop, which copies it as ordinary text.
            while (j < n && Text[j] != '\n' && Text[j] != '\r')
                ++j;
            r.append(Text.substr(i, j - i));
            i = j;
            continue;
        }
        // "?" always opens a marker; ParamChar opens one only when ParamCheck is set.
        if (c == '?' || (ParamCheck && c == ParamChar)) {
            size_t j = i + 1;
            bool quoted = false;
            while (j < n) {
                char d = Text[j];
                // Double quotes toggle a state in which delimiters do not end the name, and the
                // quotes stay in it: :"A B" gives the name "A B" with its quotes.
                if (d == '"')
                    quoted = !quoted;
                else if (!quoted && IsMarkerDelimiter(d))
                    break;
                ++j;
            }
            std::string name(Text.substr(i + 1, j - i - 1));
            r += '?';
            if (name.empty()) {
                // The number counts every marker, named ones included: "?, :X, ?" gives PRM_0, X,
                // PRM_2.
                out.ParamNames.push_back("PRM_" + std::to_string(markers));
            } else {
                out.ParamNames.push_back(name);
                // The comment only names the marker; a quoted name holding
                // "*/" would end it early and turn the rest of the name
                // into statement text (a stray "?" marker, say).
                std::string shown = name;
                // The search resumes at k + 3 because the replacement "* /" is three characters
                // long.
                for (size_t k = shown.find("*/"); k != std::string::npos; k = shown.find("*/", k + 3))
                    shown.replace(k, 2, "* /");
                r += " /* " + shown + " */ ";
            }
            ++markers;
            i = j;
            continue;
        }
        r += c;
        ++i;
    }
    return out;
}

int getLitSafePos(char C, std::string_view Text, int From)
{
    // Any From below 1 is treated as 1.
    if (From < 1)
        From = 1;
    bool quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char d = Text[i];
        // When C is '"' itself, quotes are matched rather than toggling the quoted state.
        if (d == '"' && C != '"') {
            quoted = !quoted;
            continue;
        }
        // The quoted state is tracked from the start of the text, so a quote opened before From
        // still hides later matches; i + 1 turns the index into the 1-based result.
        if (!quoted && d == C && static_cast<int>(i) + 1 >= From)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace varnel::db
