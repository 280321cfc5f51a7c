// TIB_Dataset: construction, states, notifications, prepare/unprepare, transaction registration, fetch callbacks.
#include "dataset/IB_Dataset.h"

#include "db/IB_Connection.h"

#include <algorithm>

namespace varnel::db {

namespace {

bool IsEditState(TIB_DatasetState s)
{
    return s == TIB_DatasetState::dssEdit || s == TIB_DatasetState::dssInsert || s == TIB_DatasetState::dssDelete;
}

} // namespace

// --- construction ---------------------------------------------------------------

TIB_Dataset::TIB_Dataset(std::shared_ptr<TIB_Session> session)
    : TIB_Statement(std::move(session)), masterLink_(std::make_unique<TIB_MasterDataLink>(*this)),
      updateSQL_(std::make_unique<TIB_UpdateSQL>(*this))
{
}

TIB_Dataset::~TIB_Dataset()
{
    SetDestroying();
    if (NeedToPost()) {
        Fields().RestoreOldValues();
        if (userOf_)
            userOf_->AdjustPostPending(-1);
    }
    state_ = TIB_DatasetState::dssInactive;
    updateSQL_->Unprepare();
    masterLink_->SetDataSource(nullptr);
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->DatasetGone();
    dataSources_.clear();
    if (userOf_)
        userOf_->UnregisterUser(this);
    userOf_ = nullptr;
}

// --- state ---------------------------------------------------------------------------

bool TIB_Dataset::Active() const
{
    return state_ != TIB_DatasetState::dssInactive && state_ != TIB_DatasetState::dssPrepared;
}

bool TIB_Dataset::NeedToPost() const { return IsEditState(state_); }

void TIB_Dataset::SetState(TIB_DatasetState s)
{
    if (s == state_)
        return;
    const bool before = NeedToPost();
    state_ = s;
    const bool after = NeedToPost();
    if (before != after && userOf_)
        userOf_->AdjustPostPending(after ? 1 : -1);
    NotifyStateChanged();
}

void TIB_Dataset::RunEvent(const TIB_DatasetEvent& e)
{
    if (e && !Destroying())
        e(*this);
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

void TIB_Dataset::AddDataSource(TIB_DataSource* ds, bool atFront)
{
    std::erase(dataSources_, ds);
    if (atFront)
        dataSources_.insert(dataSources_.begin(), ds);
    else
        dataSources_.push_back(ds);
}

void TIB_Dataset::RemoveDataSource(TIB_DataSource* ds) { std::erase(dataSources_, ds); }

void TIB_Dataset::NotifyStateChanged()
{
    if (Destroying())
        return;
    if (controlsDisabled_ > 0) {
        stateDue_ = true;
        return;
    }
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->StateChanged();
}

void TIB_Dataset::NotifyDataChange(TIB_Column* column)
{
    if (Destroying())
        return;
    if (controlsDisabled_ > 0) {
        dataDue_ = true;
        return;
    }
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->DataChange(column);
}

void TIB_Dataset::NotifyLayoutChanged()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->LayoutChanged();
}

void TIB_Dataset::NotifyOrderingChanged()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->OrderingChanged();
}

void TIB_Dataset::NotifyBufferChanged(int rowNum)
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->BufferChanged(rowNum);
}

void TIB_Dataset::NotifyUpdateData()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->UpdateData();
}

void TIB_Dataset::NotifyCheckBrowseMode()
{
    if (Destroying())
        return;
    for (TIB_DataSource* ds : std::vector<TIB_DataSource*>(dataSources_))
        ds->NotifyCheckBrowseMode();
}

void TIB_Dataset::DisableControls() { ++controlsDisabled_; }

void TIB_Dataset::EnableControls()
{
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ > 0)
        return;
    const bool state = stateDue_, scroll = afterScrollDue_, data = dataDue_ || afterScrollDue_;
    stateDue_ = afterScrollDue_ = dataDue_ = false;
    if (state)
        NotifyStateChanged();
    if (scroll)
        RunEvent(AfterScroll);
    if (data)
        NotifyDataChange(nullptr);
}

void TIB_Dataset::EnableControlsQuietly() noexcept
{
    try {
        EnableControls();
    } catch (...) {
    }
}

void TIB_Dataset::RunAfterScroll()
{
    if (controlsDisabled_ > 0)
        afterScrollDue_ = true;
    else
        RunEvent(AfterScroll);
}

// --- prepare / unprepare -----------------------------------------------------------------

void TIB_Dataset::SysPrepared()
{
    TIB_Row& f = Fields();
    serverDefs_.clear();
    required_.assign(static_cast<size_t>(f.ColumnCount()), false);
    for (int i = 0; i < f.ColumnCount(); ++i) {
        const TIB_Column& c = f.Columns(i);
        if (!c.IsCalculated()) {
            serverDefs_.push_back(c.Def());
            required_[static_cast<size_t>(i)] = !c.IsNullable();
        }
    }
    if (f.Generation() != fieldsGeneration_) {
        updateSQL_->Unprepare();
        fieldsGeneration_ = f.Generation();
    }
    ResolveKeyColumns();
    RegisterWithTransaction();
}


void TIB_Dataset::SysAfterPrepare()
{
    if (state_ == TIB_DatasetState::dssInactive)
        SetState(TIB_DatasetState::dssPrepared);
    NotifyLayoutChanged();
    if (orderingChangeLevel_ == 0)
        RunEvent(OnOrderingChanged);
}

void TIB_Dataset::SysBeforeUnprepare()
{
    if (Active())
        SysCloseDataset(Destroying());
}

void TIB_Dataset::SysUnprepared()
{
    updateSQL_->Unprepare();
    keyIndexes_.clear();
    keyRelName_.clear();
    serverDefs_.clear();
    required_.clear();
    SetState(TIB_DatasetState::dssInactive);
    NotifyLayoutChanged();
}

void TIB_Dataset::SysBeforeExecute() { CopyMasterValues(true); }

void TIB_Dataset::SysDeallocate()
{
    if (Active())
        SysCloseDataset(true);
    primaryKeyCache_.clear();
    updateSQL_->Unprepare();
    TIB_Statement::SysDeallocate();
}

void TIB_Dataset::SysConnectionGone()
{
    if (Active()) {
        try {
            SysCloseDataset(true);
        } catch (...) {
        }
    }
    primaryKeyCache_.clear();
    TIB_Statement::SysConnectionGone();
    keyIndexes_.clear();
    serverDefs_.clear();
    state_ = TIB_DatasetState::dssInactive;
    NotifyLayoutChanged();
    NotifyStateChanged();
}

void TIB_Dataset::SysTransactionGone()
{
    TIB_Statement::SysTransactionGone();
    userOf_ = nullptr;
}

void TIB_Dataset::RegisterWithTransaction()
{
    // EffectiveTransaction registers the statement, which calls SysRegistered.
    if (IB_Connection())
        EffectiveTransaction();
    else if (IB_Transaction())
        SysRegistered(IB_Transaction());
}

void TIB_Dataset::SysRegistered(TIB_Transaction* t)
{
    if (t == userOf_)
        return;
    const bool pending = NeedToPost();
    if (userOf_) {
        userOf_->UnregisterUser(this);
        if (pending)
            userOf_->AdjustPostPending(-1);
    }
    userOf_ = t;
    if (t) {
        t->RegisterUser(this);
        if (pending)
            t->AdjustPostPending(+1);
    }
}

void TIB_Dataset::BuildLikeFields(TIB_Row& row) const
{
    TIB_RowOptions options;
    options.Dialect = SQLDialect();
    options.NoTrimming = IB_Connection() && IB_Connection()->DefaultNoTrimming();
    row.Build(serverDefs_, calcDefs_, options);
    if (row.RecordSize() != const_cast<TIB_Dataset*>(this)->Fields().RecordSize())
        throw EIB_DatasetError("Row buffer layout differs from the statement's columns");
}

// --- transaction user ----------------------------------------------------------------------------------------

void TIB_Dataset::PostForTransaction() { SysPost(false); }

void TIB_Dataset::CancelForTransaction() { Cancel(); }

void TIB_Dataset::EndOfTransaction(bool commit, bool closing)
{
    if (!Active())
        return;
    if (closing || !commit || commitAction_ == TIB_CommitAction::caClose) {
        SysCloseDataset(!commit);
    } else if (commitAction_ == TIB_CommitAction::caFetchAll) {
        SysFetchAll();
    } else {
        SysCloseDataset(false);
        reopenAfterTransaction_ = true;
    }
}

void TIB_Dataset::AfterEndOfTransaction(bool)
{
    if (!reopenAfterTransaction_)
        return;
    reopenAfterTransaction_ = false;
    if (!Destroying() && IB_Connection() && IB_Connection()->Connected())
        Open();
}

// --- fetch callbacks -------------------------------------------------------------------------------------------

void TIB_Dataset::BeginCallbackFetch()
{
    if (callbackLevel_++ > 0)
        return;
    callbackStart_ = callbackLast_ = Session().TickCount();
    abortRequested_ = false;
    Session().BeginBusy();
    if (callbackInc_ >= 0)
        RaiseCallback(TIB_CallbackStatus::csInit, 0);
}

void TIB_Dataset::AfterCallbackRow(long rows)
{
    if (callbackLevel_ == 0 || callbackInc_ < 0 || callbackFrozen_ > 0)
        return;
    if (callbackInc_ > 0 && rows % callbackInc_ != 0)
        return;
    if (callbackInc_ > 0) {
        const std::int64_t now = Session().TickCount();
        if (now - callbackStart_ > callbackInitInt_ && now - callbackLast_ >= callbackRefreshInt_) {
            callbackLast_ = now;
            RaiseCallback(TIB_CallbackStatus::csRefresh, rows);
        }
    }
    try {
        Session().ProcessMessages();
    } catch (const std::exception& e) {
        abortRequested_ = true;
        Session().ShowException(e);
    }
}

void TIB_Dataset::EndCallbackFetch(long rows)
{
    if (callbackLevel_ == 0 || --callbackLevel_ > 0)
        return;
    Session().EndBusy();
    if (callbackInc_ >= 0)
        RaiseCallback(TIB_CallbackStatus::csFinal, rows);
}

void TIB_Dataset::RaiseCallback(TIB_CallbackStatus status, long rows)
{
    bool abort = false;
    if (OnCallback)
        OnCallback(*this, status, rows, abort);
    else if (Session().OnFetchProgress)
        Session().OnFetchProgress(*this, status, rows, abort);
    if (abort)
        abortRequested_ = true;
}

} // namespace varnel::db
