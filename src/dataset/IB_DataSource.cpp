/*
 * Fans dataset notifications out to the attached links, and sends the links' requests back to the
 * dataset. TIB_Dataset calls the notification members of each data source, and ForLinks passes
 * them to the links in list order. It walks a snapshot of the list and skips any link detached
 * during the walk. FDisabled suspends every link, while FInterfaceDisabled holds back only control
 * links. A state change or data change that is suppressed this way is kept as a pending flag and
 * replayed once when its counter returns to zero. Master links are kept at the front of the list,
 * so detail datasets are brought up to date before the master's controls.
 */
#include "dataset/IB_DataSource.h"

#include "dataset/IB_Dataset.h"

#include <algorithm>

namespace varnel::db {

// --- TIB_DataSource -------------------------------------------------------------

TIB_DataSource::TIB_DataSource() = default;

// Detaches from the dataset first so it stops calling in. The links only lose their pointer and
// are not notified, so their own destructors never call RemoveLink on this object once it is gone.
TIB_DataSource::~TIB_DataSource()
{
    if (FDataset)
        FDataset->RemoveDataSource(this);
    FDataset = nullptr;
    for (TIB_DataLink* link : std::vector<TIB_DataLink*>(FLinks)) {
        link->FDataSource = nullptr;
        link->FEditing = false;
    }
    FLinks.clear();
}

void TIB_DataSource::SetDataset(TIB_Dataset* Dataset)
{
    if (Dataset == FDataset)
        return;
    // Set when any link is a master link; AddDataSource then puts this data source at the front of
    // the new dataset's list.
    bool hasMasterLinks = false;
    for (TIB_DataLink* link : FLinks) {
        if (link->IsControlLink())
            continue;
        hasMasterLinks = true;
        TIB_Dataset& detail = static_cast<TIB_MasterDataLink*>(link)->Detail();
        // Rejects the new dataset when it is the detail of one of the master links, or a detail of
        // that detail, since that would form a master/detail loop.
        if (Dataset && (Dataset == &detail || Dataset->IsDetailOf(&detail)))
            throw EIB_DatasetError("Circular reference not allowed");
    }
    if (FDataset)
        FDataset->RemoveDataSource(this);
    FDataset = Dataset;
    if (FDataset)
        FDataset->AddDataSource(this, hasMasterLinks);
    // Each link is checked again before use because an earlier link's SysAssignment hooks may have
    // detached it.
    for (TIB_DataLink* link : std::vector<TIB_DataLink*>(FLinks))
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->SysAssignment();
}

// Toggling the flag re-sends a full assignment to every link, whatever the disable counters are.
void TIB_DataSource::SetEnabled(bool V)
{
    if (V == FEnabled)
        return;
    FEnabled = V;
    for (TIB_DataLink* link : std::vector<TIB_DataLink*>(FLinks))
        link->SysAssignment();
}

TIB_DatasetState TIB_DataSource::State() const
{
    return FDataset ? FDataset->State() : TIB_DatasetState::dssInactive;
}

bool TIB_DataSource::Modifying() const
{
    const TIB_DatasetState s = State();
    return s == TIB_DatasetState::dssSearch || s == TIB_DatasetState::dssEdit || s == TIB_DatasetState::dssInsert;
}

void TIB_DataSource::AddLink(TIB_DataLink* Link, bool AtFront)
{
    // Erasing first means a second attach moves the link instead of adding a duplicate entry.
    std::erase(FLinks, Link);
    if (AtFront)
        FLinks.insert(FLinks.begin(), Link);
    else
        FLinks.push_back(Link);
    // Details are brought up to date before the master's controls.
    if (AtFront && FDataset)
        FDataset->AddDataSource(this, true);
}

void TIB_DataSource::RemoveLink(TIB_DataLink* Link) { std::erase(FLinks, Link); }

// A link is held only while DisableInterface is in force, and only when it is a control link.
bool TIB_DataSource::Held(const TIB_DataLink* Link) const
{
    return FInterfaceDisabled > 0 && Link->IsControlLink();
}

template <class TFn> void TIB_DataSource::ForLinks(bool RecordHeld, TFn F)
{
    for (TIB_DataLink* link : std::vector<TIB_DataLink*>(FLinks)) {
        if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
            continue; // detached meanwhile
        if (RecordHeld && Held(link))
            continue;
        F(link);
    }
}

void TIB_DataSource::DisableControls() { ++FDisabled; }

// An extra enable at count 0 is ignored. For example, two disables followed by one enable leave
// the count at 1, and nothing is delivered yet.
void TIB_DataSource::EnableControls()
{
    if (FDisabled == 0 || --FDisabled > 0)
        return;
    DeliverPending(false);
}

void TIB_DataSource::DisableInterface() { ++FInterfaceDisabled; }

void TIB_DataSource::EnableInterface()
{
    if (FInterfaceDisabled == 0 || --FInterfaceDisabled > 0)
        return;
    DeliverPending(true);
}

void TIB_DataSource::DeliverPending(bool ControlLinksOnly)
{
    // The flags are cleared before the Enabled check, so anything pending while the source is
    // disabled is dropped rather than kept.
    bool& state = ControlLinksOnly ? FPendingInterfaceState : FPendingState;
    bool& data = ControlLinksOnly ? FPendingInterfaceData : FPendingData;
    const bool s = state, d = data;
    state = data = false;
    if (!FEnabled)
        return;
    // Replaying through StateChanged and DataChange applies any interface hold still in force; the
    // column is null, so the replay is always a whole-row change.
    if (!ControlLinksOnly) {
        if (s)
            StateChanged();
        if (d)
            DataChange(nullptr);
        return;
    }
    // Only control links are replayed here, because master links were never held.
    ForLinks(true, [&](TIB_DataLink* Link) {
        if (!Link->IsControlLink())
            return;
        if (s)
            Link->SysStateChanged();
        if (d)
            Link->DeliverDataChange(nullptr);
    });
}

// AutoEdit acts only from dssBrowse. When the dataset is already in edit, insert or search, the
// method returns true without calling Edit.
bool TIB_DataSource::Modify()
{
    if (!FDataset)
        return false;
    if (FDataset->State() == TIB_DatasetState::dssBrowse && FAutoEdit)
        FDataset->Edit();
    return Modifying();
}

void TIB_DataSource::Edit()
{
    if (FDataset)
        FDataset->Edit();
}

void TIB_DataSource::CheckBrowseMode()
{
    if (FDataset)
        FDataset->CheckBrowseMode();
}

void TIB_DataSource::StateChanged()
{
    if (!FEnabled)
        return;
    // Any number of state changes made while disabled collapse into one pending flag.
    if (FDisabled > 0) {
        FPendingState = true;
        return;
    }
    ForLinks(false, [&](TIB_DataLink* Link) {
        // Held links only mark the interface flag; the other links still get the change now.
        if (Held(Link))
            FPendingInterfaceState = true;
        else
            Link->SysStateChanged();
    });
}

void TIB_DataSource::DataChange(TIB_Column* Column)
{
    if (!FEnabled)
        return;
    // A single-column change made while disabled is replayed later as a whole-row change.
    if (FDisabled > 0) {
        FPendingData = true;
        return;
    }
    ForLinks(false, [&](TIB_DataLink* Link) {
        if (Held(Link))
            FPendingInterfaceData = true;
        else
            Link->DeliverDataChange(Column);
    });
}

void TIB_DataSource::UpdateData()
{
    // Update-data, check-browse-mode and ordering requests made while disabled are dropped, not
    // deferred, and held links never see them.
    if (!FEnabled || FDisabled > 0)
        return;
    ForLinks(true, [](TIB_DataLink* Link) { Link->SysUpdateData(); });
}

void TIB_DataSource::NotifyCheckBrowseMode()
{
    if (!FEnabled || FDisabled > 0)
        return;
    ForLinks(true, [](TIB_DataLink* Link) { Link->SysCheckBrowseMode(); });
}

void TIB_DataSource::LayoutChanged()
{
    // Layout and buffer changes ignore Enabled and both counters, so bindings and row buffers
    // never go stale.
    ForLinks(false, [](TIB_DataLink* Link) { Link->SysLayoutChanged(); });
}

void TIB_DataSource::OrderingChanged()
{
    if (!FEnabled || FDisabled > 0)
        return;
    ForLinks(true, [](TIB_DataLink* Link) { Link->SysOrderingChanged(); });
}

void TIB_DataSource::BufferChanged(int RowNum)
{
    ForLinks(false, [&](TIB_DataLink* Link) { Link->SysBufferChanged(RowNum); });
}

void TIB_DataSource::DatasetGone()
{
    // Does not call RemoveDataSource, because the dataset clears its own list.
    FDataset = nullptr;
    ForLinks(false, [](TIB_DataLink* Link) { Link->SysAssignment(); });
}

// --- TIB_DataLink -------------------------------------------------------------------

TIB_DataLink::TIB_DataLink() = default;

TIB_DataLink::~TIB_DataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TIB_DataLink::SetDataSource(TIB_DataSource* Ds)
{
    if (Ds == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = Ds;
    // Non-control (master) links go to the front of the list.
    if (Ds)
        Ds->AddLink(this, !IsControlLink());
    SysAssignment();
}

TIB_Dataset* TIB_DataLink::Dataset() const { return FDataSource ? FDataSource->Dataset() : nullptr; }

void TIB_DataLink::UpdateEditing() { FEditing = FDataSource && FDataSource->Modifying(); }

void TIB_DataLink::DeliverDataChange(TIB_Column* Column)
{
    // Reentrancy guard: a data change raised from inside this link's own handler is dropped. The
    // counter is restored even when the handler throws.
    if (FDataChanging > 0)
        return;
    ++FDataChanging;
    try {
        SysDataChange(Column);
    } catch (...) {
        --FDataChanging;
        throw;
    }
    --FDataChanging;
}

void TIB_DataLink::SysStateChanged()
{
    UpdateEditing();
    if (OnStateChanged)
        OnStateChanged(*this);
}

void TIB_DataLink::SysDataChange(TIB_Column* Column)
{
    if (OnDataChange)
        OnDataChange(*this, Column);
}

void TIB_DataLink::SysUpdateData()
{
    if (OnUpdateData)
        OnUpdateData(*this);
}

void TIB_DataLink::SysCheckBrowseMode()
{
    if (OnCheckBrowseMode)
        OnCheckBrowseMode(*this);
}

void TIB_DataLink::SysLayoutChanged()
{
    if (OnLayoutChanged)
        OnLayoutChanged(*this);
}

void TIB_DataLink::SysOrderingChanged()
{
    if (OnOrderingChanged)
        OnOrderingChanged(*this);
}

void TIB_DataLink::SysBufferChanged(int RowNum)
{
    if (OnBufferChanged)
        OnBufferChanged(*this, RowNum);
}

// Runs layout first so a field link is re-bound before the state and data hooks read it.
void TIB_DataLink::SysAssignment()
{
    SysLayoutChanged();
    SysStateChanged();
    DeliverDataChange(nullptr);
}

// --- TIB_FieldDataLink ---------------------------------------------------------------

void TIB_FieldDataLink::SetDataField(const std::string& Name)
{
    if (Name == FDataField)
        return;
    FDataField = Name;
    // The link is re-bound and its mark cleared before the whole-row change, so the control
    // reloads from the new column.
    Bind();
    FModified = false;
    DeliverDataChange(nullptr);
}

void TIB_FieldDataLink::Bind()
{
    FField = nullptr;
    TIB_Dataset* d = Dataset();
    // The column stays null while the dataset is not prepared or the name is empty or unknown.
    if (d && d->Prepared() && !FDataField.empty())
        FField = d->Fields().FindByName(FDataField);
}

bool TIB_FieldDataLink::Modify()
{
    if (!FDataSource || !FField)
        return false;
    // UpdateEditing follows because the state notification to this link may be held back. The mark
    // is set only when the dataset is editing afterwards.
    const bool ok = FDataSource->Modify();
    UpdateEditing();
    if (ok)
        FModified = true;
    return ok;
}

void TIB_FieldDataLink::UpdateRecord() { SysUpdateData(); }

bool TIB_FieldDataLink::FieldIsReadOnly() const
{
    TIB_Dataset* d = Dataset();
    return !FField || !d || d->GetColumnIsReadOnly(*FField);
}

void TIB_FieldDataLink::SysStateChanged()
{
    TIB_DataLink::SysStateChanged();
    if (!FEditing)
        FModified = false;
}

void TIB_FieldDataLink::SysDataChange(TIB_Column* Column)
{
    // A change to another column is ignored. A whole-row change discards the user's modified mark.
    if (Column && Column != FField)
        return;
    if (!Column)
        FModified = false;
    TIB_DataLink::SysDataChange(Column);
}

void TIB_FieldDataLink::SysUpdateData()
{
    UpdateEditing();
    // A value is written only when it is marked, the dataset is editing and a column is bound; the
    // mark is cleared either way.
    if (FModified && FEditing && FField) {
        TIB_DataLink::SysUpdateData();
    }
    FModified = false;
}

void TIB_FieldDataLink::SysCheckBrowseMode()
{
    // The pending control value is written before the browse-mode hook runs.
    SysUpdateData();
    TIB_DataLink::SysCheckBrowseMode();
}

void TIB_FieldDataLink::SysLayoutChanged()
{
    Bind();
    TIB_DataLink::SysLayoutChanged();
}

void TIB_FieldDataLink::SysAssignment()
{
    Bind();
    FModified = false;
    TIB_DataLink::SysAssignment();
}

// --- TIB_MasterDataLink ---------------------------------------------------------------

void TIB_MasterDataLink::SysStateChanged()
{
    // Forwards to the detail instead of running the hooks, skipping a detail that is being
    // destroyed.
    UpdateEditing();
    if (!FDetail.Destroying())
        FDetail.MasterStateChanged();
}

void TIB_MasterDataLink::SysDataChange(TIB_Column* Column)
{
    if (!FDetail.Destroying())
        FDetail.MasterDataChange(Column);
}

void TIB_MasterDataLink::SysCheckBrowseMode()
{
    if (!FDetail.Destroying())
        FDetail.CheckBrowseMode();
}

void TIB_MasterDataLink::SysAssignment()
{
    // Attaching or detaching is passed on as a whole-row master data change.
    UpdateEditing();
    if (!FDetail.Destroying())
        FDetail.MasterDataChange(nullptr);
}

} // namespace varnel::db
