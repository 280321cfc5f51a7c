/*
 * Converts between the bytes of a column's slot in its row's buffer and text, integers and
 * doubles, with one class per server type. Each public setter wraps a protected Put* call in a
 * ChangeScope. The scope lets the row veto through BeforeChange, then saves the indicator, data,
 * blob node and type, and puts them back if the Put* or the change handlers throw. Getters check
 * the 16-bit indicator first and pass non-null data to the virtual GetText, GetInt or GetFloat.
 * Their defaults go through text, so a class need only override the text pair. The helpers in the
 * anonymous namespace hold the parsing, the day-count arithmetic and the width-checked integer
 * storage that the classes share.
 */
#include "db/IB_Column.h"

#include "db/IB_Api.h"
#include "db/IB_Connection.h"
#include "db/IB_Error.h"
#include "db/IB_Row.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace varnel::db {

namespace {

// Reads a T from any byte address through memcpy, so a position inside the buffer needs no
// alignment.
template <typename T>
T Load(const unsigned char* P)
{
    T v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

template <typename T>
void Store(unsigned char* P, T V)
{
    std::memcpy(P, &V, sizeof V);
}

// Succeeds only when strtoll consumes the whole string. errno is cleared first, so after an
// overflow it is left at ERANGE, which TIB_ColumnIntegral::PutText reads after a false return.
bool ParseInt64(const std::string& S, std::int64_t& Out)
{
    if (S.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(S.c_str(), &end, 10);
    if (errno != 0 || end != S.c_str() + S.size())
        return false;
    Out = v;
    return true;
}

bool ParseDouble(const std::string& S, double& Out)
{
    if (S.empty())
        return false;
    std::string t = S;
    // Commas become dots, so "3,5" parses as 3.5. Overflow and underflow (ERANGE) and any
    // unconsumed character make the parse fail.
    std::replace(t.begin(), t.end(), ',', '.');
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (errno == ERANGE || end != t.c_str() + t.size())
        return false;
    Out = v;
    return true;
}

std::int64_t Pow10(int N)
{
    // Returns 1 for N of zero or less.
    std::int64_t r = 1;
    for (int i = 0; i < N; ++i)
        r *= 10;
    return r;
}

// Days since 1858-11-17 (the server's date origin) from a civil date.
long DaysFromCivil(long Y, unsigned M, unsigned D)
{
    // Counting years from March makes the leap day the last day of a year, so January and February
    // belong to the previous year.
    Y -= M <= 2;
    const long era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(Y - era * 400);
    // Day of the March-based year: March 1 gives (0+2)/5+0 = 0, January 1 (index 10) gives
    // (1530+2)/5 = 306.
    const unsigned doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146097 days. The final additions move the count to the origin named
    // above.
    return era * 146097 + static_cast<long>(doe) - 719468 + 40587;
}

void CivilFromDays(long Z, long& Y, unsigned& M, unsigned& D)
{
    // Undoes the origin shift of DaysFromCivil before splitting into eras; the floor division
    // keeps negative counts in the right era.
    Z += 719468 - 40587;
    const long era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(Z - era * 146097);
    // Removes one leap day per 1460 days, adds back one per 36524 and removes the era's last day,
    // so yoe stays within 0..399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    Y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    D = doy - (153 * mp + 2) / 5 + 1;
    M = mp < 10 ? mp + 3 : mp - 9;
    // Returns to a January-based year for January and February.
    Y += M <= 2;
}

std::string FormatDate(std::int32_t Days)
{
    long y;
    unsigned m, d;
    CivilFromDays(Days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04ld-%02u-%02u", y, m, d);
    return buf;
}

std::string FormatTime(std::uint32_t T)
{
    // T counts ten-thousandths of a second: 450155000 gives frac 5000 and s 45015, printed as
    // "12:30:15.5000". A zero fraction is left off.
    unsigned frac = T % 10000;
    unsigned s = T / 10000;
    char buf[32];
    if (frac)
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", s / 3600, (s / 60) % 60, s % 60, frac);
    else
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

bool ParseDate(const std::string& S, std::int32_t& Days)
{
    int y, m, d, n = 0;
    // %n records how many characters were consumed, so any trailing text is rejected. The month
    // and day checks are coarse; the round trip below does the rest.
    if (std::sscanf(S.c_str(), "%d-%d-%d%n", &y, &m, &d, &n) != 3 || n != static_cast<int>(S.size()))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    Days = static_cast<std::int32_t>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
    long yy;
    unsigned mm, dd;
    // A day the month does not have, such as 30 in February, converts to a day of March and
    // compares unequal, so the text is rejected.
    CivilFromDays(Days, yy, mm, dd);
    return yy == y && static_cast<int>(mm) == m && static_cast<int>(dd) == d;
}

bool ParseTime(const std::string& S, std::uint32_t& T)
{
    int h = 0, mi = 0, n = 0;
    double sec = 0;
    // Tries H:M:S with fractional seconds first, then H:M. The empty branch only keeps what the
    // first scan parsed.
    if (std::sscanf(S.c_str(), "%d:%d:%lf%n", &h, &mi, &sec, &n) == 3 && n == static_cast<int>(S.size())) {
    } else if (std::sscanf(S.c_str(), "%d:%d%n", &h, &mi, &n) == 2 && n == static_cast<int>(S.size())) {
        sec = 0;
    } else {
        return false;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec >= 60)
        return false;
    // For "12:30:15.5": (43200+1800)*10000 + llround(155000) = 450155000.
    T = static_cast<std::uint32_t>((h * 3600 + mi * 60) * 10000 + std::llround(sec * 10000));
    return true;
}

// An integer of the storage type (SMALLINT, INTEGER, else BIGINT), as
// integral and scaled columns keep it.
std::int64_t LoadInteger(int Type, const unsigned char* Data)
{
    // Every other type code, including INT64 and QUAD, is read as 8 bytes.
    switch (Type) {
    case SQLTYPE_SHORT: return Load<std::int16_t>(Data);
    case SQLTYPE_LONG: return Load<std::int32_t>(Data);
    default: return Load<std::int64_t>(Data);
    }
}

template <typename T> void StoreChecked(unsigned char* Data, std::int64_t V)
{
    // Throws before writing, so the buffer keeps its previous bytes; for example 40000 into a
    // SMALLINT raises.
    if (V < std::numeric_limits<T>::min() || V > std::numeric_limits<T>::max())
        throw EIB_ColumnError("Value out of range");
    Store(Data, static_cast<T>(V));
}

void StoreInteger(int Type, unsigned char* Data, std::int64_t V)
{
    switch (Type) {
    case SQLTYPE_SHORT: StoreChecked<std::int16_t>(Data, V); break;
    case SQLTYPE_LONG: StoreChecked<std::int32_t>(Data, V); break;
    // 64-bit storage needs no range check.
    default: Store(Data, V); break;
    }
}

// Only the low nibble is used, so callers may pass a shifted byte unmasked.
char HexDigit(int V) { return "0123456789ABCDEF"[V & 15]; }

int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

} // namespace

// --- change protocol ----------------------------------------------------------

class TIB_Column::ChangeScope {
public:
    // BeforeChange runs first, so a veto throws before anything is saved. The indicator (2 bytes)
    // and then DataSize data bytes are saved into one vector.
    explicit ChangeScope(TIB_Column& C) : FC(C)
    {
        FC.FRow.BeforeChange(FC);
        FSaved.assign(FC.FInd, FC.FInd + 2);
        FSaved.insert(FSaved.end(), FC.FData, FC.FData + FC.DataSize());
        FSavedNode = FC.FNode;
        FSavedType = FC.FDef.SQLType;
    }
    // Restores when Commit never finished, which covers a Put* that throws before Commit is
    // reached.
    ~ChangeScope()
    {
        if (!FDone)
            Restore();
    }
    // The handlers see the new value in place. If either throws, the old bytes come back and the
    // exception is rethrown, with FDone set so the destructor does not restore again. AfterChange
    // runs after FDone, so an exception from it keeps the new value.
    void Commit()
    {
        try {
            if (FC.OnChange)
                FC.OnChange(FC);
            FC.FRow.ColumnChanged(FC);
        } catch (...) {
            Restore();
            FDone = true;
            throw;
        }
        FDone = true;
        FC.FRow.AfterChange(FC);
    }

private:
    void Restore() noexcept
    {
        std::memcpy(FC.FInd, FSaved.data(), 2);
        std::memcpy(FC.FData, FSaved.data() + 2, FSaved.size() - 2);
        FC.FNode = FSavedNode;
        // AddNullBit may have set the null bit during the change; putting the type back must also
        // go through UpdateVar so the row matches.
        if (FC.FDef.SQLType != FSavedType) {
            FC.FDef.SQLType = FSavedType;
            FC.FRow.UpdateVar(FC);
        }
    }
    TIB_Column& FC;
    std::vector<unsigned char> FSaved;
    std::shared_ptr<TIB_BlobNode> FSavedNode;
    int FSavedType = 0;
    bool FDone = false;
};

// --- base ----------------------------------------------------------------------

TIB_Column::TIB_Column(TIB_Row& Row, int Index, const TIB_ColumnDef& Def) : FRow(Row), FIndex(Index), FDef(Def)
{
    // Captured here, before any AddNullBit, so it keeps the server's nullability after the type
    // gains the null bit.
    FServerNullable = (Def.SQLType & 1) != 0;
    const int dialect = Row.Dialect();
    // Below dialect 3 an empty alias becomes a positional name, for example "COLUMN3" for index 3.
    if (Def.AliasName.empty() && dialect < 3)
        FFieldName = "COLUMN" + std::to_string(Index);
    else
        FFieldName = FormatIdentifier(dialect, Def.AliasName);
    if (SameText(Def.SQLName, "DB_KEY"))
        FSqlName = "RDB$DB_KEY";
    else
        FSqlName = FormatIdentifier(dialect, Def.SQLName);
    FRelName = Def.RelName.empty() ? std::string() : FormatIdentifier(dialect, Def.RelName);
}

TIB_Column::~TIB_Column() = default;

int TIB_Column::Dialect() const { return FRow.Dialect(); }

// A VARYING value has a 2-byte length before its characters.
int TIB_Column::DataSize() const { return FDef.SQLLen + (DataType() == SQLTYPE_VARYING ? 2 : 0); }

char TIB_Column::FillByte() const
{
    int t = DataType();
    return ((t == SQLTYPE_TEXT || t == SQLTYPE_VARYING) && !FBinary) ? ' ' : '\0';
}

std::string TIB_Column::FullFieldName() const
{
    // Qualified only when the alias equals the server name: relation "T" and field "ID" give
    // "T.ID", while a different alias stays bare.
    if (!FRelName.empty() && FFieldName == FSqlName)
        return FRelName + "." + FFieldName;
    return FFieldName;
}

std::string TIB_Column::BestFieldName() const
{
    // The relation prefix is used only when the row draws on two or more relations.
    return FRow.RelationCount() < 2 ? FFieldName : FullFieldName();
}

bool TIB_Column::Computed() const
{
    // A calculated column is never computed and the attribute takes precedence. Otherwise the
    // column is looked up as "field,relation" in the connection's list, which needs a connected
    // connection and a known relation.
    if (IsCalculated())
        return false;
    if (FComputedAttribute)
        return true;
    TIB_Statement* st = FRow.Statement();
    if (!st || !st->IB_Connection() || !st->IB_Connection()->Connected() || FRelName.empty())
        return false;
    const TIB_StringList& list = st->IB_Connection()->ComputedList();
    std::string key = FSqlName + "," + FRelName;
    return std::find(list.begin(), list.end(), key) != list.end();
}

std::int16_t TIB_Column::Indicator() const { return Load<std::int16_t>(FInd); }

void TIB_Column::SetIndicator(std::int16_t V) { Store(FInd, V); }

// Any negative indicator counts as null.
bool TIB_Column::IsNull() const { return Indicator() < 0; }

void TIB_Column::Blank()
{
    // The memset also fills the VARYING length prefix, so the length is then reset to 0.
    std::memset(FData, FillByte(), static_cast<size_t>(DataSize()));
    if (DataType() == SQLTYPE_VARYING)
        Store<std::uint16_t>(FData, 0);
}

void TIB_Column::AddNullBit()
{
    // The null bit is set only once, and UpdateVar brings the row's description in line.
    if ((FDef.SQLType & 1) == 0) {
        FDef.SQLType |= 1;
        FRow.UpdateVar(*this);
    }
}

std::string TIB_Column::ApplyCase(std::string S) const
{
    // Only ASCII letters change case.
    if (FCharCase == TIB_CharCase::ccUpper) {
        for (char& c : S)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    } else if (FCharCase == TIB_CharCase::ccLower) {
        for (char& c : S)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    }
    return S;
}

std::string TIB_Column::ApplyTrim(std::string S) const
{
    switch (FTrimming) {
    case TIB_ColumnTrimming::ctNone: return S;
    case TIB_ColumnTrimming::ctRight: {
        size_t e = S.size();
        while (e > 0 && S[e - 1] == ' ')
            --e;
        S.resize(e);
        return S;
    }
    case TIB_ColumnTrimming::ctLeft: {
        size_t b = 0;
        while (b < S.size() && S[b] == ' ')
            ++b;
        return S.substr(b);
    }
    case TIB_ColumnTrimming::ctBoth: {
        size_t b = 0, e = S.size();
        while (b < e && S[b] == ' ')
            ++b;
        while (e > b && S[e - 1] == ' ')
            --e;
        return S.substr(b, e - b);
    }
    // ctAll removes inner spaces too: "a b c" becomes "abc".
    case TIB_ColumnTrimming::ctAll: S.erase(std::remove(S.begin(), S.end(), ' '), S.end()); return S;
    case TIB_ColumnTrimming::ctSentence: {
        std::string r;
        // A space is kept only after a non-space, so runs collapse to one and leading spaces
        // vanish: "  a   b " becomes "a b" once the trailing space is dropped below.
        for (char c : S)
            if (c != ' ' || (!r.empty() && r.back() != ' '))
                r += c;
        while (!r.empty() && r.back() == ' ')
            r.pop_back();
        return r;
    }
    }
    return S;
}

bool TIB_Column::HandleEmptyNumber(const std::string& Trimmed)
{
    if (!Trimmed.empty())
        return false;
    // A non-nullable server column gets 0 in an input row, and in an output row only when
    // BlankIsNull is off. A nullable server column always becomes null.
    bool zero = !FServerNullable && (FRow.Kind() == TIB_RowKind::rkInput || !FBlankIsNull);
    if (zero) {
        // Zeros rather than the fill byte, so the stored number is 0.
        std::memset(FData, 0, static_cast<size_t>(DataSize()));
        SetIndicator(0);
    } else {
        AddNullBit();
        SetIndicator(-1);
        Blank();
    }
    return true;
}

std::string TIB_Column::AsString() const { return IsNull() ? std::string() : GetText(FData); }

std::int64_t TIB_Column::AsInt64() const { return IsNull() ? 0 : GetInt(FData); }

double TIB_Column::AsDouble() const { return IsNull() ? 0.0 : GetFloat(FData); }

std::int64_t TIB_Column::GetInt(const unsigned char* Data) const
{
    // Integer text is used directly, otherwise a double truncated toward zero: "3.9" gives 3 and
    // "-3.9" gives -3. Empty text gives 0.
    std::string t = Trim(GetText(Data));
    if (t.empty())
        return 0;
    std::int64_t v;
    if (ParseInt64(t, v))
        return v;
    double d;
    if (ParseDouble(t, d) && std::isfinite(d))
        return static_cast<std::int64_t>(std::trunc(d));
    throw EIB_ColumnError("'" + t + "' is not a valid integer value");
}

double TIB_Column::GetFloat(const unsigned char* Data) const
{
    std::string t = Trim(GetText(Data));
    if (t.empty())
        return 0.0;
    double d;
    if (ParseDouble(t, d))
        return d;
    throw EIB_ColumnError("'" + t + "' is not a valid floating point value");
}

void TIB_Column::PutFloat(double V)
{
    char buf[64];
    // Fifteen significant digits, then the class's own text parsing stores the value.
    std::snprintf(buf, sizeof buf, "%.15g", V);
    PutText(buf);
}

void TIB_Column::SetAsString(const std::string& Value)
{
    // Same pattern in every setter: open the scope, store, commit. A throw from PutText leaves the
    // scope uncommitted, so its destructor restores the old value.
    ChangeScope scope(*this);
    PutText(Value);
    scope.Commit();
}

void TIB_Column::SetAsInteger(std::int64_t Value)
{
    ChangeScope scope(*this);
    PutInt(Value);
    scope.Commit();
}

void TIB_Column::SetAsDouble(double Value)
{
    ChangeScope scope(*this);
    PutFloat(Value);
    scope.Commit();
}

void TIB_Column::SetIsNull(bool Value)
{
    ChangeScope scope(*this);
    if (Value) {
        AddNullBit();
        SetIndicator(-1);
        // Blob columns also drop their node, so no earlier contents stay attached to the null
        // value.
        Blank();
        if (IsBlob())
            FNode.reset();
    } else {
        // Clearing null only resets the indicator; the data keep whatever bytes they held.
        SetIndicator(0);
    }
    scope.Commit();
}

void TIB_Column::Assign(const TIB_Column& Source)
{
    ChangeScope scope(*this);
    PutAssign(Source);
    scope.Commit();
}

void TIB_Column::PutAssign(const TIB_Column& Source)
{
    if (Source.IsNull()) {
        AddNullBit();
        SetIndicator(-1);
        Blank();
        return;
    }
    // With the same type, length and scale the bytes are copied as they are. Blobs are excluded
    // because their data is only an identifier. Anything else goes through the source's text and
    // this column's parsing.
    if (Source.DataType() == DataType() && Source.FDef.SQLLen == FDef.SQLLen &&
        Source.FDef.SQLScale == FDef.SQLScale && !Source.IsBlob()) {
        std::memcpy(FData, Source.FData, static_cast<size_t>(DataSize()));
        SetIndicator(0);
        return;
    }
    PutText(Source.AsString());
}

std::string TIB_Column::OldAsString() const
{
    // FOffset locates the indicator in the old buffer, and the data sit at the same distance from
    // it as in the current buffer.
    const unsigned char* ind = FRow.OldBuffer() + FOffset;
    if (Load<std::int16_t>(ind) < 0)
        return {};
    return GetText(ind + (FData - FInd));
}

bool TIB_Column::OldIsNull() const { return Load<std::int16_t>(FRow.OldBuffer() + FOffset) < 0; }

bool TIB_Column::IsModified() const
{
    const unsigned char* oldInd = FRow.OldBuffer() + FOffset;
    const unsigned char* oldData = oldInd + (FData - FInd);
    bool curNull = IsNull(), oldNull = Load<std::int16_t>(oldInd) < 0;
    // Exactly one side null means modified; both null means unchanged.
    if (curNull || oldNull)
        return curNull != oldNull;
    if (IsBlob()) {
        // Equal 8-byte identifiers mean the same blob. A node with unstored changes is compared by
        // contents with the old text, and any other difference of identifier counts as modified.
        if (std::memcmp(FData, oldData, 8) == 0)
            return false;
        if (FNode && FNode->Changed)
            return FNode->Data != OldAsString();
        return true;
    }
    if (DataType() == SQLTYPE_VARYING) {
        // Only the length and the characters count: the bytes after them
        // are whatever the buffer held before.
        const auto curLen = std::min<std::uint16_t>(Load<std::uint16_t>(FData), static_cast<std::uint16_t>(FDef.SQLLen));
        const auto oldLen = std::min<std::uint16_t>(Load<std::uint16_t>(oldData), static_cast<std::uint16_t>(FDef.SQLLen));
        return curLen != oldLen || std::memcmp(FData + 2, oldData + 2, curLen) != 0;
    }
    return std::memcmp(FData, oldData, static_cast<size_t>(DataSize())) != 0;
}

// --- text ----------------------------------------------------------------------

std::string TIB_ColumnText::GetText(const unsigned char* Data) const
{
    const char* p = reinterpret_cast<const char*>(Data);
    // A full CHAR value has no terminator, so the length stops at SQLLen or at the first zero
    // byte.
    size_t n = strnlen(p, static_cast<size_t>(FDef.SQLLen));
    return ApplyTrim(ApplyCase(std::string(p, n)));
}

bool TIB_Column::PrepareText(const std::string& Text, std::string& Out)
{
    Out = ApplyTrim(ApplyCase(Text));
    // Blanks before the emptiness check, so a value turned null still holds fill bytes.
    Blank();
    if (Out.empty() && FBlankIsNull) {
        AddNullBit();
        SetIndicator(-1);
        return false;
    }
    SetIndicator(0);
    return true;
}

void TIB_ColumnText::PutText(const std::string& Text)
{
    std::string t;
    if (!PrepareText(Text, t))
        return;
    // Blank has already padded with the fill byte; text longer than SQLLen is cut off without
    // error.
    std::memcpy(FData, t.data(), std::min(t.size(), static_cast<size_t>(FDef.SQLLen)));
}

std::string TIB_ColumnVarText::GetText(const unsigned char* Data) const
{
    // The stored length is capped at SQLLen before the characters are read.
    size_t n = std::min<size_t>(Load<std::uint16_t>(Data), static_cast<size_t>(FDef.SQLLen));
    return ApplyTrim(ApplyCase(std::string(reinterpret_cast<const char*>(Data + 2), n)));
}

void TIB_ColumnVarText::PutText(const std::string& Text)
{
    std::string t;
    if (!PrepareText(Text, t))
        return;
    // The length prefix holds the truncated count, never more than SQLLen.
    size_t n = std::min(t.size(), static_cast<size_t>(FDef.SQLLen));
    Store<std::uint16_t>(FData, static_cast<std::uint16_t>(n));
    std::memcpy(FData + 2, t.data(), n);
}

std::string TIB_ColumnDB_KEY::GetText(const unsigned char* Data) const
{
    std::string r;
    for (int i = 0; i < FDef.SQLLen; ++i) {
        // Each byte becomes two uppercase hex digits, high nibble first: byte 0x3A gives "3A".
        r += HexDigit(Data[i] >> 4);
        r += HexDigit(Data[i]);
    }
    return r;
}

void TIB_ColumnDB_KEY::PutText(const std::string& Text)
{
    std::string t = Trim(Text);
    // Zeroed first, so a key shorter than SQLLen leaves trailing zero bytes.
    std::memset(FData, 0, static_cast<size_t>(DataSize()));
    if (t.empty()) {
        AddNullBit();
        SetIndicator(-1);
        return;
    }
    if (t.size() % 2 != 0 || t.size() / 2 > static_cast<size_t>(FDef.SQLLen))
        throw EIB_ColumnError("Invalid DB_KEY value");
    for (size_t i = 0; i < t.size(); i += 2) {
        int hi = HexValue(t[i]), lo = HexValue(t[i + 1]);
        if (hi < 0 || lo < 0)
            throw EIB_ColumnError("Invalid DB_KEY value");
        // "3A" gives 3*16+10 = 58.
        FData[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
    }
    SetIndicator(0);
}

// --- integers --------------------------------------------------------------------

std::int64_t TIB_ColumnIntegral::GetInt(const unsigned char* Data) const { return LoadInteger(DataType(), Data); }

std::string TIB_ColumnIntegral::GetText(const unsigned char* Data) const { return std::to_string(GetInt(Data)); }

void TIB_ColumnIntegral::PutInt(std::int64_t V)
{
    StoreInteger(DataType(), FData, V);
    SetIndicator(0);
}

void TIB_ColumnIntegral::PutText(const std::string& Text)
{
    std::string t = Trim(Text);
    if (HandleEmptyNumber(t))
        return;
    std::int64_t v;
    if (!ParseInt64(t, v)) {
        // errno from ParseInt64 tells an overflow apart from text that is not a number.
        if (errno == ERANGE)
            throw EIB_ColumnError("Value out of range");
        throw EIB_ColumnError("'" + t + "' is not a valid integer value");
    }
    PutInt(v);
}

void TIB_ColumnIntegral::PutFloat(double V)
{
    // 9.2e18 is just below the largest int64, so llround cannot overflow. It rounds halves away
    // from zero: 2.5 gives 3.
    if (!std::isfinite(V) || std::fabs(V) > 9.2e18)
        throw EIB_ColumnError("Value out of range");
    PutInt(std::llround(V));
}

// --- numeric ------------------------------------------------------------------------

std::int64_t TIB_ColumnNumeric::Raw(const unsigned char* Data) const { return LoadInteger(DataType(), Data); }

void TIB_ColumnNumeric::PutRaw(std::int64_t V)
{
    StoreInteger(DataType(), FData, V);
    SetIndicator(0);
}

std::string TIB_ColumnNumeric::GetText(const unsigned char* Data) const
{
    // Decimal places from the scale: scale -2 gives 2.
    const int digits = -FDef.SQLScale;
    if (DataType() == SQLTYPE_DOUBLE || DataType() == SQLTYPE_FLOAT) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", digits > 0 ? digits : 0, GetFloat(Data));
        return buf;
    }
    std::int64_t raw = Raw(Data);
    if (digits <= 0) {
        std::string s = std::to_string(raw);
        // Zero or positive scale appends zeros to a non-zero value: raw 12 at scale 1 reads as
        // "120".
        return raw == 0 ? s : s + std::string(static_cast<size_t>(-digits), '0');
    }
    bool negative = raw < 0;
    // Work with the magnitude as unsigned to cover the minimum value.
    unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    std::string s = std::to_string(mag);
    // Raw -5 at scale -2: "5" is padded to "005", becomes "0.05" and is returned as "-0.05".
    if (s.size() <= static_cast<size_t>(digits))
        s.insert(0, static_cast<size_t>(digits) - s.size() + 1, '0');
    s.insert(s.size() - static_cast<size_t>(digits), ".");
    return negative ? "-" + s : s;
}

double TIB_ColumnNumeric::GetFloat(const unsigned char* Data) const
{
    if (DataType() == SQLTYPE_DOUBLE)
        return Load<double>(Data);
    if (DataType() == SQLTYPE_FLOAT)
        return Load<float>(Data);
    // Raw 1234 at scale -2 gives 1234/100 = 12.34.
    return static_cast<double>(Raw(Data)) / static_cast<double>(Pow10(-FDef.SQLScale));
}

std::int64_t TIB_ColumnNumeric::GetInt(const unsigned char* Data) const
{
    if (DataType() == SQLTYPE_DOUBLE || DataType() == SQLTYPE_FLOAT)
        return std::llround(GetFloat(Data));
    std::int64_t raw = Raw(Data);
    std::int64_t p = Pow10(-FDef.SQLScale);
    std::int64_t q = raw / p, r = raw % p;
    // Rounds halves away from zero: 250 at scale -2 gives 3, -250 gives -3, 249 gives 2.
    if (2 * (r < 0 ? -r : r) >= p)
        q += raw < 0 ? -1 : 1;
    return q;
}

void TIB_ColumnNumeric::PutFloat(double V)
{
    if (!std::isfinite(V))
        throw EIB_ColumnError("Value out of range");
    if (DataType() == SQLTYPE_DOUBLE) {
        Store(FData, V);
        SetIndicator(0);
        return;
    }
    if (DataType() == SQLTYPE_FLOAT) {
        Store(FData, static_cast<float>(V));
        SetIndicator(0);
        return;
    }
    // 12.345 at scale -2 scales to 1234.5, which llround stores as 1235.
    double scaled = V * static_cast<double>(Pow10(-FDef.SQLScale));
    if (std::fabs(scaled) > 9.2e18)
        throw EIB_ColumnError("Value out of range");
    PutRaw(std::llround(scaled));
}

void TIB_ColumnNumeric::PutText(const std::string& Text)
{
    std::string t = Trim(Text);
    if (HandleEmptyNumber(t))
        return;
    if (DataType() == SQLTYPE_DOUBLE || DataType() == SQLTYPE_FLOAT) {
        double d;
        if (!ParseDouble(t, d))
            throw EIB_ColumnError("'" + t + "' is not a valid floating point value");
        PutFloat(d);
        return;
    }
    // Exact decimal: [sign] digits [(.|,) digits]
    const int digits = -FDef.SQLScale;
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    std::string intPart, fracPart;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        intPart += t[i++];
    if (i < t.size() && (t[i] == '.' || t[i] == ','))
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            fracPart += t[i];
    // Anything outside the plain pattern, such as an exponent, a lone sign or a stray character,
    // goes through ParseDouble and PutFloat.
    if (i != t.size() || (intPart.empty() && fracPart.empty())) {
        double d;
        if (!ParseDouble(t, d))
            throw EIB_ColumnError("'" + t + "' is not a valid floating point value");
        PutFloat(d);
        return;
    }
    bool roundUp = false;
    // Extra fraction digits are cut, and a first dropped digit of 5 or more rounds the magnitude
    // up: "12.345" at scale -2 keeps "34" and rounds up.
    if (fracPart.size() > static_cast<size_t>(std::max(digits, 0))) {
        roundUp = fracPart[static_cast<size_t>(std::max(digits, 0))] >= '5';
        fracPart.resize(static_cast<size_t>(std::max(digits, 0)));
    }
    // Pads the fraction to exactly the scale's digits: "1.5" at scale -2 becomes "150".
    fracPart.append(static_cast<size_t>(std::max(digits, 0)) - fracPart.size(), '0');
    std::string all = intPart + fracPart;
    // Leading zeros go; an all-zero string becomes empty and stores 0.
    all.erase(0, std::min(all.find_first_not_of('0'), all.size()));
    // Eighteen decimal digits always fit an int64, so stoll cannot overflow.
    if (all.size() > 18)
        throw EIB_ColumnError("Value out of range");
    std::int64_t raw = all.empty() ? 0 : std::stoll(all);
    if (roundUp)
        ++raw;
    // The sign is applied after rounding, so "-12.345" stores -1235.
    PutRaw(negative ? -raw : raw);
}

// --- floating point ----------------------------------------------------------------

double TIB_ColumnFloatBase::GetFloat(const unsigned char* Data) const
{
    return DataType() == SQLTYPE_FLOAT ? static_cast<double>(Load<float>(Data)) : Load<double>(Data);
}

std::string TIB_ColumnFloatBase::GetText(const unsigned char* Data) const
{
    char buf[64];
    // Seven significant digits for FLOAT and fifteen for DOUBLE.
    if (DataType() == SQLTYPE_FLOAT)
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(Load<float>(Data)));
    else
        std::snprintf(buf, sizeof buf, "%.15g", Load<double>(Data));
    return buf;
}

void TIB_ColumnFloatBase::PutFloat(double V)
{
    if (DataType() == SQLTYPE_FLOAT)
        Store(FData, static_cast<float>(V));
    else
        Store(FData, V);
    SetIndicator(0);
}

void TIB_ColumnFloatBase::PutText(const std::string& Text)
{
    std::string t = Trim(Text);
    if (HandleEmptyNumber(t))
        return;
    double d;
    if (!ParseDouble(t, d))
        throw EIB_ColumnError("'" + t + "' is not a valid floating point value");
    PutFloat(d);
}

// --- date and time -------------------------------------------------------------------

std::string TIB_ColumnDateTime::GetText(const unsigned char* Data) const
{
    switch (DataType()) {
    // DATE holds a 4-byte day count and TIME 4 bytes of ten-thousandths; TIMESTAMP has the day
    // count, then the time at offset 4.
    case SQLTYPE_DATE: return FormatDate(Load<std::int32_t>(Data));
    case SQLTYPE_TIME: return FormatTime(Load<std::uint32_t>(Data));
    default: return FormatDate(Load<std::int32_t>(Data)) + " " + FormatTime(Load<std::uint32_t>(Data + 4));
    }
}

void TIB_ColumnDateTime::PutText(const std::string& Text)
{
    std::string t = Trim(Text);
    if (HandleEmptyNumber(t))
        return;
    bool ok = false;
    std::int32_t days = 0;
    std::uint32_t time = 0;
    switch (DataType()) {
    case SQLTYPE_DATE:
        ok = ParseDate(t, days);
        if (ok)
            Store(FData, days);
        break;
    case SQLTYPE_TIME:
        ok = ParseTime(t, time);
        if (ok)
            Store(FData, time);
        break;
    default: {
        // Text before the first blank is the date, and the trimmed rest is the time. Without a
        // blank the time stays 0.
        size_t sp = t.find(' ');
        ok = ParseDate(sp == std::string::npos ? t : t.substr(0, sp), days) &&
             (sp == std::string::npos || ParseTime(Trim(t.substr(sp + 1)), time));
        if (ok) {
            Store(FData, days);
            Store(FData + 4, time);
        }
        break;
    }
    }
    if (!ok)
        throw EIB_ColumnError("'" + t + "' is not a valid date and time");
    SetIndicator(0);
}

// --- boolean, null, array ---------------------------------------------------------------

std::int64_t TIB_ColumnBoolean::GetInt(const unsigned char* Data) const
{
    // Any non-zero byte reads as true.
    for (int i = 0; i < DataSize(); ++i)
        if (Data[i])
            return 1;
    return 0;
}

std::string TIB_ColumnBoolean::GetText(const unsigned char* Data) const { return GetInt(Data) ? "TRUE" : "FALSE"; }

void TIB_ColumnBoolean::PutText(const std::string& Text)
{
    // Matching is done on the upper-cased text, so "yes" is accepted; the error message keeps the
    // caller's case.
    std::string t = UpperCase(Trim(Text));
    if (HandleEmptyNumber(t))
        return;
    bool v;
    if (t == "TRUE" || t == "T" || t == "Y" || t == "YES" || t == "1")
        v = true;
    else if (t == "FALSE" || t == "F" || t == "N" || t == "NO" || t == "0")
        v = false;
    else
        throw EIB_ColumnError("'" + Trim(Text) + "' is not a valid boolean value");
    // All bytes are zeroed and only the first holds 1 or 0; the size check guards a zero-length
    // value.
    std::memset(FData, 0, static_cast<size_t>(DataSize()));
    if (DataSize() > 0)
        FData[0] = v ? 1 : 0;
    SetIndicator(0);
}

void TIB_ColumnNull::PutText(const std::string& Text)
{
    // Not trimmed: " " makes the parameter non-null.
    if (Text.empty()) {
        AddNullBit();
        SetIndicator(-1);
    } else {
        SetIndicator(0);
    }
}

void TIB_ColumnArray::PutText(const std::string& Text)
{
    // Only empty text is accepted, and it makes the column null.
    if (!Text.empty())
        throw EIB_ColumnError("Array columns cannot be assigned as text");
    AddNullBit();
    SetIndicator(-1);
    Blank();
}

} // namespace varnel::db
