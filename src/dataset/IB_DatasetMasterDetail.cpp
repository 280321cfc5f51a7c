// TIB_Dataset as a detail: its master source and links, the master's values copied into link parameters.
#include "dataset/IB_Dataset.h"
#include "dataset/IB_DatasetInternal.h"

#include "dataset/IB_StringList.h"
#include "db/IB_Connection.h"

namespace varnel::db {

using detail::AppendValue;
using detail::CountScope;

// --- master-detail -----------------------------------------------------------------------------------

TIB_Dataset* TIB_Dataset::MasterDataset() const
{
    TIB_DataSource* ds = MasterSource();
    return ds ? ds->Dataset() : nullptr;
}

bool TIB_Dataset::IsDetailOf(const TIB_Dataset* other) const
{
    const TIB_Dataset* d = this;
    for (int guard = 0; d && guard < 1000; ++guard) {
        const TIB_Dataset* m = d->MasterDataset();
        if (m == other)
            return true;
        d = m;
    }
    return false;
}

void TIB_Dataset::SetMasterSource(TIB_DataSource* ds)
{
    if (ds == MasterSource())
        return;
    if (ds && ds->Dataset() && (ds->Dataset() == this || ds->Dataset()->IsDetailOf(this)))
        throw EIB_DatasetError("Circular reference not allowed");
    const bool linkedBefore = MasterSource() != nullptr && !masterLinks_.empty();
    const bool linkedAfter = ds != nullptr && !masterLinks_.empty();
    if (linkedBefore != linkedAfter && Prepared() && !assembling_)
        Unprepare();
    // The link's assignment copies the new master's values at once.
    masterLink_->SetDataSource(ds);
}

void TIB_Dataset::SetMasterLinks(const TIB_StringList& v)
{
    if (v == masterLinks_)
        return;
    masterLinks_ = v;
    if (assembling_)
        return;
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

std::string TIB_Dataset::MasterLinkParamName(int i) const
{
    if (i < 0 || i >= static_cast<int>(masterLinks_.size()))
        return {};
    const std::string detail = Trim(SplitNameValue(masterLinks_[static_cast<size_t>(i)]).name);
    const std::string col = Trim(SplitQualifiedName(detail).second);
    std::string c = IsQuoted(col) ? Unquote(col) : UpperCase(col);
    if (c.size() > 30)
        c.resize(30);
    const int dialect = IB_Connection() ? IB_Connection()->SQLDialect() : SQLDialect();
    return FormatIdentifier(dialect, "MLNK_" + c + "_" + std::to_string(i));
}

void TIB_Dataset::MasterDataChange(TIB_Column* masterColumn)
{
    if (Destroying())
        return;
    if (masterColumn) {
        bool relevant = false;
        for (const std::string& line : masterLinks_) {
            const std::string master = Trim(SplitQualifiedName(SplitNameValue(line).value).second);
            if (SameColumnName(master, masterColumn->FieldName()) || SameColumnName(master, masterColumn->SQLName()))
                relevant = true;
        }
        for (const std::string& line : masterParamLinks_) {
            const std::string master = Trim(SplitQualifiedName(SplitNameValue(line).value).second);
            if (SameColumnName(master, masterColumn->FieldName()) || SameColumnName(master, masterColumn->SQLName()))
                relevant = true;
        }
        if (!relevant)
            return;
    }
    CopyMasterValues(false);
}

void TIB_Dataset::MasterStateChanged()
{
    // A master's open, close or edit does not by itself re-execute the
    // detail; the data change that goes with it does.
}

void TIB_Dataset::CopyMasterValues(bool fromExecute)
{
    TIB_Dataset* m = MasterDataset();
    if (!m || !m->Prepared() || !Prepared())
        return;
    if (masterChangeLevel_ > 0) {
        ++masterChangesSeen_;
        return;
    }
    masterChangesSeen_ = 0;
    bool changed = false;
    auto assign = [&](TIB_Column* param, const std::string& masterName) {
        if (!param)
            return;
        std::string before, after;
        AppendValue(before, *param);
        TIB_Column* source = m->Fields().FindByName(masterName);
        if (source)
            param->Assign(*source);
        else
            param->SetIsNull(true);
        AppendValue(after, *param);
        if (before != after)
            changed = true;
    };
    {
        CountScope level(masterChangeLevel_);
        for (;;) {
            const int seen = masterChangesSeen_;
            for (size_t i = 0; i < masterLinks_.size(); ++i) {
                const std::string master = Trim(SplitQualifiedName(SplitNameValue(masterLinks_[i]).value).second);
                assign(Params().FindByName(MasterLinkParamName(static_cast<int>(i))), master);
            }
            for (const std::string& line : masterParamLinks_) {
                IB_NameValue nv = SplitNameValue(line);
                assign(Params().FindByName(Trim(nv.name)), Trim(SplitQualifiedName(nv.value).second));
            }
            if (masterChangesSeen_ == seen)
                break;
        }
    }
    if (changed && !fromExecute)
        ParamsChanged();
}

void TIB_Dataset::ParamsChanged()
{
    if (!Active() || NeedToPost() || posting_ || ConnectionEnding())
        return;
    // A master closed by the end of its transaction: this detail is closed
    // by the same end, not opened again inside it.
    if (userOf_) {
        switch (userOf_->TransactionState()) {
        case TIB_TransactionState::tsCommitPending:
        case TIB_TransactionState::tsCommitRefreshPending:
        case TIB_TransactionState::tsRollbackPending:
        case TIB_TransactionState::tsRollbackRefreshPending: return;
        default: break;
        }
    }
    if (callbackLevel_ > 0)
        abortRequested_ = true;
    SysReopen();
}

} // namespace varnel::db
