// TIB_Dataset's editing: calculated columns, edit, post and cancel through the update statements, column changes.
#include "dataset/IB_Dataset.h"
#include "dataset/IB_DatasetInternal.h"

#include "dataset/IB_StringList.h"
#include "dataset/IB_UpdateSQL.h"
#include "db/IB_Connection.h"

namespace varnel::db {

using detail::FlagScope;

// --- calculated columns ----------------------------------------------------------------------------------

void TIB_Dataset::SetCalculatedFields(const TIB_StringList& V)
{
    if (V == FCalculatedFields)
        return;
    FCalculatedFields = V;
    // While FAssembling is set, only the new list is stored; the prepared statement and its SQL
    // text are left as they are.
    if (FAssembling)
        return;
    // Outside assembling, a prepared statement is unprepared and the SQL invalidated, so the next
    // Prepare works from the new list.
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

void TIB_Dataset::CalculateRow(TIB_Row& Row)
{
    // Nothing to do without a prepared statement or a handler. The third test stops re-entry for
    // the same row: if the handler's writes lead back here for Row, this call returns at once.
    if (!Prepared() || !OnCalculateField || FCalculatingRow == &Row)
        return;
    // The previous row is saved and restored so calculations of different rows can nest:
    // calculating row B from inside the handler for row A puts A back afterwards.
    const TIB_Row* previous = FCalculatingRow;
    FCalculatingRow = &Row;
    // While FCalculating is above zero, SysBeforeColumnChange and SysColumnChanged return early,
    // so the handler's writes neither start an edit nor send data-change notices.
    ++FCalculating;
    try {
        // With FCalculateAllFields the handler runs once with a null column and fills every
        // calculated column itself; otherwise it runs once for each calculated column, in column
        // order.
        if (FCalculateAllFields) {
            OnCalculateField(*this, Row, nullptr);
        } else {
            for (int i = 0; i < Row.ColumnCount(); ++i) {
                TIB_Column& c = Row.Columns(i);
                if (c.IsCalculated())
                    OnCalculateField(*this, Row, &c);
            }
        }
    } catch (...) {
        // The counter and the row are restored before rethrowing, so a failing handler leaves
        // neither a raised counter nor a stale FCalculatingRow behind.
        --FCalculating;
        FCalculatingRow = previous;
        throw;
    }
    --FCalculating;
    FCalculatingRow = previous;
}

void TIB_Dataset::CalculateFields()
{
    if (!Prepared())
        return;
    // Only the two select statement types are recalculated here; any other statement type returns
    // without touching the row.
    const TIB_StatementType t = StatementType();
    if (t != TIB_StatementType::stSelect && t != TIB_StatementType::stSelectForUpdate)
        return;
    CalculateRow(Fields());
    // With no pending edit or insert, the recalculated values become the row's old values and are
    // stored back as the current row, so they count as the row's unchanged state rather than as
    // edits.
    if (!NeedToPost()) {
        Fields().SaveOldValues();
        SysStoreCurrentRow();
    }
}

// --- editing -------------------------------------------------------------------------------------------------

const TIB_StringList& TIB_Dataset::EditSQL() const { return FUpdateSql->EditSQL(); }
// The edit, insert, delete and lock texts live in FUpdateSql; these getters and setters only
// forward to it.
void TIB_Dataset::SetEditSQL(const TIB_StringList& V) { FUpdateSql->SetEditSQL(V); }
const TIB_StringList& TIB_Dataset::InsertSQL() const { return FUpdateSql->InsertSQL(); }
void TIB_Dataset::SetInsertSQL(const TIB_StringList& V) { FUpdateSql->SetInsertSQL(V); }
const TIB_StringList& TIB_Dataset::DeleteSQL() const { return FUpdateSql->DeleteSQL(); }
void TIB_Dataset::SetDeleteSQL(const TIB_StringList& V) { FUpdateSql->SetDeleteSQL(V); }
const TIB_StringList& TIB_Dataset::LockSQL() const { return FUpdateSql->LockSQL(); }
void TIB_Dataset::SetLockSQL(const TIB_StringList& V) { FUpdateSql->SetLockSQL(V); }

bool TIB_Dataset::CanEdit() const
{
    // Editing needs browse state with a current row, neither FReadOnly nor FPreventEditing set,
    // and a way to write the row: either an edit statement or resolved key columns in FKeyIndexes.
    return FState == TIB_DatasetState::dssBrowse && SysHasCurrentRow() && !FReadOnly && !FPreventEditing &&
           (!FUpdateSql->EditSQL().empty() || !FKeyIndexes.empty());
}

void TIB_Dataset::Edit()
{
    // In edit or insert already, Edit does nothing, so calling it twice is harmless.
    if (NeedToPost())
        return;
    // Preparing first means CanEdit is judged against a prepared statement.
    if (!Prepared())
        Prepare();
    if (!CanEdit())
        throw EIB_DatasetError("Cannot Edit current Row");
    RegisterWithTransaction();
    WithControlsDisabled([&] {
        RunEvent(BeforeEdit);
        // The old values are snapshot before the state change; InternalCancel restores from this
        // snapshot, and clearing FMarkedModified makes GetModified report only changes made from
        // here on.
        Fields().SaveOldValues();
        FMarkedModified = false;
        SetState(TIB_DatasetState::dssEdit);
        RunEvent(AfterEdit);
    });
}

void TIB_Dataset::Post()
{
    // Unlike Cancel, which is silent, Post outside edit or insert throws.
    if (!NeedToPost())
        throw EIB_DatasetError("Cannot Post current Row");
    // True marks the explicit call: SysPost then writes the row even when no column changed,
    // unless the connection is ending.
    SysPost(true);
}

void TIB_Dataset::Cancel()
{
    // Outside edit or insert, Cancel is a no-op.
    if (!NeedToPost())
        return;
    // InternalCancel is wrapped here with controls disabled; SysPost calls InternalCancel directly
    // because it already runs inside WithControlsDisabled.
    WithControlsDisabled([&] { InternalCancel(); });
}

void TIB_Dataset::InternalCancel()
{
    // The check is repeated because SysPost reaches InternalCancel without passing through Cancel.
    if (!NeedToPost())
        return;
    RunEvent(BeforeCancel);
    // Restores the values saved by Edit (or by the last SaveOldValues after a post or
    // calculation); the null column in NotifyDataChange reports that the whole row changed.
    Fields().RestoreOldValues();
    FMarkedModified = false;
    SetState(TIB_DatasetState::dssBrowse);
    NotifyDataChange(nullptr);
    RunEvent(AfterCancel);
}

bool TIB_Dataset::GetModified() const
{
    // Modified means either the explicit flag or any column differing from its old value; the
    // const_cast is needed because Fields() is not const.
    return FMarkedModified || const_cast<TIB_Dataset*>(this)->Fields().IsModified();
}

void TIB_Dataset::CheckBrowseMode()
{
    if (!Active())
        return;
    // NotifyUpdateData is sent only in edit, insert or search, before the post check; in browse it
    // is skipped.
    if (FState == TIB_DatasetState::dssEdit || FState == TIB_DatasetState::dssInsert ||
        FState == TIB_DatasetState::dssSearch)
        NotifyUpdateData();
    NotifyCheckBrowseMode();
    // This is the implicit post: SysPost(false) writes only when GetModified is true and otherwise
    // cancels, so leaving an unchanged edited row runs no statement.
    if (NeedToPost())
        SysPost(false);
}

void TIB_Dataset::SysPost(bool FromPostCall)
{
    // FPosting blocks re-entry: anything reached from the post that calls SysPost again, for
    // instance through CheckBrowseMode, returns here at once.
    if (FPosting || !NeedToPost())
        return;
    if (FState == TIB_DatasetState::dssEdit || FState == TIB_DatasetState::dssInsert)
        NotifyUpdateData();
    WithControlsDisabled([&] {
        FlagScope posting(FPosting);
        // An explicit Post writes unless the connection is ending; an implicit one writes only a
        // modified row. Example: Edit, no change, then CheckBrowseMode gives post == false, so
        // InternalCancel runs and no update statement executes.
        const bool post = FromPostCall ? !ConnectionEnding() : GetModified();
        if (!post) {
            InternalCancel();
            return;
        }
        RunEvent(BeforePost);
        // The required check only covers columns that FRequired has entries for; a shorter
        // FRequired leaves the remaining columns unchecked. A throw here leaves the state in edit
        // or insert.
        if (FCheckRequired && (FState == TIB_DatasetState::dssEdit || FState == TIB_DatasetState::dssInsert)) {
            TIB_Row& f = Fields();
            for (int i = 0; i < f.ColumnCount() && i < static_cast<int>(FRequired.size()); ++i)
                if (FRequired[static_cast<size_t>(i)] && f.Columns(i).IsNull())
                    throw EIB_DatasetError(f.Columns(i).FullFieldName() + " is a required field");
        }
        NotifyCheckBrowseMode();
        // Each pass fetches the transaction again and rewrites the blobs, so an OnPostError
        // handler can remove the cause and ask for a retry.
        for (;;) {
            try {
                TIB_Transaction* t = EffectiveTransaction();
                if (!t)
                    throw EIB_StatementError("No active transaction to execute with");
                t->StartOnDemand();
                // Blobs are written before the edit statement runs; if the statement throws,
                // ResetBlobWrites undoes their bookkeeping so a retry writes them again, and only
                // success confirms them.
                Fields().WriteChangedBlobs(*IB_Connection(), *t);
                try {
                    FUpdateSql->ExecuteEdit();
                } catch (...) {
                    Fields().ResetBlobWrites();
                    throw;
                }
                Fields().ConfirmBlobWrites();
                break;
            } catch (const EIB_Abort&) {
                throw;
            } catch (const std::exception& e) {
                if (!OnPostError)
                    throw;
                // The action starts as dacFail, so a handler that does not set it leads to the
                // original error being rethrown.
                TIB_DataAction action = TIB_DataAction::dacFail;
                OnPostError(*this, e, action);
                if (action == TIB_DataAction::dacRetry)
                    continue;
                // dacAbort restores the old values, returns to browse, and raises EIB_Abort in
                // place of the original error.
                if (action == TIB_DataAction::dacAbort) {
                    InternalCancel();
                    throw EIB_Abort();
                }
                throw;
            }
        }
        // On success the state goes to browse before recalculating and saving old values, so the
        // posted values become the baseline for the next Edit and Cancel.
        SetState(TIB_DatasetState::dssBrowse);
        FMarkedModified = false;
        if (Fields().CalculatedCount() > 0)
            CalculateRow(Fields());
        Fields().SaveOldValues();
        SysStoreCurrentRow();
        RunEvent(AfterPost);
    });
}

bool TIB_Dataset::GetColumnIsReadOnly(const TIB_Column& Column) const
{
    if (Column.IsCalculated())
        return true;
    // A FFieldsReadOnly attribute whose trimmed value is TRUE, in any case, makes the column
    // read-only whatever the SQL says.
    if (auto v = AttributeOf(FFieldsReadOnly, Column); v && SameText(Trim(*v), "TRUE"))
        return true;
    // With an edit statement, a column is writable only in browse, edit or insert and only if
    // EditParamNames has a matching name; every other column is read-only.
    if (!FUpdateSql->EditSQL().empty()) {
        if (!(FState == TIB_DatasetState::dssBrowse || FState == TIB_DatasetState::dssEdit ||
              FState == TIB_DatasetState::dssInsert))
            return true;
        const std::string text = JoinLines(FUpdateSql->EditSQL());
        // The parameter names are cached against the joined edit text and recomputed only when
        // that text changes.
        if (text != FEditNamesText) {
            FEditNamesText = text;
            FEditNames = FUpdateSql->EditParamNames();
        }
        const std::string name = ColumnListName(Column);
        for (const std::string& p : FEditNames)
            if (SameColumnName(p, name))
                return false;
        return true;
    }
    // Without an edit statement, writing needs key columns; computed columns and the DB_KEY column
    // stay read-only.
    if (Column.Computed() || FKeyIndexes.empty() || Column.SQLName() == "RDB$DB_KEY")
        return true;
    // Only columns of the key's relation (FKeyRelName, set by ResolveKeyColumns) are writable, so
    // in a join the other relation's columns are read-only.
    return Column.RelName() != FKeyRelName;
}

// --- column changes ---------------------------------------------------------------------------------------------

void TIB_Dataset::SysBeforeColumnChange(TIB_Row& Row, TIB_Column& Column)
{
    // Only changes to this dataset's own Fields row are checked; writes during calculation,
    // posting or destruction pass without checks.
    if (&Row != &Fields() || FCalculating > 0 || FPosting || Destroying())
        return;
    if (Column.IsCalculated() || Column.Computed())
        return;
    // Inactive or prepared throws; browse checks read-only and then starts Edit, so the first
    // write to a column enters edit; edit and insert only check read-only; any other state lets
    // the write pass.
    switch (FState) {
    case TIB_DatasetState::dssInactive:
    case TIB_DatasetState::dssPrepared: throw EIB_DatasetError("Dataset is inactive");
    case TIB_DatasetState::dssBrowse:
        if (FReadOnly)
            throw EIB_DatasetError("Dataset is readonly");
        if (GetColumnIsReadOnly(Column))
            throw EIB_DatasetError(Column.FullFieldName() + " is readonly");
        Edit();
        break;
    case TIB_DatasetState::dssEdit:
    case TIB_DatasetState::dssInsert:
        if (GetColumnIsReadOnly(Column))
            throw EIB_DatasetError(Column.FullFieldName() + " is readonly");
        break;
    default: break;
    }
}

void TIB_Dataset::SysColumnChanged(TIB_Row& Row, TIB_Column& Column)
{
    // Writes made by calculation send no data-change notice.
    if (&Row != &Fields() || FCalculating > 0)
        return;
    NotifyDataChange(&Column);
}

} // namespace varnel::db
