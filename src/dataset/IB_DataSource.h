#pragma once
// TIB_DataSource and the data links: the only way controls and detail
// datasets hear of a dataset. A data source serves one dataset and any
// number of links; the dataset tells its data sources of state changes,
// data changes (the current row moved, or one column changed), layout
// changes (prepared, columns rebuilt), ordering changes, buffer changes and
// the update-data / check-browse-mode requests; each data source passes
// them on to its links in list order. Links ask back through the data
// source: modify (enter dssEdit with AutoEdit), edit, check browse mode.
//
// Nobody owns anybody here: the window (or test) owns its data sources,
// datasets and controls; each side detaches from the other when it goes.
// A link attaches with SetDataSource and detaches in its destructor.
#include "db/IB_Column.h"
#include "db/IB_Text.h"

#include <functional>
#include <string>
#include <vector>

namespace varnel::db {

class TIB_Dataset;
class TIB_DataLink;
enum class TIB_DatasetState;

class TIB_DataSource {
public:
    TIB_DataSource();
    ~TIB_DataSource();
    TIB_DataSource(const TIB_DataSource&) = delete;
    TIB_DataSource& operator=(const TIB_DataSource&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(std::string Name) { FName = std::move(Name); }

    TIB_Dataset* Dataset() const { return FDataset; }
    // Detaches from the old dataset and attaches to the new one; the links
    // are told (assignment: state, layout and data). A detail whose master
    // link is one of the links may not be (or master) the new dataset:
    // EIB_DatasetError "Circular reference not allowed".
    void SetDataset(TIB_Dataset* Dataset);

    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool V) { FAutoEdit = V; }
    bool AutoInsert() const { return FAutoInsert; }
    void SetAutoInsert(bool V) { FAutoInsert = V; }
    // Links hear nothing while disabled.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V);

    // The dataset's state; dssInactive without a dataset.
    TIB_DatasetState State() const;
    // dssSearch, dssEdit or dssInsert.
    bool Modifying() const;

    const std::vector<TIB_DataLink*>& Links() const { return FLinks; }

    // Counted suspension of every link (except assignment and re-binding);
    // a due state change and data change are delivered once, state first,
    // when the count returns to 0.
    void DisableControls();
    void EnableControls();
    int ControlsDisabledLevel() const { return FDisabled; }
    // Counted suspension of the control links only; master links keep
    // hearing everything.
    void DisableInterface();
    void EnableInterface();

    // --- requests of the links ------------------------------------------------
    // Enters dssEdit when the dataset browses and AutoEdit is on; true when
    // the dataset is editing (or inserting) afterwards. Errors of the edit
    // (a read-only dataset, no current row) propagate.
    bool Modify();
    // Enters dssEdit if allowed (raises as TIB_Dataset::Edit).
    void Edit();
    // The dataset's CheckBrowseMode.
    void CheckBrowseMode();

    // --- notifications from the dataset (TIB_Dataset calls these) ---------------
    void StateChanged();
    void DataChange(TIB_Column* Column);
    void UpdateData();
    void NotifyCheckBrowseMode();
    void LayoutChanged();
    void OrderingChanged();
    void BufferChanged(int RowNum);
    // The dataset is going: forget it (links hear a state change).
    void DatasetGone();

private:
    friend class TIB_DataLink;
    friend class TIB_Dataset;
    void AddLink(TIB_DataLink* Link, bool AtFront);
    void RemoveLink(TIB_DataLink* Link);
    template <class TFn> void ForLinks(bool ControlLinksHeld, TFn F);
    bool Held(const TIB_DataLink* Link) const;
    void DeliverPending(bool ControlLinksOnly);

    std::string FName;
    TIB_Dataset* FDataset = nullptr;
    bool FAutoEdit = true;
    bool FAutoInsert = true;
    bool FEnabled = true;
    int FDisabled = 0;
    int FInterfaceDisabled = 0;
    bool FPendingState = false, FPendingData = false;
    bool FPendingInterfaceState = false, FPendingInterfaceData = false;
    std::vector<TIB_DataLink*> FLinks;
};

// Base of every link. The Sys* members are the notifications; each runs
// the matching std::function hook when assigned, so a control can either
// derive or just install handlers.
class TIB_DataLink {
public:
    TIB_DataLink();
    virtual ~TIB_DataLink();
    TIB_DataLink(const TIB_DataLink&) = delete;
    TIB_DataLink& operator=(const TIB_DataLink&) = delete;

    TIB_DataSource* DataSource() const { return FDataSource; }
    // Detaches from the old data source first; the same data source again
    // does nothing. The link is told of the assignment (state, layout and
    // a whole-row data change).
    void SetDataSource(TIB_DataSource* Ds);
    TIB_Dataset* Dataset() const;
    // The dataset is in dssEdit, dssInsert or dssSearch.
    bool Editing() const { return FEditing; }
    // Control links are held back by DisableInterface; master links not.
    virtual bool IsControlLink() const { return true; }

    std::function<void(TIB_DataLink&)> OnStateChanged;
    // The current row changed (column null) or one column changed.
    std::function<void(TIB_DataLink&, TIB_Column*)> OnDataChange;
    std::function<void(TIB_DataLink&)> OnUpdateData;
    std::function<void(TIB_DataLink&)> OnCheckBrowseMode;
    std::function<void(TIB_DataLink&)> OnLayoutChanged;
    std::function<void(TIB_DataLink&)> OnOrderingChanged;
    // The row buffer was emptied or refilled (rowNum 0: open, close,
    // refresh), or the values of buffered row rowNum changed (a post).
    std::function<void(TIB_DataLink&, int RowNum)> OnBufferChanged;

protected:
    friend class TIB_DataSource;
    virtual void SysStateChanged();
    virtual void SysDataChange(TIB_Column* Column);
    virtual void SysUpdateData();
    virtual void SysCheckBrowseMode();
    virtual void SysLayoutChanged();
    virtual void SysOrderingChanged();
    virtual void SysBufferChanged(int RowNum);
    // Attached to a data source (or detached when ds is null).
    virtual void SysAssignment();

    void DeliverDataChange(TIB_Column* Column);
    void UpdateEditing();

    TIB_DataSource* FDataSource = nullptr;
    bool FEditing = false;
    int FDataChanging = 0;
};

// The link of a data-aware control to one column (DataField). The column
// is looked up by name in the dataset's Fields at every layout change; it
// is null while the dataset is not prepared or has no such column.
//
// A control that edits: on the user's first change call Modify() (true
// when the dataset is editing; the link is then marked modified); when
// the control loses the focus call UpdateRecord(), which runs OnUpdateData
// (the control writes its value into Field()) when the link is modified
// and the dataset is editing, and clears the mark.
class TIB_FieldDataLink : public TIB_DataLink {
public:
    const std::string& DataField() const { return FDataField; }
    void SetDataField(const std::string& Name);
    TIB_Column* Field() const { return FField; }

    // The control was changed by the user since the last load or write.
    bool Modified() const { return FModified; }
    void SetModified(bool V) { FModified = V; }
    bool Modify();
    void UpdateRecord();
    // The bound column may not be changed through a control (no column,
    // or TIB_Dataset::GetColumnIsReadOnly).
    bool FieldIsReadOnly() const;

protected:
    void SysStateChanged() override;
    void SysDataChange(TIB_Column* Column) override;
    void SysUpdateData() override;
    void SysCheckBrowseMode() override;
    void SysLayoutChanged() override;
    void SysAssignment() override;

private:
    void Bind();
    std::string FDataField;
    TIB_Column* FField = nullptr;
    bool FModified = false;
};

// The link a detail dataset keeps to its master's data source (owned by
// the detail). It forwards master data changes, state changes and
// check-browse-mode requests to the detail.
class TIB_MasterDataLink : public TIB_DataLink {
public:
    explicit TIB_MasterDataLink(TIB_Dataset& Detail) : FDetail(Detail) {}
    bool IsControlLink() const override { return false; }
    TIB_Dataset& Detail() const { return FDetail; }

protected:
    void SysStateChanged() override;
    void SysDataChange(TIB_Column* Column) override;
    void SysCheckBrowseMode() override;
    void SysAssignment() override;

private:
    TIB_Dataset& FDetail;
};

} // namespace varnel::db
