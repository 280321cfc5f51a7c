#pragma once
// TIB_Dataset: a SELECT statement that the user interface and the
// exporters work with as a set of rows. It keeps the designed SQL and, at
// every prepare, assembles the text sent to the server from it: the
// where-condition lists that OnPrepareSQL handlers fill, the master-link
// conditions of a detail, the ORDER BY of the current ordering item, the
// DB_KEY of a dataset keyed by it, then the parameter markers converted.
// It has the dataset states, tells its data sources (and through them the
// controls and detail datasets) of every change, follows a master, carries
// calculated columns, edits the current row and posts it through its
// update statements (TIB_UpdateSQL), and registers with its transaction so
// that pending edits are posted or cancelled and the dataset closed when
// the transaction ends.
//
// The row buffer and navigation are TIB_BDataset's; TIB_Query is the class
// the application uses. A dataset does not own its data sources, its
// master's data source, its connection or its transaction; it owns its
// update statements and its master link.
//
// Its value types and event signatures are in IB_DatasetTypes.h; the
// implementation is split by concern over IB_Dataset*.cpp.
#include "dataset/IB_DataSource.h"
#include "dataset/IB_DatasetTypes.h"
#include "dataset/IB_UpdateSQL.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::db {

class TIB_Dataset : public TIB_Statement, public TIB_TransactionUser {
public:
    ~TIB_Dataset() override;
    std::string ClassName() const override { return "TIB_Dataset"; }

    // --- state ------------------------------------------------------------------
    TIB_DatasetState State() const { return FState; }
    // Open: browsing or editing.
    bool Active() const;
    void SetActive(bool V) { V ? Open() : Close(); }
    bool NeedToPost() const override;
    bool GetNeedToPost() const { return NeedToPost(); }
    // True while a post runs.
    bool Posting() const { return FPosting; }

    // --- navigation (TIB_BDataset) -------------------------------------------------
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    virtual int MoveBy(int Distance) = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual int RowNum() const = 0;
    virtual void Refresh() = 0;
    virtual void RefreshKeys() = 0;
    // keyFields: names separated by ",", ";" or line breaks; one value per
    // field (nullopt searches for null).
    virtual bool Locate(const std::string& KeyFields, const std::vector<std::optional<std::string>>& KeyValues,
                        TIB_LocateOptions Options = {}) = 0;

    // --- SQL assembly ----------------------------------------------------------------
    // Emptied at the start of every assembly; OnPrepareSQL handlers add
    // conditions ("A = 1"), groups ("(", ..., "OR", ..., ")").
    TIB_StringList& LeadingWhereConditions() { return FLeading; }
    TIB_StringList& WhereConditions() { return FWhere; }
    TIB_StringList& TrailingWhereConditions() { return FTrailing; }
    const TIB_StringList& JoinLinks() const { return FJoinLinks; }
    void SetJoinLinks(const TIB_StringList& V);
    // Fired once per assembly, after the lists were emptied.
    TIB_DatasetEvent OnPrepareSQL;
    TIB_DatasetEvent OnInvalidateSQL;
    // Fires OnInvalidateSQL; the next open or prepare assembles again. An
    // open dataset stays open.
    void InvalidateSQL() override;
    // The clause n (1 SELECT ... 9 FOR UPDATE) of SQL as lines, keyword
    // included; empty when absent.
    TIB_StringList GetSQLSection(int N) const;
    // Replaces clause n in SQL. WHERE and ORDER only invalidate the
    // assembled text; any other clause unprepares.
    void SetSQLSection(int N, const std::string& Clause);
    // Joins a condition into the WHERE clause of SQL itself (permanent).
    void AddSQLWhereClause(const std::string& Condition);
    // ORDER BY columns of the last assembly, each "COL=ASC" / "COL=DESC".
    const TIB_StringList& OrderingColumns() const { return FOrderingColumns; }
    // NAME=ATTR lines; NOCASE=expr replaces a column in the ORDER BY.
    const TIB_StringList& ColumnAttributes() const { return FColumnAttributes; }
    void SetColumnAttributes(const TIB_StringList& V);

    // --- ordering ------------------------------------------------------------------------
    const TIB_StringList& OrderingItems() const { return FOrderingItems; }
    void SetOrderingItems(const TIB_StringList& V);
    int OrderingItemNo() const { return FOrderingItemNo; }
    // A different value: invalidate, tell the links, find the ordering
    // link, refresh when open (keeping the row number), fire
    // OnOrderingChanged. The same value does nothing.
    void SetOrderingItemNo(int N);
    const TIB_StringList& OrderingLinks() const { return FOrderingLinks; }
    void SetOrderingLinks(const TIB_StringList& V);
    // The column (as written in OrderingLinks) linked to |OrderingItemNo|.
    std::optional<std::string> OrderingLink() const;
    // The ordering item a column is linked to; -1 when none.
    int ColumnOrderingItemNo(const TIB_Column& Column);
    // The order text of item n (>0 ascending, <0 descending); empty when
    // the item has none.
    std::string OrderingItemText(int N) const;
    TIB_DatasetEvent OnOrderingChanged;

    // --- keys --------------------------------------------------------------------------------
    const TIB_StringList& KeyLinks() const { return FKeyLinks; }
    // Changing the key links unprepares.
    void SetKeyLinks(const TIB_StringList& V);
    bool KeyLinksAutoDefine() const { return FKeyLinksAutoDefine; }
    void SetKeyLinksAutoDefine(bool V);
    // The key links in effect (KeyLinks, or those defined automatically).
    const TIB_StringList& EffectiveKeyLinks() const { return FEffectiveKeyLinks; }
    // The single relation a key was defined for (empty when none).
    const std::string& KeyRelation() const { return FKeyRelation; }
    // The Fields columns of the key (valid while prepared).
    std::vector<TIB_Column*> KeyColumns();

    // --- master-detail -------------------------------------------------------------------------
    TIB_DataSource* MasterSource() const { return FMasterLink->DataSource(); }
    // "Circular reference not allowed" when the data source's dataset is
    // this one or one of its details; the link is then unchanged.
    void SetMasterSource(TIB_DataSource* Ds);
    TIB_Dataset* MasterDataset() const;
    const TIB_StringList& MasterLinks() const { return FMasterLinks; }
    // Changing the links unprepares.
    void SetMasterLinks(const TIB_StringList& V);
    const TIB_StringList& MasterParamLinks() const { return FMasterParamLinks; }
    void SetMasterParamLinks(const TIB_StringList& V) { FMasterParamLinks = V; }
    // The parameter of link line i: "MLNK_" + column + "_" + i, formatted
    // as an identifier for the dialect.
    std::string MasterLinkParamName(int I) const;
    // A master row or column changed (the master link calls this).
    void MasterDataChange(TIB_Column* MasterColumn);
    void MasterStateChanged();

    // --- calculated columns ------------------------------------------------------------------------
    const TIB_StringList& CalculatedFields() const { return FCalculatedFields; }
    // Changing the declarations unprepares.
    void SetCalculatedFields(const TIB_StringList& V);
    bool CalculateAllFields() const { return FCalculateAllFields; }
    void SetCalculateAllFields(bool V) { FCalculateAllFields = V; }
    TIB_RowFieldEvent OnCalculateField;
    // Computes the current row's calculated columns and stores them in the
    // row buffer (unless an edit is pending).
    void CalculateFields();
    bool GetCalculatingFields() const { return FCalculating > 0; }

    // --- editing -------------------------------------------------------------------------------------
    TIB_UpdateSQL& UpdateSQL() { return *FUpdateSql; }
    const TIB_StringList& EditSQL() const;
    void SetEditSQL(const TIB_StringList& V);
    const TIB_StringList& InsertSQL() const;
    void SetInsertSQL(const TIB_StringList& V);
    const TIB_StringList& DeleteSQL() const;
    void SetDeleteSQL(const TIB_StringList& V);
    const TIB_StringList& LockSQL() const;
    void SetLockSQL(const TIB_StringList& V);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V) { FReadOnly = V; }
    bool PreventEditing() const { return FPreventEditing; }
    void SetPreventEditing(bool V) { FPreventEditing = V; }
    bool PreventInserting() const { return FPreventInserting; }
    void SetPreventInserting(bool V) { FPreventInserting = V; }
    bool PreventDeleting() const { return FPreventDeleting; }
    void SetPreventDeleting(bool V) { FPreventDeleting = V; }
    bool CheckRequired() const { return FCheckRequired; }
    void SetCheckRequired(bool V) { FCheckRequired = V; }
    bool SearchedEdits() const { return FSearchedEdits; }
    void SetSearchedEdits(bool V) { FSearchedEdits = V; }
    bool SearchedDeletes() const { return FSearchedDeletes; }
    void SetSearchedDeletes(bool V) { FSearchedDeletes = V; }
    bool PreparedEdits() const { return FPreparedEdits; }
    void SetPreparedEdits(bool V) { FPreparedEdits = V; }
    TIB_CommitAction CommitAction() const { return FCommitAction; }
    void SetCommitAction(TIB_CommitAction V) { FCommitAction = V; }

    // Enters dssEdit (prepares when needed). "Cannot Edit current Row" when
    // editing is not possible (not open, no current row, read-only,
    // PreventEditing, nothing to update with).
    void Edit();
    // "Cannot Post current Row" without a pending edit; else posts.
    void Post();
    // Leaves the edit, old values back, nothing sent.
    void Cancel();
    // Posts a pending edit of a modified row, cancels one of an unmodified
    // row; first the controls write their values and the data sources'
    // details check their own browse mode.
    void CheckBrowseMode();
    // The current row differs from its old values (or was marked).
    bool GetModified() const;
    void SetModified(bool V) { FMarkedModified = V; }
    // Whether a control may change the column: with EditSQL, writable
    // exactly when the column is one of its parameters; without, the
    // statement's own rule (calculated, computed and other relations'
    // columns are read-only). FieldsReadOnly entries "TRUE" are read-only.
    bool GetColumnIsReadOnly(const TIB_Column& Column) const;
    TIB_PostErrorEvent OnPostError;

    // --- display attributes ------------------------------------------------------------------------
    // COLUMN=VALUE lines, COLUMN qualified (RELATION.COLUMN) or not.
    const TIB_StringList& FieldsDisplayLabel() const { return FDisplayLabel; }
    void SetFieldsDisplayLabel(const TIB_StringList& V) { FDisplayLabel = V; NotifyLayoutChanged(); }
    const TIB_StringList& FieldsDisplayWidth() const { return FDisplayWidth; }
    void SetFieldsDisplayWidth(const TIB_StringList& V) { FDisplayWidth = V; NotifyLayoutChanged(); }
    const TIB_StringList& FieldsVisible() const { return FVisible; }
    void SetFieldsVisible(const TIB_StringList& V) { FVisible = V; NotifyLayoutChanged(); }
    const TIB_StringList& FieldsAlignment() const { return FAlignment; }
    void SetFieldsAlignment(const TIB_StringList& V) { FAlignment = V; NotifyLayoutChanged(); }
    const TIB_StringList& FieldsReadOnly() const { return FFieldsReadOnly; }
    void SetFieldsReadOnly(const TIB_StringList& V) { FFieldsReadOnly = V; NotifyLayoutChanged(); }
    // The title: the entry ("-" gives ""), else the name with "_" as blanks.
    std::string DisplayLabel(const TIB_Column& Column) const;
    // The name shown for a blob in a grid cell: the label; "-" gives "",
    // "/-" gives "-"; without a label the column name.
    std::string DisplayName(const TIB_Column& Column) const;
    // The entry in pixels, else a default from the column's size.
    int DisplayWidth(const TIB_Column& Column) const;
    // Stores a width (a grid column dragged wider) under the column's name.
    void SetDisplayWidth(const TIB_Column& Column, int Width);
    // False when the entry is "FALSE".
    bool IsVisible(const TIB_Column& Column) const;
    // The entry ("CENTER", "RIGHT", ...), upper-cased; empty when none.
    std::string Alignment(const TIB_Column& Column) const;
    bool ColorScheme() const { return FColorScheme; }
    void SetColorScheme(bool V) { FColorScheme = V; }

    // --- data sources ------------------------------------------------------------------------------
    const std::vector<TIB_DataSource*>& DataSources() const { return FDataSources; }
    // Counted; while disabled, state changes and the after-scroll step are
    // held back and run once (then a whole-row data change) when the
    // outermost EnableControls runs.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FControlsDisabled > 0; }

    // --- fetch callbacks -------------------------------------------------------------------------------
    int CallbackInc() const { return FCallbackInc; }
    void SetCallbackInc(int V) { FCallbackInc = V; }
    int CallbackInitInt() const { return FCallbackInitInt; }
    void SetCallbackInitInt(int V) { FCallbackInitInt = V; }
    int CallbackRefreshInt() const { return FCallbackRefreshInt; }
    void SetCallbackRefreshInt(int V) { FCallbackRefreshInt = V; }
    const std::string& CallbackCaption() const { return FCallbackCaption; }
    void SetCallbackCaption(std::string V) { FCallbackCaption = std::move(V); }
    TIB_CallbackEvent OnCallback;
    // Counted: no progress checks while frozen.
    void FreezeCallbacks() { ++FCallbackFrozen; }
    void ThawCallbacks() { if (FCallbackFrozen > 0) --FCallbackFrozen; }
    // Asks a callback fetch in progress to stop at its next check.
    void AbortFetching() { FAbortRequested = true; }
    bool FetchingAborted() const { return FAbortRequested; }

    // --- events ------------------------------------------------------------------------------------------
    TIB_DatasetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, BeforeEdit,
        AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel;

    // --- transaction user -----------------------------------------------------------------------------------
    void PostForTransaction() override;
    void CancelForTransaction() override;
    void EndOfTransaction(bool Commit, bool Closing) override;
    void AfterEndOfTransaction(bool Commit) override;

protected:
    explicit TIB_Dataset(std::shared_ptr<TIB_Session> ASession = nullptr);

    // --- the assembly steps -----------------------------------------------------------------------------------
    void SysAssembleSQL(std::string& ServerSql, TIB_StringList& ParamNames) override;
    // Empties the three where-condition lists.
    virtual void SysInitRawSQL();
    // OnPrepareSQL, the blank check, the calculated declarations, the key
    // and the DB_KEY column (on rawSQL_).
    virtual void SysPrepareSQL();
    // Joins, where conditions, master links and the ordering (on rawSQL_).
    virtual void SysFinishRawSQL();
    TIB_StatementType SysStatementTypeFromSQL() override;
    std::vector<TIB_ColumnDef> SysCalculatedColumns() override { return FCalcDefs; }
    void SysPrepared() override;
    void SysAfterPrepare() override;
    void SysBeforeUnprepare() override;
    void SysUnprepared() override;
    void SysBeforeExecute() override;
    void SysBeforeColumnChange(TIB_Row& Row, TIB_Column& Column) override;
    void SysColumnChanged(TIB_Row& Row, TIB_Column& Column) override;
    void SysDeallocate() override;
    void SysConnectionGone() override;
    void SysTransactionGone() override;
    void SysRegistered(TIB_Transaction* T) override;

    // --- what the buffered dataset supplies ----------------------------------------------------------------------
    // Closes (edits posted, or cancelled with cancelEdit), buffer emptied.
    virtual void SysCloseDataset(bool CancelEdit) = 0;
    // Re-executes after the link parameters changed: opened again at its
    // first row.
    virtual void SysReopen() = 0;
    // There is a current row (not at BOF/EOF).
    virtual bool SysHasCurrentRow() const = 0;
    // Stores Fields into the current row's buffer entry (after a post or
    // a computation).
    virtual void SysStoreCurrentRow() = 0;
    // Fetches all remaining rows (commit action caFetchAll).
    virtual void SysFetchAll() = 0;

    // --- helpers for the buffered dataset --------------------------------------------------------------------------
    void SetState(TIB_DatasetState S);
    void NotifyStateChanged();
    void NotifyDataChange(TIB_Column* Column);
    void NotifyLayoutChanged();
    void NotifyOrderingChanged();
    void NotifyBufferChanged(int RowNum);
    void NotifyUpdateData();
    void NotifyCheckBrowseMode();
    // Runs f with the dataset's controls disabled; the held-back
    // notifications run afterwards (their errors propagate unless f failed).
    template <class TFn> void WithControlsDisabled(TFn&& F)
    {
        DisableControls();
        try {
            F();
        } catch (...) {
            EnableControlsQuietly();
            throw;
        }
        EnableControls();
    }
    void EnableControlsQuietly() noexcept;
    void RunEvent(const TIB_DatasetEvent& E);
    void RunAfterScroll();

    // Posts (fromPostCall) or checks (CheckBrowseMode rule) a pending edit.
    void SysPost(bool FromPostCall);
    void InternalCancel();
    // Registers with the transaction in use; unregisters from a previous one.
    void RegisterWithTransaction();
    TIB_Transaction* UserTransaction() const { return FUserOf; }

    // Computes the calculated columns of `row` (a fetched row, or Fields).
    void CalculateRow(TIB_Row& Row);
    // The key data of a row built like Fields: the key columns' values, or
    // the sequence number when there are no key columns.
    std::string KeyDataOf(const TIB_Row& Row, std::uint64_t Sequence) const;
    bool HasKeyColumns() const { return !FKeyIndexes.empty(); }
    // A row laid out like Fields (same definitions and options), for the
    // fetch, buffer and scan rows.
    void BuildLikeFields(TIB_Row& Row) const;

    // Callback fetch: Begin (outermost), after each row, End (outermost).
    void BeginCallbackFetch();
    void AfterCallbackRow(long Rows);
    void EndCallbackFetch(long Rows);
    void RaiseCallback(TIB_CallbackStatus Status, long Rows);

private:
    friend class TIB_DataSource;
    friend class TIB_UpdateSQL;
    void AddDataSource(TIB_DataSource* Ds, bool AtFront);
    void RemoveDataSource(TIB_DataSource* Ds);
    void DefineKey(std::string& Text);
    TIB_StringList PrimaryKeyOf(const std::string& Relation);
    void ResolveKeyColumns();
    void ApplyOrdering();
    void CopyMasterValues(bool FromExecute);
    void ParamsChanged();
    bool CanEdit() const;
    bool IsDetailOf(const TIB_Dataset* Other) const;
    std::string ColumnListName(const TIB_Column& Column) const;
    std::optional<std::string> AttributeOf(const TIB_StringList& List, const TIB_Column& Column) const;
    bool ConnectionEnding() const;

    TIB_DatasetState FState = TIB_DatasetState::dssInactive;
    TIB_StringList FLeading, FWhere, FTrailing, FJoinLinks;
    std::string FRawSql;
    bool FAssembling = false;
    TIB_StringList FOrderingColumns;
    TIB_StringList FColumnAttributes;
    TIB_StringList FOrderingItems, FOrderingLinks;
    int FOrderingItemNo = 0;
    int FOrderingChangeLevel = 0;
    TIB_StringList FKeyLinks, FEffectiveKeyLinks;
    bool FKeyLinksAutoDefine = true;
    std::string FKeyRelation;
    bool FKeyIsDbKey = false;
    std::vector<int> FKeyIndexes; // Fields column positions of the key
    std::string FKeyRelName;      // relation of the first key column, as Fields names it
    std::vector<std::pair<std::string, TIB_StringList>> FPrimaryKeyCache;
    std::unique_ptr<TIB_MasterDataLink> FMasterLink;
    TIB_StringList FMasterLinks, FMasterParamLinks;
    int FMasterChangeLevel = 0;
    int FMasterChangesSeen = 0;
    TIB_StringList FCalculatedFields;
    std::vector<TIB_ColumnDef> FCalcDefs;
    bool FCalculateAllFields = false;
    int FCalculating = 0;
    const TIB_Row* FCalculatingRow = nullptr;
    std::unique_ptr<TIB_UpdateSQL> FUpdateSql;
    std::uint64_t FFieldsGeneration = 0;
    mutable std::string FEditNamesText;
    mutable TIB_StringList FEditNames;
    std::vector<TIB_ColumnDef> FServerDefs; // Fields' server columns as described
    std::vector<bool> FRequired;            // per Fields column: not nullable
    std::string FTypeText;
    TIB_StatementType FTypeFromText = TIB_StatementType::stUnknown;
    bool FReadOnly = false, FPreventEditing = false, FPreventInserting = false, FPreventDeleting = false;
    bool FCheckRequired = true, FSearchedEdits = true, FSearchedDeletes = true, FPreparedEdits = true;
    bool FMarkedModified = false;
    bool FPosting = false;
    TIB_CommitAction FCommitAction = TIB_CommitAction::caClose;
    bool FReopenAfterTransaction = false;
    TIB_StringList FDisplayLabel, FDisplayWidth, FVisible, FAlignment, FFieldsReadOnly;
    bool FColorScheme = false;
    std::vector<TIB_DataSource*> FDataSources;
    int FControlsDisabled = 0;
    bool FStateDue = false, FDataDue = false, FAfterScrollDue = false;
    int FCallbackInc = 5, FCallbackInitInt = 3000, FCallbackRefreshInt = 250;
    std::string FCallbackCaption;
    int FCallbackLevel = 0, FCallbackFrozen = 0;
    std::int64_t FCallbackStart = 0, FCallbackLast = 0;
    bool FAbortRequested = false;
    TIB_Transaction* FUserOf = nullptr;
};

} // namespace varnel::db
