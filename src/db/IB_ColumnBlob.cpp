// The blob columns: a value is the whole blob, read on first use and
// written before the statement that refers to it.
#include "db/IB_Column.h"

#include "db/IB_Api.h"
#include "db/IB_Connection.h"
#include "db/IB_Error.h"
#include "db/IB_Row.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"

#include <cstring>
#include <memory>

namespace varnel::db {

namespace {

// Closes a blob handle on every way out; uses its own status vector so
// the session's error report is not overwritten.
struct BlobHandle {
    isc_blob_handle h = 0;
    ~BlobHandle()
    {
        if (!h)
            return;
        ISC_STATUS_ARRAY st = {};
        if (const auto& api = detail::Api(); api.dll_close_blob)
            api.dll_close_blob(st, &h);
    }
};

} // namespace

std::shared_ptr<TIB_BlobNode> TIB_ColumnBlob::NodeFor(const TIB_BlobId& Id, bool Current) const
{
    if (FNode && FNode->Id == Id)
        return FNode;
    if (auto cached = FRow.FindBlob(Id)) {
        if (Current)
            FNode = cached;
        return cached;
    }
    auto node = std::make_shared<TIB_BlobNode>();
    node->Id = Id;
    static const TIB_BlobId zero{};
    if (Id != zero)
        Load(*node);
    node->Loaded = true;
    FRow.CacheBlob(node);
    if (Current)
        FNode = node;
    return node;
}

std::string TIB_ColumnBlob::GetText(const unsigned char* Data) const
{
    if (FShareSource) {
        if (auto* src = dynamic_cast<const TIB_ColumnBlob*>(FShareSource))
            return src->GetText(Data);
    }
    TIB_BlobId id;
    std::memcpy(id.data(), Data, id.size());
    return NodeFor(id, Data == FData)->Data;
}

void TIB_ColumnBlob::Load(TIB_BlobNode& Node) const
{
    TIB_Statement* st = FRow.Statement();
    if (!st || !st->IB_Connection())
        throw EIB_Error("Unassigned BlobNode");
    TIB_Connection* conn = st->IB_Connection();
    TIB_Transaction* tr = st->EffectiveTransaction();
    if (!tr)
        throw EIB_StatementError("No active transaction to execute with");
    tr->StartOnDemand();
    const auto& api = detail::Api();
    ISC_STATUS* status = reinterpret_cast<ISC_STATUS*>(st->Session().StatusVector());
    BlobHandle blob;
    ISC_QUAD quad;
    std::memcpy(&quad, Node.Id.data(), sizeof quad);
    std::string bpb = BlobParameterBuffer();
    long rc = api.dll_open_blob2(status, conn->DbHandlePtr(), tr->HandlePtr(), &blob.h, &quad,
                                 static_cast<ISC_USHORT>(bpb.size()),
                                 reinterpret_cast<const ISC_UCHAR*>(bpb.empty() ? nullptr : bpb.data()));
    if (rc != 0) {
        blob.h = 0;
        st->ReportAPIError(rc);
        return;
    }
    // No isc_blob_info to size the buffer first: over the network it is a
    // round trip of its own per blob (a third of all of them in an export
    // of a large catalogue). Segments are read into a buffer of the largest
    // segment length, which holds any whole segment, and appended; the data
    // and the line breaks of a BLR blob come out the same.
    constexpr unsigned short kChunk = 65535;
    thread_local std::unique_ptr<char[]> chunk(new char[kChunk]);
    const bool lines = SegmentsAsLines();
    std::string& data = Node.Data;
    data.clear();
    long result = 0;
    for (;;) {
        unsigned short actual = 0;
        result = api.dll_get_segment(status, &blob.h, &actual, kChunk, chunk.get());
        if (result != 0 && result != isc_code_segment && result != isc_code_segstr_eof)
            break;
        data.append(chunk.get(), actual);
        if (lines && (result == 0 || (result == isc_code_segstr_eof && actual > 0)))
            data.append("\r\n", 2);
        if (result == isc_code_segstr_eof)
            break;
    }
    data.shrink_to_fit();
    if (result != 0 && result != isc_code_segstr_eof && result != isc_code_segment) {
        st->ReportAPIError(result);
        return;
    }
    rc = api.dll_close_blob(status, &blob.h);
    blob.h = 0;
    if (rc != 0)
        st->ReportAPIError(rc);
    Node.Loaded = true;
}

void TIB_ColumnBlob::PutText(const std::string& Text)
{
    // A fresh node: the previous one stays cached under its identifier.
    auto node = std::make_shared<TIB_BlobNode>();
    node->Changed = true;
    node->Loaded = true;
    std::memset(FData, 0, 8);
    AddNullBit();
    SetIndicator(-1);
    FNode = node;
    if (Text.empty() && FBlankIsNull)
        return;
    node->Data = Text;
    SetIndicator(0);
}

void TIB_ColumnBlob::PutAssign(const TIB_Column& Source)
{
    if (Source.IsNull()) {
        AddNullBit();
        SetIndicator(-1);
        Blank();
        FNode.reset();
        return;
    }
    PutText(Source.AsString());
}

} // namespace varnel::db
