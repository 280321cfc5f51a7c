/*
 * Drives one server transaction over one or more connections. Its options become a transaction
 * parameter block, and the server transaction starts on demand through a single multi-database
 * start. Commits, savepoints and rollbacks move FState through a pending state while events fire.
 * Registered transaction users are asked to post, cancel and end around each commit or rollback,
 * and listed statements have their cursors closed before the server ends the transaction. Each
 * ending step sets its pending state first, puts the previous state back if an event or a post
 * raises, and recomputes the resting state after the server call.
 */
#include "db/IB_Transaction.h"

#include "db/IB_Api.h"
#include "db/IB_Connection.h"
#include "db/IB_Statement.h"

#include <algorithm>
#include <chrono>

namespace varnel::db {

using TS = TIB_TransactionState;

std::vector<std::uint8_t> BuildTPB(const TIB_TPBOptions& O)
{
    // Items go in a fixed order: version, access, isolation, lock resolution, then the optional
    // autocommit item. The record-version item is written only for read committed. Example: a
    // writable tiConcurrency transaction with LockWait and no autocommit gives four items:
    // version3, write, concurrency, wait.
    std::vector<std::uint8_t> tpb;
    tpb.push_back(isc_tpb_version3);
    tpb.push_back(O.ReadOnly ? isc_tpb_read : isc_tpb_write);
    switch (O.Isolation) {
    case TIB_Isolation::tiConcurrency: tpb.push_back(isc_tpb_concurrency); break;
    case TIB_Isolation::tiConsistency: tpb.push_back(isc_tpb_consistency); break;
    case TIB_Isolation::tiCommitted:
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(O.RecVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    }
    tpb.push_back(O.LockWait ? isc_tpb_wait : isc_tpb_nowait);
    if (O.ServerAutoCommit)
        tpb.push_back(isc_tpb_autocommit);
    return tpb;
}

namespace {

// One transaction-existence block of isc_start_multiple.
struct TransactionExistenceBlock {
    // The fields follow the array layout dll_start_multiple reads, one entry per connection. tpb
    // points into a buffer that must outlive the call.
    isc_db_handle* database;
    int tpbLength;
    const char* tpb;
};

// Clears a flag on every way out.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& F) : flag(F) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

TIB_Transaction::TIB_Transaction(std::shared_ptr<TIB_Session> ASession) : TIB_Component(std::move(ASession)) {}

TIB_Transaction::~TIB_Transaction()
{
    // Marking destruction first silences Fire and lets Close swallow its errors. A handle that
    // remains afterwards is rolled back. Statements and connections are then unlinked from copies
    // of the lists, because their callbacks remove entries.
    SetDestroying();
    try {
        Close();
    } catch (...) {
    }
    if (FHandle != 0) {
        ServerRollback();
    }
    for (TIB_Statement* s : std::vector<TIB_Statement*>(FStatements))
        s->SysTransactionGone();
    for (TIB_Connection* c : std::vector<TIB_Connection*>(FConnections))
        c->RemoveTransaction(this);
    FUsers.clear();
}

void TIB_Transaction::SetIB_Connection(TIB_Connection* C)
{
    if (IB_Connection() == C)
        return;
    if (TIB_Connection* old = IB_Connection()) {
        old->RemoveTransaction(this);
        // The primary connection is kept at the front of FConnections. Replacing it erases the
        // first entry, and the new one is inserted first.
        FConnections.erase(FConnections.begin());
    }
    if (C) {
        FConnections.insert(FConnections.begin(), C);
        C->AddTransaction(this);
    }
}

void TIB_Transaction::AddConnection(TIB_Connection* C)
{
    // A null connection or one already listed is ignored, so each connection is told about this
    // transaction once.
    if (!C || std::find(FConnections.begin(), FConnections.end(), C) != FConnections.end())
        return;
    FConnections.push_back(C);
    C->AddTransaction(this);
}

void TIB_Transaction::RemoveConnection(TIB_Connection* C)
{
    auto it = std::find(FConnections.begin(), FConnections.end(), C);
    if (it == FConnections.end())
        return;
    FConnections.erase(it);
    C->RemoveTransaction(this);
}

void TIB_Transaction::CheckNotStarted(const char* Message) const
{
    if (Started())
        throw EIB_TransactionError(Message);
}

void TIB_Transaction::SetServerAutoCommit(bool V) { FServerAutoCommit = V; }

void TIB_Transaction::SetIsolation(TIB_Isolation V)
{
    CheckNotStarted("Cannot change Isolation when started");
    FIsolation = V;
}

void TIB_Transaction::SetReadOnly(bool V)
{
    CheckNotStarted("Cannot change ReadOnly when started");
    FReadOnly = V;
}

void TIB_Transaction::SetRecVersion(bool V)
{
    CheckNotStarted("Cannot change RecVersion when started");
    FRecVersion = V;
}

void TIB_Transaction::SetLockWait(bool V)
{
    CheckNotStarted("Cannot change LockWait when started");
    FLockWait = V;
}

TIB_TPBOptions TIB_Transaction::TPBOptions() const
{
    TIB_TPBOptions o;
    o.ReadOnly = FReadOnly;
    o.Isolation = FIsolation;
    o.RecVersion = FRecVersion;
    o.LockWait = FLockWait;
    o.ServerAutoCommit = FServerAutoCommit;
    return o;
}

void TIB_Transaction::Fire(const std::function<void(TIB_Transaction&)>& E)
{
    // Events are skipped during destruction, so handlers never run against an object being torn
    // down.
    if (E && !Destroying())
        E(*this);
}

void TIB_Transaction::SetStarted(bool V)
{
    if (V)
        StartOnDemand();
    else
        Close();
}

bool TIB_Transaction::TransactionIsActive() const
{
    // Pending dataset posts count as active even when no server work is running.
    if (FPostPending > 0)
        return true;
    switch (FState) {
    case TS::tsActivePending:
    case TS::tsActive:
    case TS::tsSavePointPending:
    case TS::tsCommitRetainingPending:
    case TS::tsCommitPending:
    case TS::tsCommitRefreshPending:
    case TS::tsRollbackRetainingPending:
    case TS::tsRollbackPending:
    case TS::tsRollbackRefreshPending: return true;
    default: return false;
    }
}

std::int64_t TIB_Transaction::ActiveMilliseconds() const
{
    return Started() ? Session().TickCount() - FStartTick : 0;
}

bool TIB_Transaction::SavePointWouldEnd() const
{
    // Only an implicit read-committed transaction with no open cursor may be fully committed at a
    // savepoint, and only after running longer than the AllowCheckOAT limit. Otherwise SavePoint
    // commits retaining.
    if (!Started() || FOpenCursors > 0 || FIsolation != TIB_Isolation::tiCommitted || FExplicit)
        return false;
    // Active longer than AllowCheckOAT / 88400 days.
    return ActiveMilliseconds() * 88400 > static_cast<std::int64_t>(FTimeoutProps.AllowCheckOAT) * 86400000;
}

// The resting state is only ever tsActivePending or tsInactive; tsActive is set by Activate alone.
void TIB_Transaction::RecomputeState() { FState = FPostPending > 0 ? TS::tsActivePending : TS::tsInactive; }

void TIB_Transaction::StartTransaction()
{
    if (FExplicit)
        throw EIB_TransactionError("Transaction has already been started");
    if (FServerAutoCommit)
        throw EIB_TransactionError("Explicit trans. not allowed with ServerAutoCommit");
    // This only marks the transaction explicit; the server start still happens on demand. Until
    // the next commit or rollback clears the mark, Activate and Close no longer commit
    // automatically.
    FExplicit = true;
}

void TIB_Transaction::StartOnDemand()
{
    if (!Started())
        DoStart();
}

void TIB_Transaction::DoStart()
{
    const TS previous = FState;
    // A fresh transaction shows tsInactivePending while starting. A start made during a pending
    // end state keeps that state, since only the temporary one is recomputed afterwards.
    if (FState == TS::tsNone)
        FState = TS::tsInactivePending;
    try {
        Fire(BeforeStart);
        for (TIB_Connection* c : std::vector<TIB_Connection*>(FConnections)) {
            auto cs = c->ConnectionStatus();
            // Connections that are disconnecting or being dropped are not reconnected here. The
            // checks below reject the start if any connection is not connected.
            if (cs != TIB_ConnectionStatus::csDisconnectPending && cs != TIB_ConnectionStatus::csDropPending)
                c->SetConnected(true);
        }
        if (FConnections.empty())
            throw EIB_TransactionError("Transaction has no connections");
        bool readOnly = FReadOnly;
        for (TIB_Connection* c : FConnections) {
            c->SetConnected(true);
            // One read-only connection makes the whole transaction read-only, whatever the
            // ReadOnly setting.
            if (c->Connected() && c->Characteristics().ReadOnly)
                readOnly = true;
        }
        for (TIB_Connection* c : FConnections)
            if (!c->Connected())
                throw EIB_TransactionError("Transaction has no connections");

        TIB_TPBOptions o = TPBOptions();
        o.ReadOnly = readOnly;
        std::vector<std::uint8_t> shared = BuildTPB(o);
        // With several connections, OnCustomizeTPB is first called with a null connection to edit
        // the shared block. It is then called once per connection on that connection's own copy.
        if (FConnections.size() > 1 && OnCustomizeTPB)
            OnCustomizeTPB(*this, nullptr, shared);
        std::vector<std::vector<std::uint8_t>> tpbs;
        std::vector<TransactionExistenceBlock> blocks;
        // Reserving keeps the buffers in place, and the blocks are built only after every buffer
        // exists. The pointers handed to the server therefore stay valid.
        tpbs.reserve(FConnections.size());
        for (TIB_Connection* c : FConnections) {
            tpbs.push_back(shared);
            if (OnCustomizeTPB)
                OnCustomizeTPB(*this, c, tpbs.back());
        }
        for (size_t i = 0; i < FConnections.size(); ++i)
            blocks.push_back({FConnections[i]->DbHandlePtr(), static_cast<int>(tpbs[i].size()),
                              reinterpret_cast<const char*>(tpbs[i].data())});

        const auto& api = detail::Api();
        ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
        // Retried for up to 2000 ms (real time, not the session's clock,
        // which tests may hold still).
        const auto first = std::chrono::steady_clock::now();
        long rc;
        for (;;) {
            FHandle = 0;
            // Only a lost-connection result is retried, in a tight loop until two seconds of real
            // time have passed. Any other result, success included, ends the loop at once.
            rc = api.dll_start_multiple(st, &FHandle, static_cast<short>(blocks.size()), blocks.data());
            if (rc != isc_code_lost_db_connection ||
                std::chrono::steady_clock::now() - first >= std::chrono::milliseconds(2000))
                break;
        }
        if (rc != 0) {
            FHandle = 0;
            // If the report returns instead of raising, the previous state comes back and
            // AfterStart is not fired.
            ReportAPIError(rc);
            FState = previous;
            return;
        }
    } catch (...) {
        FState = previous;
        throw;
    }
    // The start tick feeds ActiveMilliseconds and so SavePointWouldEnd. A successful start also
    // clears the lost mark.
    FStartTick = Session().TickCount();
    FLost = false;
    if (FState == TS::tsInactivePending || FState == TS::tsNone)
        RecomputeState();
    Fire(AfterStart);
}

void TIB_Transaction::ServerCommitRetaining()
{
    if (!Started())
        return;
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    // Commit retaining keeps the handle, so the transaction stays started.
    long rc = detail::Api().dll_commit_retaining(st, &FHandle);
    if (rc != 0)
        ReportAPIError(rc);
}

void TIB_Transaction::ServerCommit()
{
    if (!Started())
        return;
    // Cursors of plain statements end with the transaction.
    for (TIB_Statement* s : std::vector<TIB_Statement*>(FStatements))
        if (s->CursorIsOpen())
            s->CloseCursorQuietly();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    // On success the handle is cleared. On failure it is kept, so the transaction still counts as
    // started.
    long rc = detail::Api().dll_commit_transaction(st, &FHandle);
    if (rc == 0) {
        FHandle = 0;
        return;
    }
    // A lost connection or a lost transaction is reported at once. Any other failure gets one
    // retry after every connection flushes its schema cache; a second failure disables idle
    // commits before being reported.
    if (StatusShowsLostConnection() || StatusShowsLostTransaction()) {
        ReportAPIError(rc);
        return;
    }
    for (TIB_Connection* c : FConnections)
        c->FlushSchemaCache();
    rc = detail::Api().dll_commit_transaction(st, &FHandle);
    if (rc == 0) {
        FHandle = 0;
        return;
    }
    FIdleCommitDisabled = true;
    ReportAPIError(rc);
}

void TIB_Transaction::ServerRollback() noexcept
{
    if (!Started())
        return;
    for (TIB_Statement* s : std::vector<TIB_Statement*>(FStatements))
        if (s->CursorIsOpen())
            s->CloseCursorQuietly();
    bool lost = FLost;
    // Any lost or disconnected connection skips the server call entirely.
    for (TIB_Connection* c : FConnections)
        if (c->ConnectionWasLost() || !c->Connected())
            lost = true;
    if (!lost && detail::Api().dll_rollback_transaction) {
        // A local status array leaves the session's status vector untouched, and the result is
        // ignored because this method cannot raise. The handle is cleared whether or not the
        // server was called.
        ISC_STATUS_ARRAY st = {};
        detail::Api().dll_rollback_transaction(st, &FHandle);
    }
    FHandle = 0;
}

void TIB_Transaction::SavePoint()
{
    const TS previous = FState;
    FState = TS::tsSavePointPending;
    bool ended = false;
    try {
        Fire(BeforeSavePoint);
        // When the transaction is not started there is nothing to commit, and only the events run.
        // When the full commit ended the transaction, AfterEnd follows AfterSavePoint.
        if (Started()) {
            if (SavePointWouldEnd()) {
                ServerCommit();
                ended = true;
            } else {
                ServerCommitRetaining();
            }
        }
    } catch (...) {
        FState = previous;
        throw;
    }
    RecomputeState();
    Fire(AfterSavePoint);
    if (ended)
        Fire(AfterEnd);
}

void TIB_Transaction::Activate()
{
    // While a commit, rollback or savepoint is pending, an execute triggers no further savepoint.
    // In tsInactivePending or tsLosePointPending activating is an error. Otherwise AutoCommit
    // without an explicit start commits at once through SavePoint.
    switch (FState) {
    case TS::tsSavePointPending:
    case TS::tsCommitRetainingPending:
    case TS::tsCommitPending:
    case TS::tsCommitRefreshPending:
    case TS::tsRollbackRetainingPending:
    case TS::tsRollbackPending:
    case TS::tsRollbackRefreshPending: return;
    case TS::tsInactivePending:
    case TS::tsLosePointPending: throw EIB_TransactionError("Invalid transaction state. Cannot activate");
    default: break;
    }
    if (AutoCommit() && !FExplicit)
        SavePoint();
    else
        FState = TS::tsActive;
}

void TIB_Transaction::PostPending()
{
    bool failed = false;
    for (TIB_TransactionUser* u : std::vector<TIB_TransactionUser*>(FUsers)) {
        // Every user gets its chance even after an earlier one failed, and errors are shown
        // through the session. A user that still needs to post also counts as a failure, and a
        // single error is raised at the end.
        if (!u->NeedToPost())
            continue;
        try {
            u->PostForTransaction();
        } catch (const std::exception& e) {
            Session().ShowException(e);
            failed = true;
        }
        if (u->NeedToPost())
            failed = true;
    }
    if (failed)
        throw EIB_TransactionError("Failed to post all datasets");
}

void TIB_Transaction::PostAll()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    PostPending();
}

void TIB_Transaction::CancelAll()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    for (TIB_TransactionUser* u : std::vector<TIB_TransactionUser*>(FUsers)) {
        try {
            if (u->NeedToPost())
                u->CancelForTransaction();
        } catch (const std::exception& e) {
            Session().ShowException(e);
        }
    }
}

void TIB_Transaction::EndDatasets(bool Commit, bool Closing)
{
    for (TIB_TransactionUser* u : std::vector<TIB_TransactionUser*>(FUsers)) {
        try {
            // On rollback, unposted changes are cancelled before the end notice. Errors are shown
            // and the loop goes on, so every user is told.
            if (!Commit && u->NeedToPost())
                u->CancelForTransaction();
            u->EndOfTransaction(Commit, Closing);
        } catch (const std::exception& e) {
            Session().ShowException(e);
        }
    }
}

void TIB_Transaction::AfterEndDatasets(bool Commit)
{
    for (TIB_TransactionUser* u : std::vector<TIB_TransactionUser*>(FUsers)) {
        try {
            u->AfterEndOfTransaction(Commit);
        } catch (const std::exception& e) {
            Session().ShowException(e);
        }
    }
}

void TIB_Transaction::Commit()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    // FClosing tells the datasets whether this commit comes from Close.
    DoCommit(FClosing);
}

void TIB_Transaction::DoCommit(bool Closing)
{
    const TS previous = FState;
    FState = TS::tsCommitPending;
    try {
        Fire(BeforeEnd);
        Fire(BeforeCommit);
        // Users post and receive EndOfTransaction before the server commit. If the commit raises,
        // they have seen the end but not AfterEndOfTransaction, and the previous state is
        // restored.
        PostPending();
        EndDatasets(true, Closing);
        ServerCommit();
    } catch (...) {
        FState = previous == TS::tsNone ? TS::tsNone : previous;
        throw;
    }
    AfterEndDatasets(true);
    RecomputeState();
    FExplicit = false;
    Fire(AfterCommit);
    Fire(AfterEnd);
}

void TIB_Transaction::CommitRetaining()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    const TS previous = FState;
    FState = TS::tsCommitRetainingPending;
    try {
        Fire(BeforeCommitRetaining);
        // Datasets post here but get no end notice, and the handle is kept.
        PostPending();
        ServerCommitRetaining();
    } catch (...) {
        FState = previous;
        throw;
    }
    RecomputeState();
    FExplicit = false;
    Fire(AfterCommitRetaining);
}

void TIB_Transaction::Rollback()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    DoRollback(FClosing);
}

void TIB_Transaction::DoRollback(bool Closing)
{
    FState = TS::tsRollbackPending;
    try {
        Fire(BeforeEnd);
        Fire(BeforeRollback);
    } catch (...) {
        RecomputeState();
        throw;
    }
    EndDatasets(false, Closing);
    ServerRollback();
    AfterEndDatasets(false);
    RecomputeState();
    FExplicit = false;
    Fire(AfterRollback);
    Fire(AfterEnd);
}

void TIB_Transaction::RollbackRetaining()
{
    if (!HasPendingWork())
        return;
    TIB_BusyScope busy(Session());
    const auto& api = detail::Api();
    // Without the retaining call, or after a lost connection, this falls back to a full rollback
    // with its events.
    if (!api.dll_rollback_retaining || FLost) {
        DoRollback(false);
        return;
    }
    FState = TS::tsRollbackRetainingPending;
    // No events fire on this path; unposted changes are cancelled and errors are shown.
    for (TIB_TransactionUser* u : std::vector<TIB_TransactionUser*>(FUsers)) {
        try {
            if (u->NeedToPost())
                u->CancelForTransaction();
        } catch (const std::exception& e) {
            Session().ShowException(e);
        }
    }
    if (Started()) {
        ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
        long rc = api.dll_rollback_retaining(st, &FHandle);
        if (rc != 0) {
            // The state is recomputed before the report, so a raising report leaves no pending
            // state behind.
            RecomputeState();
            ReportAPIError(rc);
        }
    }
    RecomputeState();
    FExplicit = false;
}

void TIB_Transaction::Close()
{
    // Reentry from Commit or Rollback handlers returns at once, and FlagScope clears FClosing on
    // every exit.
    if (FClosing)
        return;
    FlagScope scope(FClosing);
    bool lost = FLost;
    for (TIB_Connection* c : FConnections)
        if (c->ConnectionWasLost())
            lost = true;
    try {
        // A lost connection or an explicit start means rollback instead of commit.
        if (AutoCommit() && !lost && !FExplicit) {
            try {
                Commit();
            } catch (...) {
                // A failed commit that left a started transaction or pending posts is rolled back
                // with Closing set. With nothing left, the error goes to the caller.
                if (Started() || FPostPending > 0)
                    DoRollback(true);
                else
                    throw;
            }
        } else {
            Rollback();
        }
    } catch (...) {
        FExplicit = false;
        // Errors are swallowed during destruction, and the explicit mark is cleared either way.
        if (!Destroying())
            throw;
    }
    FExplicit = false;
}

void TIB_Transaction::RegisterUser(TIB_TransactionUser* U)
{
    if (U && std::find(FUsers.begin(), FUsers.end(), U) == FUsers.end())
        FUsers.push_back(U);
}

void TIB_Transaction::UnregisterUser(TIB_TransactionUser* U) { std::erase(FUsers, U); }

void TIB_Transaction::AdjustPostPending(int Delta)
{
    // The count never drops below zero, so 0 - 1 stays 0. The state is recomputed only when idle,
    // so a pending end state is not overwritten.
    FPostPending = std::max(0, FPostPending + Delta);
    if (FState == TS::tsInactive || FState == TS::tsActivePending)
        RecomputeState();
}

void TIB_Transaction::AdjustOpenCursors(int Delta) { FOpenCursors = std::max(0, FOpenCursors + Delta); }

void TIB_Transaction::AddStatement(TIB_Statement* S)
{
    if (std::find(FStatements.begin(), FStatements.end(), S) == FStatements.end())
        FStatements.push_back(S);
}

void TIB_Transaction::RemoveStatement(TIB_Statement* S) { std::erase(FStatements, S); }

void TIB_Transaction::SysConnectionLost()
{
    // Marks this transaction and each of its connections lost. Close then rolls back instead of
    // committing, and ServerRollback only clears the handle.
    FLost = true;
    for (TIB_Connection* c : FConnections)
        c->MarkLost();
}

} // namespace varnel::db
