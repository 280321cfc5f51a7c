/*
 * Expands the settings list into a table of rows and converts between the text a settings file
 * stores and the text a control holds. The multi-line defaults come first because the row macro
 * names them. Loading reads each key with the row's missing-key value as default and converts it
 * with HeldFromStored. Saving converts each accessor value with StoredFromHeld and writes all
 * entries in one call. Numbers go through ParseSettingNumber in both directions.
 */
#include "settings/DocSettings.h"

#include "settings/ProfileFile.h"

#include <cstdint>
#include <stdexcept>

namespace {

// [HTML] Header: 33 lines, 854 characters with their CR LFs. The
// document is UTF-8, and says so first thing in its head.
constexpr const char* DefaultHeader =
    "<html>\r\n"
    "\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<style type=\"text/css\">\r\n"
    "<!--\r\n"
    "  body { font-family:Tahoma; font-size:10pt; }\r\n"
    "  td { font-family:Tahoma; font-size:10pt; }\r\n"
    "  h2 { margin-bottom:-15pt; }\r\n"
    "  .huge { font-size:36pt; }\r\n"
    "  .large { font-size:18pt; }\r\n"
    "  .medium { font-size:12pt; }\r\n"
    "  .small { font-size:8pt; }\r\n"
    "//-->\r\n"
    "</style>\r\n"
    "\r\n"
    "</head>\r\n"
    "\r\n"
    "<body width=650>\r\n"
    "\r\n"
    "<div align=right style=\"margin-top:6cm\">\r\n"
    "  <div class=\"huge\"><b>MyDb</b></div><br>\r\n"
    "  <div class=\"large\"><b>Database Reference Manual</b></div>\r\n"
    "  <div class=\"medium\"><b>Version x.x.x</b></div>\r\n"
    "</div>\r\n"
    "\r\n"
    "<div align=left style=\"margin-top:10cm\">\r\n"
    "  &copy; 2002-2003 My Company<br>\r\n"
    "  <div class=\"medium\"><b>My Company</b></div><br>\r\n"
    "  Internet: <a href=\"http://www.mycompany.com\">www.mycompany.com</a><br>\r\n"
    "  Email: <a href=\"mailto:info@mycompany.com\">info@mycompany.com</a>\r\n"
    "</div>\r\n"
    "\r\n";

constexpr const char* DefaultFooter = "</body>\r\n</html>\r\n";

constexpr const char* DefaultFieldTableStart =
    "<table width=650>\r\n"
    "<tr bgcolor=#C0C0C0>\r\n"
    "<td width=200><b>Field</b></td>\r\n"
    "<td width=100><b>Type</b></td>\r\n"
    "<td width=80 align=center><b>NOT NULL</b></td>\r\n"
    "<td width=270><b>Description</b></td>\r\n"
    "</tr>\r\n";

constexpr const char* DefaultViewFieldTableStart =
    "<table width=650>\r\n"
    "<tr bgcolor=#C0C0C0>\r\n"
    "<td width=120><b>Field</b></td>\r\n"
    "<td width=120><b>Base table</b></td>\r\n"
    "<td width=120><b>Base field</b></td>\r\n"
    "<td width=290><b>Description</b></td>\r\n"
    "</tr>\r\n";

constexpr const char* DefaultBeforeSource = "<h3>Source:</h3>\r\n<pre>\r\n";

constexpr const char* DefaultParamTableStart =
    "<table width=650>\r\n"
    "<tr bgcolor=#C0C0C0>\r\n"
    "<td width=200><b>Parameter</b></td>\r\n"
    "<td width=100><b>Type</b></td>\r\n"
    "<td width=80><b>In/Out</b></td>\r\n"
    "<td width=270><b>Description</b></td>\r\n"
    "</tr>\r\n";

constexpr const char* DefaultTOCBegin = "<h1 style=\"page-break-before:always\">Table of contents</h1>\r\n<ul>\r\n";

// Exactly one row per setting: an array initialized with fewer rows would
// silently hold empty ones.
#define VARNEL_SETTING_ONE(...) +1
// Each row expands to "+1", so the expression reads 0 +1 +1 ... and counts the rows; adding or
// removing a row without changing SettingCount fails here.
static_assert(0 VARNEL_SETTINGS(VARNEL_SETTING_ONE) == SettingCount, "the settings table has 81 rows");
#undef VARNEL_SETTING_ONE

// The rows come from the same list, in the same order, as the enum, which keeps Table[i].Id equal
// to Setting(i).
const std::array<SettingInfo, SettingCount> Table = {{
#define VARNEL_SETTING_ROW(section, key, type, holder, formDefault, missingKey, marks) \
    {Setting::section##_##key, #section, #key, SettingType::type, holder, formDefault, missingKey, marks},
    VARNEL_SETTINGS(VARNEL_SETTING_ROW)
#undef VARNEL_SETTING_ROW
}};

bool IsBreak(char C) { return C == '\r' || C == '\n'; }

} // namespace

const std::array<SettingInfo, SettingCount>& SettingsTable() { return Table; }

// at() raises std::out_of_range for a value outside the enum instead of reading past the table.
const SettingInfo& InfoOf(Setting S) { return Table.at(std::size_t(S)); }

std::string SettingName(Setting S)
{
    const SettingInfo& i = InfoOf(S);
    // Setting::TOC_Position gives "[TOC] Position".
    return std::string("[") + i.Section + "] " + i.Key;
}

SettingsAccessor::~SettingsAccessor() = default;

std::string EncodeLineBreaks(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // "a" CR LF "b" becomes "a<CRLF>b"; the extra increment skips the LF already consumed.
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            out += "<CRLF>";
            ++i;
        } else {
            out += Text[i];
        }
    }
    return out;
}

std::string DecodeLineBreaks(std::string_view Text)
{
    constexpr std::string_view Mark = "<CRLF>";
    std::string out;
    out.reserve(Text.size());
    std::size_t pos = 0;
    for (;;) {
        // Each search starts past the previous mark, so the output is never rescanned:
        // "x<CRLF><CRLF>" becomes x followed by two CR LF pairs.
        std::size_t at = Text.find(Mark, pos);
        if (at == std::string_view::npos) {
            out.append(Text.substr(pos));
            return out;
        }
        out.append(Text.substr(pos, at - pos));
        out += "\r\n";
        pos = at + Mark.size();
    }
}

std::string MemoText(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() + 2);
    std::size_t i = 0;
    while (i < Text.size()) {
        std::size_t end = i;
        while (end < Text.size() && !IsBreak(Text[end]))
            ++end;
        out.append(Text.substr(i, end - i));
        out += "\r\n";
        // A CR LF pair counts as one break, so its LF is skipped before moving on. "a" CR LF CR LF
        // gives the lines "a" and "" and comes out unchanged, while "a" CR "b" gives "a" CR LF "b"
        // CR LF.
        if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n')
            ++end;
        i = end + 1;
    }
    return out;
}

bool ParseSettingNumber(std::string_view Text, int& Value)
{
    bool negative = false;
    if (!Text.empty() && (Text.front() == '-' || Text.front() == '+')) {
        negative = Text.front() == '-';
        Text.remove_prefix(1);
    }
    bool hex = false;
    // Hex is recognised after the sign, so "-0x10" and "-$10" both give -16.
    if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        hex = true;
        Text.remove_prefix(2);
    } else if (!Text.empty() && Text.front() == '$') {
        hex = true;
        Text.remove_prefix(1);
    }
    if (Text.empty())
        return false;
    std::uint64_t n = 0;
    for (char c : Text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        n = n * (hex ? 16 : 10) + std::uint64_t(d);
        // This is checked after every digit, so n stays within 32 bits before each multiplication
        // and the 64-bit accumulator cannot wrap.
        if (n > 0xFFFFFFFFull)
            return false;
    }
    // Hex values wrap as 32-bit integers: "$FFFFFFFF" gives -1, and "-$1" negates to 0xFFFFFFFF,
    // also -1.
    if (hex) {
        std::uint32_t u = std::uint32_t(n);
        if (negative)
            u = 0u - u;
        Value = std::int32_t(u);
        return true;
    }
    // Decimal values keep the signed range: "-2147483648" is accepted, while "2147483648" is
    // rejected.
    if (negative ? n > 2147483648ull : n > 2147483647ull)
        return false;
    Value = negative ? int(-std::int64_t(n)) : int(n);
    return true;
}

std::string HeldFromStored(const SettingInfo& Info, const std::string& Stored)
{
    switch (Info.Type) {
    case SettingType::Text:
        return Stored;
    case SettingType::MultiLine:
        return MemoText(DecodeLineBreaks(Stored));
    case SettingType::Boolean: {
        int v;
        if (!ParseSettingNumber(Stored, v))
            return Info.MissingKey;
        return v != 0 ? "1" : "0";
    }
    case SettingType::Integer: {
        int v;
        if (!ParseSettingNumber(Stored, v))
            return Info.MissingKey;
        // The position radio group has two items; like any radio group it
        // holds -1 (nothing chosen) up to its last item.
        if (Info.Id == Setting::TOC_Position)
            v = v < -1 ? -1 : v > 1 ? 1 : v;
        return std::to_string(v);
    }
    }
    return Stored;
}

std::string StoredFromHeld(const SettingInfo& Info, const std::string& Held)
{
    switch (Info.Type) {
    case SettingType::Text:
        return Held;
    case SettingType::MultiLine:
        return EncodeLineBreaks(Held);
    case SettingType::Boolean: {
        int v = 0;
        // A held text that is not a number is written as "0", as is "0" itself.
        return ParseSettingNumber(Held, v) && v != 0 ? "1" : "0";
    }
    case SettingType::Integer: {
        int v = 0;
        // The result is ignored: on failure ParseSettingNumber leaves v at 0, so "abc" is written
        // as "0".
        ParseSettingNumber(Held, v);
        return std::to_string(v);
    }
    }
    return Held;
}

void LoadSettingsFile(const std::string& FileName,
                      const std::function<void(Setting, const std::string& Held)>& Assign)
{
    const TProfileFile file = TProfileFile::Read(FileName);
    for (const SettingInfo& info : Table)
        Assign(info.Id, HeldFromStored(info, file.ReadString(info.Section, info.Key, info.MissingKey)));
}

void SaveSettingsFile(const std::string& FileName, const SettingsAccessor& Values)
{
    std::vector<TProfileEntry> entries;
    // All entries are built before WriteProfileStrings is called, so an exception from the
    // accessor or a conversion leaves the file untouched.
    entries.reserve(Table.size());
    for (const SettingInfo& info : Table)
        entries.push_back({info.Section, info.Key, StoredFromHeld(info, Values.Text(info.Id))});
    WriteProfileStrings(FileName, entries);
}
