/*
 * Holds the values of a statement's parameters or output columns in one buffer the client API
 * reads and writes directly. Build makes one column object per descriptor through MakeColumn and
 * lays the values out in a current block followed by an equal old block. It then points the XSQLDA
 * variables at the current block through UpdateVar. Name lookups run GetByName, then LookupPlain
 * or LookupDotted, then FindBy or FindByRel, using a last-hit index and a per-name cache that
 * Reset and ShareColumn clear. WriteChangedBlobs stores changed blob nodes before an execute, and
 * ConfirmBlobWrites or ResetBlobWrites settle them afterwards.
 */
#include "db/IB_Row.h"

#include "db/IB_Api.h"
#include "db/IB_Connection.h"
#include "db/IB_Markers.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"

#include <algorithm>
#include <cstring>

namespace varnel::db {

namespace {

// Every indicator and data area starts at a multiple of this many bytes from the start of the
// buffer.
constexpr size_t kAlign = 8;

// Rounds up to the alignment: Align(0) is 0, Align(5) is 8, Align(8) is 8.
size_t Align(size_t N) { return (N + kAlign - 1) / kAlign * kAlign; }

void CopyName(ISC_SHORT& Length, ISC_SCHAR* Dest, const std::string& Name)
{
    // At most 31 bytes are copied, leaving room for the terminating zero in the 32-byte XSQLVAR
    // name fields.
    size_t n = std::min<size_t>(Name.size(), 31);
    std::memcpy(Dest, Name.data(), n);
    Dest[n] = 0;
    Length = static_cast<ISC_SHORT>(n);
}

bool StartsWith(const std::string& S, const char* Prefix)
{
    // rfind from position 0 can only match at the start, so this tests for a prefix.
    return S.rfind(Prefix, 0) == 0;
}

struct BlobHandle {
    isc_blob_handle h = 0;
    // Cancels a blob that is still open when the handle leaves scope, which happens on the error
    // returns of WriteChangedBlobs; a successful close sets h to 0 first.
    ~BlobHandle()
    {
        if (h && detail::Api().dll_cancel_blob) {
            ISC_STATUS_ARRAY st = {};
            detail::Api().dll_cancel_blob(st, &h);
        }
    }
};

} // namespace

TIB_Row::TIB_Row(TIB_RowKind Kind, TIB_Statement* Statement) : FKind(Kind), FStatement(Statement) {}

TIB_Row::~TIB_Row() = default;

void TIB_Row::Reset()
{
    // Bumping the generation marks every pointer taken into the old columns and buffers as stale.
    ++FGeneration;
    FColumns.clear();
    FBySqlNo.clear();
    FRelations.clear();
    FServerCount = 0;
    FBuffer.reset();
    FBlockSize = 0;
    FBlobCache.clear();
    FLastHit = -1;
    FFound.clear();
    if (FArea.Data()) {
        auto* da = static_cast<XSQLDA*>(FArea.Data());
        // The area is kept for reuse, but with sqld at 0 the client API sees no variables.
        da->sqld = 0;
    }
}

std::unique_ptr<TIB_Column> TIB_Row::MakeColumn(int Index, const TIB_ColumnDef& Def)
{
    // The low bit of the type code is the nullable flag, so it is masked off before choosing a
    // class.
    const int type = Def.SQLType & ~1;
    const bool scaled = Def.SQLScale != 0;
    switch (type) {
    case SQLTYPE_VARYING: return std::make_unique<TIB_ColumnVarText>(*this, Index, Def);
    case SQLTYPE_TEXT: {
        bool nameIsKey = SameText(Def.SQLName, "DB_KEY") || SameText(Def.SQLName, "RDB$DB_KEY");
        bool aliasIsKey = SameText(Def.AliasName, "DB_KEY") || SameText(Def.AliasName, "RDB$DB_KEY");
        // RDB$DB_KEY or DB_KEY as the server name always gives a key column; as an alias, only
        // with a positive length that is a multiple of 8, so an alias DB_KEY on CHAR(16) is a key
        // but on CHAR(10) is text.
        if (nameIsKey || (aliasIsKey && Def.SQLLen > 0 && Def.SQLLen % 8 == 0))
            return std::make_unique<TIB_ColumnDB_KEY>(*this, Index, Def);
        return std::make_unique<TIB_ColumnText>(*this, Index, Def);
    }
    case SQLTYPE_DOUBLE:
        // A nonzero scale marks a NUMERIC or DECIMAL stored in the integer or double, so it gets
        // the numeric class.
        if (scaled)
            return std::make_unique<TIB_ColumnNumeric>(*this, Index, Def);
        return std::make_unique<TIB_ColumnDouble>(*this, Index, Def);
    case SQLTYPE_FLOAT: return std::make_unique<TIB_ColumnFloat>(*this, Index, Def);
    case SQLTYPE_LONG:
        if (scaled)
            return std::make_unique<TIB_ColumnNumeric>(*this, Index, Def);
        return std::make_unique<TIB_ColumnInteger>(*this, Index, Def);
    case SQLTYPE_SHORT:
        if (scaled)
            return std::make_unique<TIB_ColumnNumeric>(*this, Index, Def);
        return std::make_unique<TIB_ColumnSmallInt>(*this, Index, Def);
    case SQLTYPE_TIMESTAMP: return std::make_unique<TIB_ColumnTimeStamp>(*this, Index, Def);
    case SQLTYPE_BLOB:
        // Sub-type 1 is text and 2 is BLR; every other sub-type is handled as binary.
        if (Def.SQLSubType == 1)
            return std::make_unique<TIB_ColumnMemo>(*this, Index, Def);
        if (Def.SQLSubType == 2)
            return std::make_unique<TIB_ColumnBLR>(*this, Index, Def);
        return std::make_unique<TIB_ColumnBinary>(*this, Index, Def);
    case SQLTYPE_ARRAY: return std::make_unique<TIB_ColumnArray>(*this, Index, Def);
    case SQLTYPE_QUAD:
        if (scaled)
            return std::make_unique<TIB_ColumnNumeric>(*this, Index, Def);
        return std::make_unique<TIB_ColumnQuad>(*this, Index, Def);
    case SQLTYPE_TIME: return std::make_unique<TIB_ColumnTime>(*this, Index, Def);
    case SQLTYPE_DATE: return std::make_unique<TIB_ColumnDate>(*this, Index, Def);
    case SQLTYPE_INT64:
        if (scaled)
            return std::make_unique<TIB_ColumnNumeric>(*this, Index, Def);
        return std::make_unique<TIB_ColumnInt64>(*this, Index, Def);
    case SQLTYPE_IB_BOOLEAN:
    case SQLTYPE_BOOLEAN: return std::make_unique<TIB_ColumnBoolean>(*this, Index, Def);
    case SQLTYPE_NULL: return std::make_unique<TIB_ColumnNull>(*this, Index, Def);
    default: throw EIB_StatementError("Unsupported Column type: " + std::to_string(type));
    }
}

void TIB_Row::Build(const std::vector<TIB_ColumnDef>& Server, const std::vector<TIB_ColumnDef>& Calculated,
                    const TIB_RowOptions& Options)
{
    Reset();
    FOptions = Options;
    const int n = static_cast<int>(Server.size());
    const int m = static_cast<int>(Calculated.size());
    // Columns are built into a local vector first, so an unsupported type throws while the row is
    // still empty after Reset.
    std::vector<std::unique_ptr<TIB_Column>> made;
    made.reserve(static_cast<size_t>(n + m));
    for (int i = 0; i < n; ++i)
        made.push_back(MakeColumn(i, Server[static_cast<size_t>(i)]));
    for (int j = 0; j < m; ++j)
        made.push_back(MakeColumn(-(j + 1), Calculated[static_cast<size_t>(j)]));

    // Layout: each column an aligned indicator followed by aligned data.
    size_t offset = 0;
    for (auto& c : made) {
        c->FOffset = offset;
        // Each column takes 8 bytes for the indicator plus its aligned data: a DataSize of 10
        // takes 8 + 16 = 24 bytes; a negative size counts as 0.
        offset += kAlign + Align(static_cast<size_t>(std::max(c->DataSize(), 0)));
    }
    FBlockSize = offset;
    // Two blocks of FBlockSize bytes, the current values and then the old values, plus one spare
    // byte.
    FBuffer = std::make_unique<unsigned char[]>(FBlockSize * 2 + 1);
    for (auto& c : made) {
        c->FInd = FBuffer.get() + c->FOffset;
        c->FData = c->FInd + kAlign;
        int t = c->DataType();
        // Only output text columns are right-trimmed, unless the options say NoTrimming; DB_KEY
        // columns keep their bytes.
        if (FKind == TIB_RowKind::rkOutput && !Options.NoTrimming && (t == SQLTYPE_TEXT || t == SQLTYPE_VARYING) &&
            !dynamic_cast<TIB_ColumnDB_KEY*>(c.get()))
            c->FTrimming = TIB_ColumnTrimming::ctRight;
    }

    // At least one slot, so the area exists even for a row without columns.
    FArea.Ensure(std::max(n + m, 1));
    auto* da = static_cast<XSQLDA*>(FArea.Data());
    // sqln covers the calculated columns too, but sqld counts only the server variables, which are
    // all the API describes.
    da->sqln = static_cast<ISC_SHORT>(FArea.Capacity());
    da->sqld = static_cast<ISC_SHORT>(n);
    FServerCount = n;
    FBySqlNo.resize(static_cast<size_t>(n));
    for (auto& c : made) {
        if (c->FIndex >= 0)
            FBySqlNo[static_cast<size_t>(c->FIndex)] = c.get();
        UpdateVar(*c);
    }

    // Master-link and search parameters go to the end of an input row.
    if (FKind == TIB_RowKind::rkInput) {
        // stable_partition keeps the order within each group, and FBySqlNo already holds the
        // column pointers, so descriptor positions are unaffected by the reordering.
        std::stable_partition(made.begin(), made.end(), [](const std::unique_ptr<TIB_Column>& C) {
            const std::string& name = C->Def().AliasName;
            return !(StartsWith(name, "MLNK_") || StartsWith(name, "QBE_"));
        });
    }
    FColumns = std::move(made);
    // Only the later of two equal names is flagged, so the first column with a name stays eligible
    // for the fast path in FindBy.
    for (size_t i = 0; i < FColumns.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (Matches(FColumns[j]->FieldName(), FColumns[i]->FieldName()))
                FColumns[i]->FDupFieldName = true;
            if (Matches(FColumns[j]->SQLName(), FColumns[i]->SQLName()))
                FColumns[i]->FDupSqlName = true;
        }
    }
    for (auto& c : FColumns)
        if (!c->RelName().empty() &&
            std::find(FRelations.begin(), FRelations.end(), c->RelName()) == FRelations.end())
            FRelations.push_back(c->RelName());
    // Relation names are unique after the find above and sorted here.
    std::sort(FRelations.begin(), FRelations.end());
    ClearValues();
}

void TIB_Row::UpdateVar(TIB_Column& C)
{
    auto* da = static_cast<XSQLDA*>(FArea.Data());
    if (!da)
        return;
    // Calculated index -1 maps to slot FServerCount and -2 to FServerCount + 1.
    int slot = C.FIndex >= 0 ? C.FIndex : FServerCount + (-C.FIndex - 1);
    if (slot >= da->sqln)
        return;
    XSQLVAR& v = da->sqlvar[slot];
    // An input row always sets the nullable bit so that the indicator is passed with each value.
    v.sqltype = static_cast<ISC_SHORT>(C.FDef.SQLType | (FKind == TIB_RowKind::rkInput ? 1 : 0));
    v.sqlscale = static_cast<ISC_SHORT>(C.FDef.SQLScale);
    v.sqlsubtype = static_cast<ISC_SHORT>(C.FDef.SQLSubType);
    v.sqllen = static_cast<ISC_SHORT>(C.FDef.SQLLen);
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(C.FData);
    v.sqlind = reinterpret_cast<ISC_SHORT*>(C.FInd);
    CopyName(v.sqlname_length, v.sqlname, C.FDef.SQLName);
    CopyName(v.relname_length, v.relname, C.FDef.RelName);
    CopyName(v.ownname_length, v.ownname, C.FDef.OwnName);
    CopyName(v.aliasname_length, v.aliasname, C.FDef.AliasName);
}

// --- lookup ----------------------------------------------------------------------

bool TIB_Row::Matches(const std::string& A, const std::string& B) const
{
    // Dialect 3 compares names exactly; lower dialects ignore case.
    return FOptions.Dialect >= 3 ? A == B : SameText(A, B);
}

bool TIB_Row::FindBy(const std::string& Key, bool BySqlName, TIB_Column*& Out) const
{
    auto test = [&](size_t I) {
        const TIB_Column& c = *FColumns[I];
        return Matches(BySqlName ? c.SQLName() : c.FieldName(), Key);
    };
    // The column after the last hit is tried first (lookups in column
    // order), but only a column whose name no earlier column has: the
    // same name always finds the same column.
    size_t next = static_cast<size_t>(FLastHit + 1);
    // Example: after a hit on column 2, a lookup first tries column 3, which suits callers reading
    // columns in order.
    if (next < FColumns.size() && !(BySqlName ? FColumns[next]->FDupSqlName : FColumns[next]->FDupFieldName) &&
        test(next)) {
        Out = FColumns[next].get();
        FLastHit = static_cast<int>(next);
        return true;
    }
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (test(i)) {
            Out = FColumns[i].get();
            FLastHit = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool TIB_Row::FindByRel(const std::string& Rel, const std::string& Field, bool BySqlName, TIB_Column*& Out) const
{
    auto test = [&](size_t I) {
        const TIB_Column& c = *FColumns[I];
        return Matches(c.RelName(), Rel) && Matches(BySqlName ? c.SQLName() : c.FieldName(), Field);
    };
    size_t next = static_cast<size_t>(FLastHit + 1);
    if (next < FColumns.size() && !(BySqlName ? FColumns[next]->FDupSqlName : FColumns[next]->FDupFieldName) &&
        test(next)) {
        Out = FColumns[next].get();
        FLastHit = static_cast<int>(next);
        return true;
    }
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (test(i)) {
            Out = FColumns[i].get();
            FLastHit = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool TIB_Row::LookupPlain(std::string_view Name, bool AllowRetry, TIB_Column*& Out) const
{
    const std::string n = Trim(Name);
    const bool quoted = IsQuoted(n);
    // A quoted name is unquoted and formatted for the dialect; an unquoted name is upper-cased.
    const std::string key = quoted ? FormatIdentifier(FOptions.Dialect, Unquote(n)) : UpperCase(n);
    if (FindBy(key, false, Out) || FindBy(key, true, Out))
        return true;
    // The retries run only once: the recursive call passes AllowRetry false.
    if (quoted || !AllowRetry)
        return false;
    // A reserved word stored quoted ("DATE"), then the name as given in
    // quotes (a lower-case column named without its quotes).
    const std::string formatted = FormatIdentifier(FOptions.Dialect, UpperCase(n));
    if (formatted != key && (FindBy(formatted, false, Out) || FindBy(formatted, true, Out)))
        return true;
    return LookupPlain(QuoteIdentifier(n), false, Out);
}

bool TIB_Row::LookupDotted(std::string_view Name, size_t Dot, bool AllowRetry, TIB_Column*& Out) const
{
    const std::string rel = Trim(Name.substr(0, Dot));
    const std::string field = Trim(Name.substr(Dot + 1));
    auto norm = [&](const std::string& Part) {
        return IsQuoted(Part) ? FormatIdentifier(FOptions.Dialect, Unquote(Part)) : UpperCase(Part);
    };
    const std::string r = norm(rel), f = norm(field);
    if (FindByRel(r, f, false, Out) || FindByRel(r, f, true, Out))
        return true;
    // A retry is worth trying only while at least one part is unquoted; the unquoted parts are
    // quoted and the new dot lies right after the relation part.
    if (!AllowRetry || (IsQuoted(rel) && IsQuoted(field)))
        return false;
    const std::string qrel = IsQuoted(rel) ? rel : QuoteIdentifier(rel);
    const std::string q = qrel + "." + (IsQuoted(field) ? field : QuoteIdentifier(field));
    return LookupDotted(q, qrel.size(), false, Out);
}

bool TIB_Row::GetByName(std::string_view Name, TIB_Column*& Column) const
{
    Column = nullptr;
    if (FColumns.empty())
        return false;
    // The cache is keyed by the name exactly as given, so " A" and "A" are separate entries; the
    // transparent hash lets a string_view be looked up without building a string.
    if (auto hit = FFound.find(Name); hit != FFound.end()) {
        Column = hit->second;
        return true;
    }
    const std::string n = Trim(Name);
    if (n.empty())
        return false;
    // A dot inside double quotes does not split the name, so a quoted identifier holding a dot is
    // looked up whole.
    int dot = getLitSafePos('.', n, 1);
    // getLitSafePos is 1-based, so dot - 1 is the index of the dot in n.
    const bool ok = dot > 0 ? LookupDotted(n, static_cast<size_t>(dot - 1), true, Column)
                            : LookupPlain(n, true, Column);
    // Bounded: names come from code and settings, but a caller looking up
    // many different names must not grow the row without end.
    if (ok && FFound.size() < 256)
        FFound.emplace(std::string(Name), Column);
    // Failed lookups are not cached and are repeated on every call.
    return ok;
}

TIB_Column* TIB_Row::FindByName(std::string_view Name) const
{
    TIB_Column* c = nullptr;
    return GetByName(Name, c) ? c : nullptr;
}

TIB_Column& TIB_Row::ByName(std::string_view Name) const
{
    TIB_Column* c = nullptr;
    if (!GetByName(Name, c))
        throw EIB_StatementError("FieldName: " + std::string(Name) + " not found");
    return *c;
}

TIB_Column& TIB_Row::BySQLNo(int N) const
{
    // Only server variables are reachable here; calculated columns have no descriptor position.
    if (N < 0 || N >= static_cast<int>(FBySqlNo.size()))
        throw EIB_Error("FieldNo: " + std::to_string(N) + " not found");
    return *FBySqlNo[static_cast<size_t>(N)];
}

// --- values ----------------------------------------------------------------------

void TIB_Row::GetRecord(void* Record) const
{
    // Only the current block is copied; the old block stays with the row.
    if (FBlockSize)
        std::memcpy(Record, FBuffer.get(), FBlockSize);
}

void TIB_Row::SetRecord(const void* Record)
{
    if (FBlockSize)
        std::memcpy(FBuffer.get(), Record, FBlockSize);
}

void TIB_Row::SaveOldValues()
{
    if (FBlockSize)
        std::memcpy(FBuffer.get() + FBlockSize, FBuffer.get(), FBlockSize);
}

void TIB_Row::RestoreOldValues()
{
    // The old block starts FBlockSize bytes after the current one.
    if (FBlockSize)
        std::memcpy(FBuffer.get(), FBuffer.get() + FBlockSize, FBlockSize);
    // Blob nodes marked changed are dropped along with the current values they belonged to.
    for (auto& c : FColumns)
        if (c->FNode && c->FNode->Changed)
            c->FNode.reset();
}

bool TIB_Row::IsModified() const
{
    for (auto& c : FColumns)
        if (c->IsModified())
            return true;
    return false;
}

void TIB_Row::ClearValues()
{
    if (!FBuffer)
        return;
    // Both blocks are zeroed, then each indicator in both is set to -1, which means null.
    std::memset(FBuffer.get(), 0, FBlockSize * 2);
    const std::int16_t null = -1;
    for (auto& c : FColumns) {
        std::memcpy(FBuffer.get() + c->FOffset, &null, 2);
        std::memcpy(FBuffer.get() + FBlockSize + c->FOffset, &null, 2);
        c->FNode.reset();
    }
    FBlobCache.clear();
}

void TIB_Row::BlankValues()
{
    for (auto& c : FColumns) {
        c->Blank();
        // Calculated columns and nullable server columns become null (-1); not-nullable server
        // columns become non-null (0) with blank data.
        c->SetIndicator(c->FServerNullable || c->IsCalculated() ? -1 : 0);
        c->FNode.reset();
    }
}

// --- change notifications ---------------------------------------------------------

void TIB_Row::BeforeChange(TIB_Column& C)
{
    if (FStatement)
        FStatement->SysBeforeColumnChange(*this, C);
}

void TIB_Row::ColumnChanged(TIB_Column& C)
{
    if (FStatement)
        FStatement->SysColumnChanged(*this, C);
}

void TIB_Row::AfterChange(TIB_Column& C)
{
    // A parameter named twice in the SQL gets the value in both places.
    if (FKind != TIB_RowKind::rkInput || FPropagating)
        return;
    FPropagating = true;
    try {
        for (auto& other : FColumns) {
            TIB_Column& o = *other;
            // Self, shared columns, and columns differing in field name or relation are skipped.
            if (&o == &C || o.FShareSource || !Matches(o.FieldName(), C.FieldName()) ||
                !Matches(o.RelName(), C.RelName()))
                continue;
            // With identical type, length and scale the indicator and data are copied raw and the
            // blob node is shared; otherwise the value is converted as null or through its string
            // form.
            if (o.FDef.SQLType == C.FDef.SQLType && o.FDef.SQLLen == C.FDef.SQLLen &&
                o.FDef.SQLScale == C.FDef.SQLScale) {
                std::memcpy(o.FInd, C.FInd, 2);
                std::memcpy(o.FData, C.FData, static_cast<size_t>(C.DataSize()));
                o.FNode = C.FNode;
            } else if (C.IsNull()) {
                o.SetIsNull(true);
            } else {
                o.SetAsString(C.AsString());
            }
        }
    } catch (...) {
        // The guard is cleared before rethrowing so that later changes still propagate.
        FPropagating = false;
        throw;
    }
    FPropagating = false;
}

// --- blobs ----------------------------------------------------------------------------

std::shared_ptr<TIB_BlobNode> TIB_Row::FindBlob(const TIB_BlobId& Id) const
{
    for (auto& n : FBlobCache)
        if (n->Id == Id && !n->Changed)
            return n;
    return nullptr;
}

void TIB_Row::CacheBlob(const std::shared_ptr<TIB_BlobNode>& Node) const
{
    // Removing first keeps each node in the list once, with the most recent at the front.
    FBlobCache.remove(Node);
    FBlobCache.push_front(Node);
}

void TIB_Row::ClearBlobCache()
{
    FBlobCache.clear();
    for (auto& c : FColumns)
        if (!(c->FNode && c->FNode->Changed))
            c->FNode.reset();
}

bool TIB_Row::HasChangedBlobs() const
{
    for (auto& c : FColumns)
        if (c->IsBlob() && c->FNode && c->FNode->Changed && !c->IsNull())
            return true;
    return false;
}

void TIB_Row::WriteChangedBlobs(TIB_Connection& Connection, TIB_Transaction& Transaction)
{
    static const TIB_BlobId zero{};
    const auto& api = detail::Api();
    for (auto& c : FColumns) {
        // Shared columns are skipped because the row owning the source buffer writes those blobs;
        // null columns need no blob.
        if (!c->IsBlob() || c->FShareSource || !c->FNode || !c->FNode->Changed || c->IsNull())
            continue;
        TIB_BlobId current;
        std::memcpy(current.data(), c->FData, 8);
        // A nonzero identifier means the blob was already written, so only zeroed identifiers are
        // stored; ResetBlobWrites zeroes them again for a retry.
        if (current != zero)
            continue;
        Transaction.StartOnDemand();
        // Errors are reported through the statement's session when the row has a statement,
        // otherwise through the connection's.
        TIB_Component* reporter = FStatement ? static_cast<TIB_Component*>(FStatement) : &Connection;
        ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(reporter->Session().StatusVector());
        BlobHandle blob;
        ISC_QUAD quad = {};
        long rc = api.dll_create_blob2(st, Connection.DbHandlePtr(), Transaction.HandlePtr(), &blob.h, &quad, 0,
                                       nullptr);
        auto fail = [&](long Code) {
            if (FStatement)
                FStatement->ReportAPIError(Code);
            else
                Connection.ReportAPIError(Code);
        };
        if (rc != 0) {
            // Creation failed, so there is no open blob for the destructor to cancel.
            blob.h = 0;
            fail(rc);
            return;
        }
        const std::string& data = c->FNode->Data;
        size_t offset = 0;
        while (offset < data.size()) {
            // A segment length is an unsigned short, so 150000 bytes go out as 65535, 65535 and
            // 18930.
            unsigned short piece = static_cast<unsigned short>(std::min<size_t>(data.size() - offset, 65535));
            rc = api.dll_put_segment(st, &blob.h, piece, data.data() + offset);
            if (rc != 0) {
                // Returning with the handle still set lets the destructor cancel the partial blob;
                // columns stored earlier in this loop keep their new identifiers.
                fail(rc);
                return;
            }
            offset += piece;
        }
        rc = api.dll_close_blob(st, &blob.h);
        if (rc != 0) {
            fail(rc);
            return;
        }
        // The blob is closed, so the destructor must not cancel it.
        blob.h = 0;
        // The identifier goes into the column data, which is sent with the statement, and into the
        // node, which ConfirmBlobWrites then caches under it.
        std::memcpy(c->FData, &quad, 8);
        std::memcpy(c->FNode->Id.data(), &quad, 8);
    }
}

void TIB_Row::ConfirmBlobWrites()
{
    static const TIB_BlobId zero{};
    for (auto& c : FColumns) {
        // Only nodes that WriteChangedBlobs gave an identifier are confirmed.
        if (!c->IsBlob() || !c->FNode || !c->FNode->Changed || c->FNode->Id == zero)
            continue;
        c->FNode->Changed = false;
        c->FNode->Loaded = true;
        // Once unchanged, the node is cached under its new identifier, so FindBlob can return it.
        CacheBlob(c->FNode);
    }
}

void TIB_Row::ResetBlobWrites()
{
    for (auto& c : FColumns) {
        if (!c->IsBlob() || !c->FNode || !c->FNode->Changed)
            continue;
        // Zeroing both the node's identifier and the column data makes the next WriteChangedBlobs
        // write the blob again.
        c->FNode->Id = TIB_BlobId{};
        std::memset(c->FData, 0, 8);
    }
}

// --- sharing ----------------------------------------------------------------------------

void TIB_Row::ShareColumn(TIB_Column& Param, const TIB_Column& Source, bool OldValue)
{
    auto it = std::find_if(FColumns.begin(), FColumns.end(), [&](const auto& C) { return C.get() == &Param; });
    // Param must be one of this row's own columns.
    if (it == FColumns.end())
        throw EIB_Error("FieldName: " + Param.FieldName() + " not found");
    TIB_ColumnDef def = Param.FDef;
    // The new column class follows the source's type and is always marked nullable.
    def.SQLType = Source.FDef.SQLType | 1;
    def.SQLScale = Source.FDef.SQLScale;
    def.SQLSubType = Source.FDef.SQLSubType;
    def.SQLLen = Source.FDef.SQLLen;
    std::unique_ptr<TIB_Column> shared = MakeColumn(Param.FIndex, def);
    // The parameter keeps its own offset, but its indicator and data point into the source row's
    // buffer.
    shared->FOffset = Param.FOffset;
    shared->FShareSource = &Source;
    shared->FShareOld = OldValue;
    if (OldValue) {
        // For old values the source row's old block is used at the source column's offset, with
        // the same gap between indicator and data as in the source.
        shared->FInd = const_cast<unsigned char*>(Source.FRow.OldBuffer()) + Source.FOffset;
        shared->FData = shared->FInd + (Source.FData - Source.FInd);
    } else {
        shared->FInd = Source.FInd;
        shared->FData = Source.FData;
    }
    shared->FTrimming = Param.FTrimming;
    shared->FDupFieldName = Param.FDupFieldName;
    shared->FDupSqlName = Param.FDupSqlName;
    if (Param.FIndex >= 0)
        FBySqlNo[static_cast<size_t>(Param.FIndex)] = shared.get();
    // UpdateVar points the descriptor slot at the source's storage, so the API reads the value in
    // place.
    UpdateVar(*shared);
    *it = std::move(shared);
    // The last-hit index and the name cache may refer to the destroyed column, so both are
    // cleared.
    FLastHit = -1;
    FFound.clear();
}

} // namespace varnel::db
