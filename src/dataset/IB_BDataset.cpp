/*
 * Implements a buffered dataset that fetches rows from an open cursor only when a position needs
 * them, one at a time through a private fetch row, and appends each as a byte record with key data
 * to the node list FNodes. Three rows share Fields' layout: Fields holds the current row,
 * FBufferRow any row a reader asks for, and FScanRow the row Locate is testing, so reading or
 * scanning never disturbs the current row. Positions run from 0 (BOF) to Count, plus Count+1 (EOF)
 * once FComplete says the cursor has ended. Preparing builds the layouts and captures the record
 * used for positions without a row; opening executes, resets the buffer and loads position 0;
 * moves fetch up to the target, clamp it and reload Fields. Refresh closes and re-executes, then
 * restores the position by row number or by key.
 */
#include "dataset/IB_BDataset.h"

#include "db/IB_Connection.h"
#include "db/IB_Transaction.h"

#include <climits>
#include <cstring>

namespace varnel::db {

namespace {

// Splits on commas, semicolons and line breaks that fall outside double quotes; the quotes stay in
// the pieces, and each piece is trimmed with empty ones dropped, so `A, "B,C";;D` gives A, "B,C"
// and D.
TIB_StringList SplitFieldList(const std::string& Text)
{
    TIB_StringList r;
    std::string cur;
    auto flush = [&] {
        std::string t = Trim(cur);
        if (!t.empty())
            r.push_back(t);
        cur.clear();
    };
    bool quoted = false;
    for (char c : Text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ',' || c == ';' || c == '\r' || c == '\n')) {
            flush();
            continue;
        }
        cur += c;
    }
    flush();
    return r;
}

// Text means fixed or varying character columns and blobs of sub type 1.
bool IsTextColumn(const TIB_Column& C)
{
    const int t = C.DataType();
    return t == SQLTYPE_TEXT || t == SQLTYPE_VARYING || (t == SQLTYPE_BLOB && C.SQLSubType() == 1);
}

// A null value matches only a null column. Non-text columns compare their trimmed string forms and
// ignore the options. Text columns upper-case both sides for case insensitivity, and a partial key
// only needs the value to be a prefix, so "SMITHSON" matches "SMITH" but "SMI" does not match
// "SMITH".
bool Matches(const TIB_Column& C, const std::optional<std::string>& Value, TIB_LocateOptions Options)
{
    if (!Value)
        return C.IsNull();
    if (C.IsNull())
        return false;
    if (!IsTextColumn(C))
        return Trim(C.AsString()) == Trim(*Value);
    std::string have = C.AsString();
    std::string want = *Value;
    if (Options.Has(TIB_LocateOption::lopCaseInsensitive)) {
        have = UpperCase(have);
        want = UpperCase(want);
    }
    if (Options.Has(TIB_LocateOption::lopPartialKey))
        return have.compare(0, want.size(), want) == 0;
    return have == want;
}

} // namespace

TIB_BDataset::TIB_BDataset(std::shared_ptr<TIB_Session> ASession)
    : TIB_Dataset(std::move(ASession)), FFetchRow(TIB_RowKind::rkOutput, this),
      FBufferRow(TIB_RowKind::rkOutput, this), FScanRow(TIB_RowKind::rkOutput, this)
{
}

// Destroying() is checked in SysCloseDataset, where it makes a pending edit be cancelled instead
// of posted.
TIB_BDataset::~TIB_BDataset() { SetDestroying(); }

// --- prepare ---------------------------------------------------------------------

void TIB_BDataset::SysPrepared()
{
    TIB_Dataset::SysPrepared();
    // Each private row takes Fields' column layout. The null record is copied from the fetch row
    // as built, before BlankValues changes it, and LoadRecordInto uses it for positions that hold
    // no row.
    BuildLikeFields(FFetchRow);
    BuildLikeFields(FBufferRow);
    BuildLikeFields(FScanRow);
    FNullRecord.assign(FFetchRow.CurrentBuffer(), FFetchRow.CurrentBuffer() + FFetchRow.RecordSize());
    // The server leaves the indicator of a column it describes as not
    // nullable alone: that column must read non-null in the fetch row.
    FFetchRow.BlankValues();
    // While not open there is nothing to fetch, so the buffer counts as complete.
    FNodes.Reset(Fields().RecordSize());
    FComplete = true;
    FFetched = 0;
}

void TIB_BDataset::SysUnprepared()
{
    FNodes.Reset(0);
    FFetchRow.Reset();
    FBufferRow.Reset();
    FScanRow.Reset();
    FNullRecord.clear();
    FComplete = true;
    FFetched = 0;
    // Teardown runs in the reverse order of SysPrepared, with the base class last.
    TIB_Dataset::SysUnprepared();
}

// --- open / close ------------------------------------------------------------------

void TIB_BDataset::SysExecSelect()
{
    if (Active())
        throw EIB_Error("Dataset is currently open");
    SysOpenCursor();
    // FComplete false lets FetchOne fetch again, and FFirstFetchTick -1 makes the next fetch start
    // the MaxTicks clock. Fields and the buffer row are then loaded from the freshly reset buffer.
    FNodes.Reset(Fields().RecordSize());
    FComplete = false;
    FFetched = 0;
    FFirstFetchTick = -1;
    LoadCurrent();
    LoadRecordInto(FBufferRow, 0);
    SetState(TIB_DatasetState::dssBrowse);
}

void TIB_BDataset::SysCloseCursor()
{
    TIB_Statement::SysCloseCursor();
    // Once the cursor is closed no more rows can arrive, so the buffer knows its last row.
    FComplete = true;
}

void TIB_BDataset::CloseCursorNoThrow()
{
    // Even when closing throws, the buffer is marked complete so no further fetch is attempted,
    // and the caller's own flow or exception goes on.
    try {
        SysCloseCursor();
    } catch (...) {
        FComplete = true;
    }
}

void TIB_BDataset::ExecuteAndFill()
{
    Execute();
    NotifyBufferChanged(0);
}

void TIB_BDataset::Open()
{
    if (Active())
        return;
    TIB_BusyScope busy(Session());
    WithControlsDisabled([&] {
        RunEvent(BeforeOpen);
        ExecuteAndFill();
        // Moves only while still at BOF. On an empty result MoveTo(1) lands on the EOF position,
        // because a complete buffer allows Count+1.
        if (FAutoFetchFirst && FNodes.CurrentRowNum() == 0)
            MoveTo(1);
        RegisterWithTransaction();
        RunEvent(AfterOpen);
        NotifyDataChange(nullptr);
    });
}

bool TIB_BDataset::TransactionRollingBack() const
{
    // No user transaction reads as not rolling back; any of the three pending rollback states
    // counts.
    TIB_Transaction* t = UserTransaction();
    if (!t)
        return false;
    auto s = t->TransactionState();
    return s == TIB_TransactionState::tsRollbackPending || s == TIB_TransactionState::tsRollbackRetainingPending ||
           s == TIB_TransactionState::tsRollbackRefreshPending;
}

void TIB_BDataset::Close()
{
    if (!Active())
        return;
    WithControlsDisabled([&] {
        RunEvent(BeforeClose);
        SysCloseDataset(false);
        RunEvent(AfterClose);
    });
}

void TIB_BDataset::SysCloseDataset(bool CancelEdit)
{
    if (!Active())
        return;
    // A pending edit is posted, except when cancelling is requested, the dataset is being
    // destroyed or the transaction is rolling back.
    if (NeedToPost()) {
        if (CancelEdit || Destroying() || TransactionRollingBack())
            InternalCancel();
        else
            SysPost(false);
    }
    FNodes.Reset(Fields().RecordSize());
    FFetched = 0;
    LoadCurrent();
    if (FBufferRow.RecordSize())
        LoadRecordInto(FBufferRow, 0);
    // All four blob caches are dropped so no blob text from the closed result is served after a
    // reopen.
    Fields().ClearBlobCache();
    FBufferRow.ClearBlobCache();
    FFetchRow.ClearBlobCache();
    FScanRow.ClearBlobCache();
    // The cursor is closed only after the state is reset, and a close failure is swallowed so the
    // notifications below still go out.
    SetState(TIB_DatasetState::dssPrepared);
    CloseCursorNoThrow();
    NotifyBufferChanged(0);
    NotifyDataChange(nullptr);
}

void TIB_BDataset::SysReopen()
{
    TIB_BusyScope busy(Session());
    WithControlsDisabled([&] {
        SysCloseDataset(false);
        ExecuteAndFill();
        // Unlike Open, this moves to row 1 without checking the position first.
        if (FAutoFetchFirst)
            MoveTo(1);
        NotifyDataChange(nullptr);
    });
}

// --- fetching ---------------------------------------------------------------------------

bool TIB_BDataset::FetchOne()
{
    // Order matters: a closed cursor marks the buffer complete. Reaching MaxRows closes the
    // cursor, which also marks it complete. MaxTicks counts from the first fetch after opening, so
    // with MaxTicks 500 and a first fetch at tick 1000, a fetch at tick 1500 ends fetching.
    if (FComplete)
        return false;
    if (!CursorIsOpen()) {
        FComplete = true;
        return false;
    }
    if (FMaxRows > 0 && FFetched >= FMaxRows) {
        CloseCursorNoThrow();
        return false;
    }
    const std::int64_t now = FMaxTicks > 0 ? Session().TickCount() : 0;
    if (FMaxTicks > 0 && FFirstFetchTick >= 0 && now - FFirstFetchTick >= FMaxTicks) {
        CloseCursorNoThrow();
        return false;
    }
    if (FFirstFetchTick < 0)
        FFirstFetchTick = FMaxTicks > 0 ? now : 0;
    bool got = false;
    try {
        got = SysFetchRowInto(FFetchRow);
    } catch (...) {
        // The error ends the fetch; the rows fetched so far stay.
        CloseCursorNoThrow();
        throw;
    }
    // End of data closes the cursor through the normal path, which sets FComplete.
    if (!got) {
        SysCloseCursor();
        return false;
    }
    try {
        // Calculated columns are filled before the record is stored. If the handler throws, the
        // row is still appended and counted before the error propagates.
        CalculateRow(FFetchRow);
    } catch (...) {
        // The handler's error propagates; the row itself is not lost.
        FNodes.Append(FFetchRow.CurrentBuffer(), KeyDataOf(FFetchRow, FNodes.NextSequence()));
        ++FFetched;
        throw;
    }
    FNodes.Append(FFetchRow.CurrentBuffer(), KeyDataOf(FFetchRow, FNodes.NextSequence()));
    ++FFetched;
    return true;
}

void TIB_BDataset::FetchRows(int Target)
{
    // Target is a row count. A single missing row is fetched directly, without the callback
    // machinery. Otherwise the loop stops at Target, at end of data or on abort, and
    // EndCallbackFetch always runs; on failure its own error is discarded so the original one
    // propagates.
    const int have = FNodes.Count();
    if (FComplete || Target <= have)
        return;
    if (Target - have == 1) {
        FetchOne();
        return;
    }
    BeginCallbackFetch();
    try {
        while (FNodes.Count() < Target && FetchOne()) {
            AfterCallbackRow(FNodes.Count());
            if (FetchingAborted())
                break;
        }
    } catch (...) {
        try {
            EndCallbackFetch(FNodes.Count());
        } catch (...) {
        }
        throw;
    }
    EndCallbackFetch(FNodes.Count());
}

void TIB_BDataset::FetchAll()
{
    if (Active())
        FetchRows(INT_MAX);
}

int TIB_BDataset::FetchTo(int N)
{
    // Returns the row count even when the dataset is closed.
    if (Active())
        FetchRows(N);
    return FNodes.Count();
}

// --- moving --------------------------------------------------------------------------------

void TIB_BDataset::LoadRecordInto(TIB_Row& Row, int N)
{
    // A row with no layout is left alone. A position without a node gets the null record only when
    // the sizes agree; otherwise the row keeps its previous values.
    if (!Row.RecordSize())
        return;
    const TIB_Node* node = FNodes.Node(N);
    if (node)
        Row.SetRecord(node->Record);
    else if (FNullRecord.size() == Row.RecordSize())
        Row.SetRecord(FNullRecord.data());
}

void TIB_BDataset::LoadCurrent()
{
    LoadRecordInto(Fields(), FNodes.CurrentRowNum());
    Fields().SaveOldValues();
}

void TIB_BDataset::MoveTo(int N)
{
    if (!Active())
        return;
    // After fetching, the target is clamped to 0..Count, or to Count+1 (EOF) only when complete.
    // With 10 rows complete, N 15 becomes 11. If a fetch aborts at 12 rows, N 15 becomes 12.
    // Moving to the same position fires no events.
    if (N > FNodes.Count())
        FetchRows(N);
    const int last = FComplete ? FNodes.Count() + 1 : FNodes.Count();
    const int target = N < 0 ? 0 : (N > last ? last : N);
    if (target == FNodes.CurrentRowNum())
        return;
    WithControlsDisabled([&] {
        RunEvent(BeforeScroll);
        CheckBrowseMode();
        FNodes.SetCurrentRowNum(target);
        LoadCurrent();
        NotifyDataChange(nullptr);
        RunAfterScroll();
    });
}

int TIB_BDataset::MoveBy(int Distance)
{
    if (!Prepared())
        Prepare();
    if (!Active())
        Open();
    const int from = RowNum();
    // The sum is computed in long long so that from + INT_MAX cannot overflow int, then MoveTo
    // clamps further. The return value is the actual distance: at row 3, MoveBy(-10) ends at 0 and
    // returns -3.
    long long to = static_cast<long long>(from) + Distance;
    MoveTo(to > INT_MAX ? INT_MAX : (to < 0 ? 0 : static_cast<int>(to)));
    return RowNum() - from;
}

void TIB_BDataset::First()
{
    if (Active())
        CheckBrowseMode();
    else
        Open();
    MoveTo(1);
}

void TIB_BDataset::Next()
{
    if (Eof())
        throw EIB_DatasetError("At end of Dataset");
    MoveBy(1);
}

void TIB_BDataset::Prior()
{
    if (Bof())
        throw EIB_DatasetError("At beginning of Dataset");
    MoveBy(-1);
}

void TIB_BDataset::Last()
{
    if (!Active())
        Open();
    CheckBrowseMode();
    FetchRows(INT_MAX);
    // An empty result has no last row, so the move goes to position 1, which is EOF.
    MoveTo(FNodes.Count() > 0 ? FNodes.Count() : FNodes.Count() + 1);
}

bool TIB_BDataset::Eof() const
{
    if (!Active())
        return true;
    // Both Eof and Bof need a complete buffer except at position 0, and an empty complete result
    // reads true for both.
    return FComplete && (FNodes.CurrentRowNum() > FNodes.Count() || FNodes.Count() == 0);
}

bool TIB_BDataset::Bof() const
{
    if (!Active())
        return true;
    return FNodes.CurrentRowNum() == 0 || (FComplete && FNodes.Count() == 0);
}

int TIB_BDataset::RowNum() const { return Active() ? FNodes.CurrentRowNum() : 0; }

// A current row exists only at positions 1..Count.
bool TIB_BDataset::SysHasCurrentRow() const { return Active() && FNodes.Node(FNodes.CurrentRowNum()) != nullptr; }

void TIB_BDataset::SysStoreCurrentRow()
{
    const int cur = FNodes.CurrentRowNum();
    TIB_Node* node = FNodes.Node(cur);
    if (!node)
        return;
    // Fields is written back into the stored record, and the key is rebuilt when the dataset has
    // key columns so key-based refresh finds the edited row.
    Fields().GetRecord(node->Record);
    if (HasKeyColumns())
        FNodes.SetKey(*node, KeyDataOf(Fields(), 0));
    // Blobs the row now holds are loaded already: let the buffer row find
    // them (a new blob's identifier is only valid in this session).
    for (int i = 0; i < Fields().ColumnCount(); ++i)
        if (auto* b = dynamic_cast<const TIB_ColumnBlob*>(&Fields().Columns(i)); b && b->BlobNode() &&
                                                                                 b->BlobNode()->Loaded &&
                                                                                 !b->BlobNode()->Changed)
            FBufferRow.CacheBlob(b->BlobNode());
    // A buffer row showing the same row is reloaded so readers see the stored values.
    if (FNodes.BufferRowNum() == cur)
        FBufferRow.SetRecord(node->Record);
    NotifyBufferChanged(cur);
}

// --- refresh -------------------------------------------------------------------------------

void TIB_BDataset::RestoreRowNum(int Row, bool WasBof, bool WasEof)
{
    // From BOF the position stays where reopening left it. From EOF everything is fetched and EOF
    // restored. Otherwise, with row 8 and now only 5 rows, MoveTo(8) stops at 6 (EOF), so the
    // second move lands on row 5.
    if (WasBof)
        return;
    if (WasEof) {
        FetchRows(INT_MAX);
        MoveTo(FNodes.Count() + 1);
        return;
    }
    MoveTo(Row);
    if (RowNum() != Row && FNodes.Count() > 0)
        MoveTo(FNodes.Count());
}

void TIB_BDataset::Refresh()
{
    if (!Active())
        return;
    TIB_BusyScope busy(Session());
    WithControlsDisabled([&] {
        // Post first: the remembered position is then the final one.
        CheckBrowseMode();
        const int row = RowNum();
        const bool wasBof = row == 0;
        // wasEof can only be true when the buffer was complete.
        const bool wasEof = FComplete && row > FNodes.Count();
        const TIB_Node* node = FNodes.Node(row);
        // A row can be found by its key only when key columns exist; otherwise the bookmark stays
        // empty and the row number is used.
        const std::string bookmark = node && HasKeyColumns() ? node->Key : std::string();
        SysCloseDataset(false);
        ExecuteAndFill();
        switch (RefreshAction()) {
        case TIB_RefreshAction::raOpen:
            if (FAutoFetchFirst)
                MoveTo(1);
            break;
        case TIB_RefreshAction::raKeepRowNum: RestoreRowNum(row, wasBof, wasEof); break;
        case TIB_RefreshAction::raKeepDataPos: {
            // Rows are scanned from 1, fetching one more row whenever the scan passes the buffer,
            // until a stored key equals the bookmark. Without a match the old row number is
            // restored, or row 1 is used.
            int found = 0;
            if (!bookmark.empty()) {
                for (int i = 1;; ++i) {
                    if (i > FNodes.Count()) {
                        FetchRows(i);
                        if (i > FNodes.Count())
                            break;
                    }
                    if (FNodes.Node(i)->Key == bookmark) {
                        found = i;
                        break;
                    }
                }
            }
            if (found)
                MoveTo(found);
            else if (!wasBof && !wasEof && row > 0)
                RestoreRowNum(row, false, false);
            else
                MoveTo(1);
            break;
        }
        }
        NotifyDataChange(nullptr);
    });
}

// --- locate ------------------------------------------------------------------------------------

bool TIB_BDataset::Locate(const std::string& KeyFields, const std::vector<std::optional<std::string>>& KeyValues,
                          TIB_LocateOptions Options)
{
    // Prepares and opens as needed. Column positions are found by comparing each column's address
    // with the one ByName returns.
    if (!Prepared())
        Prepare();
    if (!Active())
        Open();
    const TIB_StringList names = SplitFieldList(KeyFields);
    if (names.empty() || names.size() != KeyValues.size())
        throw EIB_DatasetError("Locate needs one value per field");
    std::vector<int> indexes;
    for (const std::string& name : names) {
        TIB_Column& c = Fields().ByName(name);
        for (int i = 0; i < Fields().ColumnCount(); ++i)
            if (&Fields().Columns(i) == &c)
                indexes.push_back(i);
    }
    // The scan always starts at row 1 and loads candidates into FScanRow, so Fields and the buffer
    // row are untouched. Missing rows are fetched one at a time. When nothing matches, it returns
    // false and the position is unchanged.
    for (int row = 1;; ++row) {
        if (row > FNodes.Count()) {
            FetchRows(row);
            if (row > FNodes.Count())
                return false;
        }
        LoadRecordInto(FScanRow, row);
        bool all = true;
        for (size_t k = 0; all && k < indexes.size(); ++k)
            all = Matches(FScanRow.Columns(indexes[k]), KeyValues[k], Options);
        if (all) {
            MoveTo(row);
            return true;
        }
    }
}

// --- buffer row --------------------------------------------------------------------------------------

bool TIB_BDataset::SetBufferRowNum(int N)
{
    // Fetches only when open; a closed dataset just reads the buffer.
    if (Active() && N > FNodes.Count())
        FetchRows(N);
    return ReadBufferRow(N);
}

bool TIB_BDataset::ReadBufferRow(int N)
{
    FNodes.SetBufferRowNum(N);
    // The buffer position is read back from the node list rather than taken from N.
    LoadRecordInto(FBufferRow, FNodes.BufferRowNum());
    return FNodes.Node(FNodes.BufferRowNum()) != nullptr;
}

std::optional<std::string> TIB_BDataset::LoadedBlobText(const TIB_Column& Column) const
{
    // Null gives an empty string and non-blob columns their string form. For a blob, the
    // identifier is copied from the column's data, and the text is looked up in the column's own
    // loaded blob node, then Fields' cache, then the cache of the column's row. Only loaded text
    // is returned; nothing is fetched.
    if (Column.IsNull())
        return std::string();
    if (Column.DataType() != SQLTYPE_BLOB)
        return Column.AsString();
    TIB_BlobId id;
    std::memcpy(id.data(), Column.Data(), id.size());
    if (auto* b = dynamic_cast<const TIB_ColumnBlob*>(&Column); b && b->BlobNode() && b->BlobNode()->Id == id &&
                                                                b->BlobNode()->Loaded)
        return b->BlobNode()->Data;
    // The const_cast exists only because FindBlob is called through Fields(), which is not const
    // here.
    TIB_BDataset* self = const_cast<TIB_BDataset*>(this);
    if (auto n = self->Fields().FindBlob(id))
        return n->Data;
    if (auto n = Column.Row().FindBlob(id))
        return n->Data;
    return std::nullopt;
}

} // namespace varnel::db
