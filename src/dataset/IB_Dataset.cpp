// TIB_Dataset: construction, states, notifications, prepare/unprepare, transaction registration, fetch callbacks.
#include "dataset/IB_Dataset.h"

#include "db/IB_Connection.h"

#include <algorithm>

namespace varnel::db {

namespace {

// dssDelete counts as well, so a dataset in delete state also needs a post.
bool IsEditState(TIB_DatasetState S)
{
    return S == TIB_DatasetState::dssEdit || S == TIB_DatasetState::dssInsert || S == TIB_DatasetState::dssDelete;
}

} // namespace

// --- construction ---------------------------------------------------------------

TIB_Dataset::TIB_Dataset(std::shared_ptr<TIB_Session> ASession)
    : TIB_Statement(std::move(ASession)), FMasterLink(std::make_unique<TIB_MasterDataLink>(*this)),
      FUpdateSql(std::make_unique<TIB_UpdateSQL>(*this))
{
}

TIB_Dataset::~TIB_Dataset()
{
    // Marked as destroying first, so every Notify* call and RunEvent below stays silent.
    SetDestroying();
    // Discards unposted edits and gives back this dataset's share of the transaction's
    // post-pending count, keeping that count balanced.
    if (NeedToPost()) {
        Fields().RestoreOldValues();
        if (FUserOf)
            FUserOf->AdjustPostPending(-1);
    }
    FState = TIB_DatasetState::dssInactive;
    FUpdateSql->Unprepare();
    FMasterLink->SetDataSource(nullptr);
    // Iterates over a copy of the list, and every data source forgets its pointer to this dataset.
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->DatasetGone();
    FDataSources.clear();
    if (FUserOf)
        FUserOf->UnregisterUser(this);
    FUserOf = nullptr;
}

// --- state ---------------------------------------------------------------------------

bool TIB_Dataset::Active() const
{
    return FState != TIB_DatasetState::dssInactive && FState != TIB_DatasetState::dssPrepared;
}

bool TIB_Dataset::NeedToPost() const { return IsEditState(FState); }

void TIB_Dataset::SetState(TIB_DatasetState S)
{
    if (S == FState)
        return;
    // The transaction's count changes only when a state change crosses the edit boundary. Browse
    // to Edit adds 1, Edit to Insert adds nothing, and Insert to Browse subtracts 1.
    const bool before = NeedToPost();
    FState = S;
    const bool after = NeedToPost();
    if (before != after && FUserOf)
        FUserOf->AdjustPostPending(after ? 1 : -1);
    NotifyStateChanged();
}

void TIB_Dataset::RunEvent(const TIB_DatasetEvent& E)
{
    if (E && !Destroying())
        E(*this);
}

bool TIB_Dataset::ConnectionEnding() const
{
    TIB_Connection* c = IB_Connection();
    if (!c)
        return false;
    auto s = c->ConnectionStatus();
    return s == TIB_ConnectionStatus::csDisconnectPending || s == TIB_ConnectionStatus::csDropPending;
}

// --- notifications --------------------------------------------------------------------

void TIB_Dataset::AddDataSource(TIB_DataSource* Ds, bool AtFront)
{
    // Erasing first keeps each data source in the list once; the front is used for sources that
    // serve details.
    std::erase(FDataSources, Ds);
    if (AtFront)
        FDataSources.insert(FDataSources.begin(), Ds);
    else
        FDataSources.push_back(Ds);
}

void TIB_Dataset::RemoveDataSource(TIB_DataSource* Ds) { std::erase(FDataSources, Ds); }

void TIB_Dataset::NotifyStateChanged()
{
    if (Destroying())
        return;
    // This counter is separate from the data sources' own counters and defers only state and data
    // changes.
    if (FControlsDisabled > 0) {
        FStateDue = true;
        return;
    }
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->StateChanged();
}

void TIB_Dataset::NotifyDataChange(TIB_Column* Column)
{
    if (Destroying())
        return;
    if (FControlsDisabled > 0) {
        FDataDue = true;
        return;
    }
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->DataChange(Column);
}

void TIB_Dataset::NotifyLayoutChanged()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->LayoutChanged();
}

void TIB_Dataset::NotifyOrderingChanged()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->OrderingChanged();
}

void TIB_Dataset::NotifyBufferChanged(int RowNum)
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->BufferChanged(RowNum);
}

void TIB_Dataset::NotifyUpdateData()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->UpdateData();
}

void TIB_Dataset::NotifyCheckBrowseMode()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(FDataSources))
        ds->NotifyCheckBrowseMode();
}

void TIB_Dataset::DisableControls() { ++FControlsDisabled; }

void TIB_Dataset::EnableControls()
{
    if (FControlsDisabled == 0)
        return;
    if (--FControlsDisabled > 0)
        return;
    // A pending AfterScroll also forces a data change. The replay order is state, then
    // AfterScroll, then a whole-row data change.
    const bool state = FStateDue, scroll = FAfterScrollDue, data = FDataDue || FAfterScrollDue;
    FStateDue = FAfterScrollDue = FDataDue = false;
    if (state)
        NotifyStateChanged();
    if (scroll)
        RunEvent(AfterScroll);
    if (data)
        NotifyDataChange(nullptr);
}

void TIB_Dataset::EnableControlsQuietly() noexcept
{
    // Any exception from the replayed notifications or from AfterScroll is swallowed.
    try {
        EnableControls();
    } catch (...) {
    }
}

void TIB_Dataset::RunAfterScroll()
{
    // While controls are disabled, AfterScroll is deferred to EnableControls.
    if (FControlsDisabled > 0)
        FAfterScrollDue = true;
    else
        RunEvent(AfterScroll);
}

// --- prepare / unprepare -----------------------------------------------------------------

void TIB_Dataset::SysPrepared()
{
    TIB_Row& f = Fields();
    FServerDefs.clear();
    FRequired.assign(static_cast<size_t>(f.ColumnCount()), false);
    // Calculated columns are left out of FServerDefs and stay false in FRequired, so FRequired is
    // indexed like the Fields columns.
    for (int i = 0; i < f.ColumnCount(); ++i) {
        const TIB_Column& c = f.Columns(i);
        if (!c.IsCalculated()) {
            FServerDefs.push_back(c.Def());
            FRequired[static_cast<size_t>(i)] = !c.IsNullable();
        }
    }
    // When the columns were rebuilt, the update statements built for the old layout are
    // unprepared.
    if (f.Generation() != FFieldsGeneration) {
        FUpdateSql->Unprepare();
        FFieldsGeneration = f.Generation();
    }
    ResolveKeyColumns();
    RegisterWithTransaction();
}


void TIB_Dataset::SysAfterPrepare()
{
    // Only an inactive dataset moves to dssPrepared, because preparing again must not end an open
    // dataset's state.
    if (FState == TIB_DatasetState::dssInactive)
        SetState(TIB_DatasetState::dssPrepared);
    NotifyLayoutChanged();
    // OnOrderingChanged runs only when no ordering change is in progress.
    if (FOrderingChangeLevel == 0)
        RunEvent(OnOrderingChanged);
}

void TIB_Dataset::SysBeforeUnprepare()
{
    // An open dataset is closed before unprepare.
    if (Active())
        SysCloseDataset(Destroying());
}

void TIB_Dataset::SysUnprepared()
{
    FUpdateSql->Unprepare();
    FKeyIndexes.clear();
    FKeyRelName.clear();
    FServerDefs.clear();
    FRequired.clear();
    SetState(TIB_DatasetState::dssInactive);
    NotifyLayoutChanged();
}

void TIB_Dataset::SysBeforeExecute() { CopyMasterValues(true); }

void TIB_Dataset::SysDeallocate()
{
    if (Active())
        SysCloseDataset(true);
    FPrimaryKeyCache.clear();
    FUpdateSql->Unprepare();
    TIB_Statement::SysDeallocate();
}

void TIB_Dataset::SysConnectionGone()
{
    // Close errors are ignored, since the connection is already gone. The state is then set
    // directly, and the two notifications are sent explicitly.
    if (Active()) {
        try {
            SysCloseDataset(true);
        } catch (...) {
        }
    }
    FPrimaryKeyCache.clear();
    TIB_Statement::SysConnectionGone();
    FKeyIndexes.clear();
    FServerDefs.clear();
    FState = TIB_DatasetState::dssInactive;
    NotifyLayoutChanged();
    NotifyStateChanged();
}

void TIB_Dataset::SysTransactionGone()
{
    TIB_Statement::SysTransactionGone();
    FUserOf = nullptr;
}

void TIB_Dataset::RegisterWithTransaction()
{
    // EffectiveTransaction registers the statement, which calls SysRegistered.
    if (IB_Connection())
        EffectiveTransaction();
    else if (IB_Transaction())
        SysRegistered(IB_Transaction());
}

void TIB_Dataset::SysRegistered(TIB_Transaction* T)
{
    // On a move to another transaction, a pending post is carried from the old transaction's count
    // to the new one's.
    if (T == FUserOf)
        return;
    const bool pending = NeedToPost();
    if (FUserOf) {
        FUserOf->UnregisterUser(this);
        if (pending)
            FUserOf->AdjustPostPending(-1);
    }
    FUserOf = T;
    if (T) {
        T->RegisterUser(this);
        if (pending)
            T->AdjustPostPending(+1);
    }
}

void TIB_Dataset::BuildLikeFields(TIB_Row& Row) const
{
    TIB_RowOptions options;
    options.Dialect = SQLDialect();
    options.NoTrimming = IB_Connection() && IB_Connection()->DefaultNoTrimming();
    Row.Build(FServerDefs, FCalcDefs, options);
    // Fails when the row built from these definitions has a record size different from the
    // statement's Fields.
    if (Row.RecordSize() != const_cast<TIB_Dataset*>(this)->Fields().RecordSize())
        throw EIB_DatasetError("Row buffer layout differs from the statement's columns");
}

// --- transaction user ----------------------------------------------------------------------------------------

void TIB_Dataset::PostForTransaction() { SysPost(false); }

void TIB_Dataset::CancelForTransaction() { Cancel(); }

void TIB_Dataset::EndOfTransaction(bool Commit, bool Closing)
{
    if (!Active())
        return;
    // Closing, a rollback or caClose closes the dataset, and a rollback also cancels. caFetchAll
    // keeps it open with every row fetched. Any other commit action closes it and reopens it once
    // the transaction has ended.
    if (Closing || !Commit || FCommitAction == TIB_CommitAction::caClose) {
        SysCloseDataset(!Commit);
    } else if (FCommitAction == TIB_CommitAction::caFetchAll) {
        SysFetchAll();
    } else {
        SysCloseDataset(false);
        FReopenAfterTransaction = true;
    }
}

void TIB_Dataset::AfterEndOfTransaction(bool)
{
    if (!FReopenAfterTransaction)
        return;
    FReopenAfterTransaction = false;
    // The reopen is skipped when the dataset is being destroyed or the connection is down; the
    // flag is cleared either way.
    if (!Destroying() && IB_Connection() && IB_Connection()->Connected())
        Open();
}

// --- fetch callbacks -------------------------------------------------------------------------------------------

void TIB_Dataset::BeginCallbackFetch()
{
    // Nested fetches share one busy period and one csInit callback; only the outer call starts
    // them.
    if (FCallbackLevel++ > 0)
        return;
    FCallbackStart = FCallbackLast = Session().TickCount();
    FAbortRequested = false;
    Session().BeginBusy();
    // A negative increment turns progress callbacks off completely.
    if (FCallbackInc >= 0)
        RaiseCallback(TIB_CallbackStatus::csInit, 0);
}

void TIB_Dataset::AfterCallbackRow(long Rows)
{
    if (FCallbackLevel == 0 || FCallbackInc < 0 || FCallbackFrozen > 0)
        return;
    // With an increment of 100, row 250 returns here, while row 300 goes on to the time check.
    if (FCallbackInc > 0 && Rows % FCallbackInc != 0)
        return;
    if (FCallbackInc > 0) {
        const std::int64_t now = Session().TickCount();
        // A refresh is raised only after the initial interval since the start, and then at most
        // once per refresh interval.
        if (now - FCallbackStart > FCallbackInitInt && now - FCallbackLast >= FCallbackRefreshInt) {
            FCallbackLast = now;
            RaiseCallback(TIB_CallbackStatus::csRefresh, Rows);
        }
    }
    // Message processing runs at every row when the increment is 0. An exception from it is shown
    // and turned into an abort request.
    try {
        Session().ProcessMessages();
    } catch (const std::exception& e) {
        FAbortRequested = true;
        Session().ShowException(e);
    }
}

void TIB_Dataset::EndCallbackFetch(long Rows)
{
    // Only the outermost end closes the busy period and raises csFinal.
    if (FCallbackLevel == 0 || --FCallbackLevel > 0)
        return;
    Session().EndBusy();
    if (FCallbackInc >= 0)
        RaiseCallback(TIB_CallbackStatus::csFinal, Rows);
}

void TIB_Dataset::RaiseCallback(TIB_CallbackStatus Status, long Rows)
{
    bool abort = false;
    // The dataset's own handler takes precedence over the session-wide fetch progress handler;
    // either one can request an abort.
    if (OnCallback)
        OnCallback(*this, Status, Rows, abort);
    else if (Session().OnFetchProgress)
        Session().OnFetchProgress(*this, Status, Rows, abort);
    if (abort)
        FAbortRequested = true;
}

} // namespace varnel::db
