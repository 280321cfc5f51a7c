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

bool TIB_Dataset::IsDetailOf(const TIB_Dataset* Other) const
{
    const TIB_Dataset* d = this;
    // Walks up the master chain; the bound of 1000 steps ends the walk even if the chain loops.
    for (int guard = 0; d && guard < 1000; ++guard) {
        const TIB_Dataset* m = d->MasterDataset();
        if (m == Other)
            return true;
        d = m;
    }
    return false;
}

void TIB_Dataset::SetMasterSource(TIB_DataSource* Ds)
{
    if (Ds == MasterSource())
        return;
    // A master that is this dataset, or one of its own details, would form a cycle and is refused.
    if (Ds && Ds->Dataset() && (Ds->Dataset() == this || Ds->Dataset()->IsDetailOf(this)))
        throw EIB_DatasetError("Circular reference not allowed");
    // The statement is unprepared only when the linked status flips, that is master links exist
    // and the master goes from none to some or back; swapping one master for another keeps it
    // prepared.
    const bool linkedBefore = MasterSource() != nullptr && !FMasterLinks.empty();
    const bool linkedAfter = Ds != nullptr && !FMasterLinks.empty();
    if (linkedBefore != linkedAfter && Prepared() && !FAssembling)
        Unprepare();
    // The link's assignment copies the new master's values at once.
    FMasterLink->SetDataSource(Ds);
}

void TIB_Dataset::SetMasterLinks(const TIB_StringList& V)
{
    if (V == FMasterLinks)
        return;
    FMasterLinks = V;
    if (FAssembling)
        return;
    if (Prepared())
        Unprepare();
    InvalidateSQL();
}

std::string TIB_Dataset::MasterLinkParamName(int I) const
{
    // An index outside the links gives an empty name.
    if (I < 0 || I >= static_cast<int>(FMasterLinks.size()))
        return {};
    // The name comes from the detail side of the link: the column is unquoted or upper-cased, cut
    // to 30 characters, then wrapped. Example: link 0 with detail side ORDERS.CUST_ID gives
    // MLNK_CUST_ID_0, formatted for the dialect.
    const std::string detail = Trim(SplitNameValue(FMasterLinks[static_cast<size_t>(I)]).name);
    const std::string col = Trim(SplitQualifiedName(detail).second);
    std::string c = IsQuoted(col) ? Unquote(col) : UpperCase(col);
    if (c.size() > 30)
        c.resize(30);
    const int dialect = IB_Connection() ? IB_Connection()->SQLDialect() : SQLDialect();
    return FormatIdentifier(dialect, "MLNK_" + c + "_" + std::to_string(I));
}

void TIB_Dataset::MasterDataChange(TIB_Column* MasterColumn)
{
    if (Destroying())
        return;
    // A null column means the whole master row changed; otherwise only a column named on the
    // master side of a link or param link triggers the copy.
    if (MasterColumn) {
        bool relevant = false;
        for (const std::string& line : FMasterLinks) {
            const std::string master = Trim(SplitQualifiedName(SplitNameValue(line).value).second);
            if (SameColumnName(master, MasterColumn->FieldName()) || SameColumnName(master, MasterColumn->SQLName()))
                relevant = true;
        }
        for (const std::string& line : FMasterParamLinks) {
            const std::string master = Trim(SplitQualifiedName(SplitNameValue(line).value).second);
            if (SameColumnName(master, MasterColumn->FieldName()) || SameColumnName(master, MasterColumn->SQLName()))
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

void TIB_Dataset::CopyMasterValues(bool FromExecute)
{
    TIB_Dataset* m = MasterDataset();
    if (!m || !m->Prepared() || !Prepared())
        return;
    // A nested call made while values are being copied only counts itself; the outer loop sees the
    // count and runs another pass.
    if (FMasterChangeLevel > 0) {
        ++FMasterChangesSeen;
        return;
    }
    FMasterChangesSeen = 0;
    bool changed = false;
    // Each parameter is encoded before and after the assignment, so changed is set only when a
    // value really differs; a master column that is not found makes the parameter null.
    auto assign = [&](TIB_Column* Param, const std::string& MasterName) {
        if (!Param)
            return;
        std::string before, after;
        AppendValue(before, *Param);
        TIB_Column* source = m->Fields().FindByName(MasterName);
        if (source)
            Param->Assign(*source);
        else
            Param->SetIsNull(true);
        AppendValue(after, *Param);
        if (before != after)
            changed = true;
    };
    {
        CountScope level(FMasterChangeLevel);
        // Passes repeat until one finishes with no nested change seen, so the parameters end up
        // with the master's latest values.
        for (;;) {
            const int seen = FMasterChangesSeen;
            for (size_t i = 0; i < FMasterLinks.size(); ++i) {
                const std::string master = Trim(SplitQualifiedName(SplitNameValue(FMasterLinks[i]).value).second);
                assign(Params().FindByName(MasterLinkParamName(static_cast<int>(i))), master);
            }
            for (const std::string& line : FMasterParamLinks) {
                IB_NameValue nv = SplitNameValue(line);
                assign(Params().FindByName(Trim(nv.name)), Trim(SplitQualifiedName(nv.value).second));
            }
            if (FMasterChangesSeen == seen)
                break;
        }
    }
    // Only a real change outside an execute triggers ParamsChanged; with FromExecute the values
    // are copied but no reopen is asked for.
    if (changed && !FromExecute)
        ParamsChanged();
}

void TIB_Dataset::ParamsChanged()
{
    // No reopen while inactive, during a pending edit or insert, during a post or while the
    // connection is ending.
    if (!Active() || NeedToPost() || FPosting || ConnectionEnding())
        return;
    // A master closed by the end of its transaction: this detail is closed
    // by the same end, not opened again inside it.
    if (FUserOf) {
        switch (FUserOf->TransactionState()) {
        case TIB_TransactionState::tsCommitPending:
        case TIB_TransactionState::tsCommitRefreshPending:
        case TIB_TransactionState::tsRollbackPending:
        case TIB_TransactionState::tsRollbackRefreshPending: return;
        default: break;
        }
    }
    // Inside a callback, FAbortRequested is set before the reopen.
    if (FCallbackLevel > 0)
        FAbortRequested = true;
    SysReopen();
}

} // namespace varnel::db
