// TIB_Dataset's editing: calculated columns, edit, post and cancel through the update statements, column changes.
#include "dataset/IB_Dataset.h"
#include "dataset/IB_DatasetInternal.h"

#include "dataset/IB_StringList.h"
#include "dataset/IB_UpdateSQL.h"
#include "db/IB_Connection.h"

namespace varnel::db {

using detail::FlagScope;

// --- calculated columns ----------------------------------------------------------------------------------

void TIB_Dataset::SetCalculatedFields(const TIB_StringList& v)
{
    if (v == calculatedFields_)
        return;
    calculatedFields_ = v;
    if (assembling_)
        return;
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

void TIB_Dataset::CalculateRow(TIB_Row& row)
{
    if (!Prepared() || !OnCalculateField || calculatingRow_ == &row)
        return;
    const TIB_Row* previous = calculatingRow_;
    calculatingRow_ = &row;
    ++calculating_;
    try {
        if (calculateAllFields_) {
            OnCalculateField(*this, row, nullptr);
        } else {
            for (int i = 0; i < row.ColumnCount(); ++i) {
                TIB_Column& c = row.Columns(i);
                if (c.IsCalculated())
                    OnCalculateField(*this, row, &c);
            }
        }
    } catch (...) {
        --calculating_;
        calculatingRow_ = previous;
        throw;
    }
    --calculating_;
    calculatingRow_ = previous;
}

void TIB_Dataset::CalculateFields()
{
    if (!Prepared())
        return;
    const TIB_StatementType t = StatementType();
    if (t != TIB_StatementType::stSelect && t != TIB_StatementType::stSelectForUpdate)
        return;
    CalculateRow(Fields());
    if (!NeedToPost()) {
        Fields().SaveOldValues();
        SysStoreCurrentRow();
    }
}

// --- editing -------------------------------------------------------------------------------------------------

const TIB_StringList& TIB_Dataset::EditSQL() const { return updateSQL_->EditSQL(); }
void TIB_Dataset::SetEditSQL(const TIB_StringList& v) { updateSQL_->SetEditSQL(v); }
const TIB_StringList& TIB_Dataset::InsertSQL() const { return updateSQL_->InsertSQL(); }
void TIB_Dataset::SetInsertSQL(const TIB_StringList& v) { updateSQL_->SetInsertSQL(v); }
const TIB_StringList& TIB_Dataset::DeleteSQL() const { return updateSQL_->DeleteSQL(); }
void TIB_Dataset::SetDeleteSQL(const TIB_StringList& v) { updateSQL_->SetDeleteSQL(v); }
const TIB_StringList& TIB_Dataset::LockSQL() const { return updateSQL_->LockSQL(); }
void TIB_Dataset::SetLockSQL(const TIB_StringList& v) { updateSQL_->SetLockSQL(v); }

bool TIB_Dataset::CanEdit() const
{
    return state_ == TIB_DatasetState::dssBrowse && SysHasCurrentRow() && !readOnly_ && !preventEditing_ &&
           (!updateSQL_->EditSQL().empty() || !keyIndexes_.empty());
}

void TIB_Dataset::Edit()
{
    if (NeedToPost())
        return;
    if (!Prepared())
        Prepare();
    if (!CanEdit())
        throw EIB_DatasetError("Cannot Edit current Row");
    RegisterWithTransaction();
    WithControlsDisabled([&] {
        RunEvent(BeforeEdit);
        Fields().SaveOldValues();
        markedModified_ = false;
        SetState(TIB_DatasetState::dssEdit);
        RunEvent(AfterEdit);
    });
}

void TIB_Dataset::Post()
{
    if (!NeedToPost())
        throw EIB_DatasetError("Cannot Post current Row");
    SysPost(true);
}

void TIB_Dataset::Cancel()
{
    if (!NeedToPost())
        return;
    WithControlsDisabled([&] { InternalCancel(); });
}

void TIB_Dataset::InternalCancel()
{
    if (!NeedToPost())
        return;
    RunEvent(BeforeCancel);
    Fields().RestoreOldValues();
    markedModified_ = false;
    SetState(TIB_DatasetState::dssBrowse);
    NotifyDataChange(nullptr);
    RunEvent(AfterCancel);
}

bool TIB_Dataset::GetModified() const
{
    return markedModified_ || const_cast<TIB_Dataset*>(this)->Fields().IsModified();
}

void TIB_Dataset::CheckBrowseMode()
{
    if (!Active())
        return;
    if (state_ == TIB_DatasetState::dssEdit || state_ == TIB_DatasetState::dssInsert ||
        state_ == TIB_DatasetState::dssSearch)
        NotifyUpdateData();
    NotifyCheckBrowseMode();
    if (NeedToPost())
        SysPost(false);
}

void TIB_Dataset::SysPost(bool fromPostCall)
{
    if (posting_ || !NeedToPost())
        return;
    if (state_ == TIB_DatasetState::dssEdit || state_ == TIB_DatasetState::dssInsert)
        NotifyUpdateData();
    WithControlsDisabled([&] {
        FlagScope posting(posting_);
        const bool post = fromPostCall ? !ConnectionEnding() : GetModified();
        if (!post) {
            InternalCancel();
            return;
        }
        RunEvent(BeforePost);
        if (checkRequired_ && (state_ == TIB_DatasetState::dssEdit || state_ == TIB_DatasetState::dssInsert)) {
            TIB_Row& f = Fields();
            for (int i = 0; i < f.ColumnCount() && i < static_cast<int>(required_.size()); ++i)
                if (required_[static_cast<size_t>(i)] && f.Columns(i).IsNull())
                    throw EIB_DatasetError(f.Columns(i).FullFieldName() + " is a required field");
        }
        NotifyCheckBrowseMode();
        for (;;) {
            try {
                TIB_Transaction* t = EffectiveTransaction();
                if (!t)
                    throw EIB_StatementError("No active transaction to execute with");
                t->StartOnDemand();
                Fields().WriteChangedBlobs(*IB_Connection(), *t);
                try {
                    updateSQL_->ExecuteEdit();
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
                TIB_DataAction action = TIB_DataAction::dacFail;
                OnPostError(*this, e, action);
                if (action == TIB_DataAction::dacRetry)
                    continue;
                if (action == TIB_DataAction::dacAbort) {
                    InternalCancel();
                    throw EIB_Abort();
                }
                throw;
            }
        }
        SetState(TIB_DatasetState::dssBrowse);
        markedModified_ = false;
        if (Fields().CalculatedCount() > 0)
            CalculateRow(Fields());
        Fields().SaveOldValues();
        SysStoreCurrentRow();
        RunEvent(AfterPost);
    });
}

bool TIB_Dataset::GetColumnIsReadOnly(const TIB_Column& column) const
{
    if (column.IsCalculated())
        return true;
    if (auto v = AttributeOf(fieldsReadOnly_, column); v && SameText(Trim(*v), "TRUE"))
        return true;
    if (!updateSQL_->EditSQL().empty()) {
        if (!(state_ == TIB_DatasetState::dssBrowse || state_ == TIB_DatasetState::dssEdit ||
              state_ == TIB_DatasetState::dssInsert))
            return true;
        const std::string text = JoinLines(updateSQL_->EditSQL());
        if (text != editNamesText_) {
            editNamesText_ = text;
            editNames_ = updateSQL_->EditParamNames();
        }
        const std::string name = ColumnListName(column);
        for (const std::string& p : editNames_)
            if (SameColumnName(p, name))
                return false;
        return true;
    }
    if (column.Computed() || keyIndexes_.empty() || column.SQLName() == "RDB$DB_KEY")
        return true;
    return column.RelName() != keyRelName_;
}

// --- column changes ---------------------------------------------------------------------------------------------

void TIB_Dataset::SysBeforeColumnChange(TIB_Row& row, TIB_Column& column)
{
    if (&row != &Fields() || calculating_ > 0 || posting_ || Destroying())
        return;
    if (column.IsCalculated() || column.Computed())
        return;
    switch (state_) {
    case TIB_DatasetState::dssInactive:
    case TIB_DatasetState::dssPrepared: throw EIB_DatasetError("Dataset is inactive");
    case TIB_DatasetState::dssBrowse:
        if (readOnly_)
            throw EIB_DatasetError("Dataset is readonly");
        if (GetColumnIsReadOnly(column))
            throw EIB_DatasetError(column.FullFieldName() + " is readonly");
        Edit();
        break;
    case TIB_DatasetState::dssEdit:
    case TIB_DatasetState::dssInsert:
        if (GetColumnIsReadOnly(column))
            throw EIB_DatasetError(column.FullFieldName() + " is readonly");
        break;
    default: break;
    }
}

void TIB_Dataset::SysColumnChanged(TIB_Row& row, TIB_Column& column)
{
    if (&row != &Fields() || calculating_ > 0)
        return;
    NotifyDataChange(&column);
}

} // namespace varnel::db
