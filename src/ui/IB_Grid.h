#pragma once
// TIB_Grid: the data-aware grid. A QTableView over a TIB_GridModel that
// shows the rows of the buffered dataset of its DataSource (a TIB_BDataset;
// any other dataset shows no rows). Rows are read through the dataset's
// buffer position and fetched only when the view asks for more (about a
// screenful per request), so drawing never moves the current row, never
// fires a scroll event and never fetches beyond the rows it shows.
//
// Columns: GridLinks lines (COLUMN[=WIDTH=n;ALIGN=CENTER], COLUMN qualified
// or not; lines naming no column are skipped) or, without GridLinks, every
// column whose FieldsVisible is not "FALSE", calculated columns included.
// Titles are the display labels ("-": empty, "/-": "-"), widths the WIDTH
// parameter or the display width; dragging a border stores the width back
// (into the GridLinks line, else the dataset's FieldsDisplayWidth; not for
// the stretch column in list-box style). In list-box style the
// StretchColumn (default: the last column) takes the rest of the client
// width, never less than two thirds of its display width.
//
// A grid in sight asks for its page again whenever the dataset's buffer
// is emptied and refilled (open, refresh, a detail following its master),
// also when the view's own request came while the session was busy.
//
// Selecting a row (mouse or keyboard) moves the dataset there with every
// effect of a move (a pending edit is posted first, details follow); when
// the dataset moves, the selection follows. A click on a column title
// switches the dataset's ordering (CheckBrowseMode, then
// SetOrderingItemNo) when the column has an ordering link; the ordering
// column's title carries the sort marker. Errors of these user actions go
// to the session's show-exception hook.
//
// The grid owns its model and its data link; it does not own the data
// source, which may go before the grid (the grid then shows nothing).
#include "db/IB_Text.h"
#include "ui/IB_GridModel.h"

#include <QTableView>

#include <memory>
#include <string>

namespace varnel::db {
class TIB_Column;
class TIB_DataLink;
class TIB_DataSource;
class TIB_Dataset;
} // namespace varnel::db

namespace varnel::ui {

class TIB_Grid : public QTableView {
    Q_OBJECT
public:
    explicit TIB_Grid(QWidget* Parent = nullptr);
    ~TIB_Grid() override;

    varnel::db::TIB_DataSource* DataSource() const;
    void SetDataSource(varnel::db::TIB_DataSource* Ds);
    // The dataset of the data source, or null.
    varnel::db::TIB_Dataset* Dataset() const;

    const varnel::db::TIB_StringList& GridLinks() const { return FGridLinks; }
    void SetGridLinks(const varnel::db::TIB_StringList& Links);
    const std::string& StretchColumn() const { return FStretchColumn; }
    void SetStretchColumn(const std::string& Name);
    // [false] the stretch column fills the client width.
    bool ListBoxStyle() const { return FListBoxStyle; }
    void SetListBoxStyle(bool V);
    // [false] whole rows are selected, not single cells.
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool V);
    // [true] an indicator column 11 pixels wide left of the data.
    bool IndicateRow() const { return FIndicateRow; }
    void SetIndicateRow(bool V);
    // [true, true] titles mark the ordering column and title clicks switch
    // the ordering (both must be on).
    bool IndicateTitles() const { return FIndicateTitles; }
    void SetIndicateTitles(bool V);
    bool IndicateOrdering() const { return FIndicateOrdering; }
    void SetIndicateOrdering(bool V);
    // [17] height of every row in pixels.
    int DefaultRowHeight() const { return FRowHeight; }
    void SetDefaultRowHeight(int Pixels);

    // --- the resolved layout -----------------------------------------------------
    int GridColumnCount() const;
    // The dataset column shown in grid column col (Fields), or null.
    varnel::db::TIB_Column* GridField(int Col) const;
    // The grid column that stretches; -1 when none.
    int StretchColumnIndex() const { return FStretchIndex; }
    // The grid column linked to |OrderingItemNo|; -1 when none is shown.
    int OrderingColumnIndex() const;
    TIB_GridModel* GridModel() const { return FModel; }
    varnel::db::TIB_DataLink& DataLink() const { return *FLink; }

    // What a click released on the title of grid column col does.
    void TitleClick(int Col);
    // Applies the widths again and stretches (list-box style).
    void LayoutColumns();

protected:
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void RebuildColumns();
    static TIB_GridColumn MakeColumn(varnel::db::TIB_Dataset& Ds, int FieldIndex, int Line, const std::string& Params);
    void ResolveStretchColumn();
    void ApplyWidths();
    void Stretch();
    void SectionResized(int Logical, int OldSize, int NewSize);
    void SyncSelection();
    void QueueSyncSelection();
    void UpdateOrderingIndicator();
    void UpdatePageRows();
    // Asks the model for more rows while the last known one is in sight;
    // while the session is busy (a fetch that lets messages through) it
    // asks again a little later.
    void FillPage();
    void QueueFillPage(int DelayMilliseconds = 0);
    bool DatasetBusy() const;

    std::unique_ptr<varnel::db::TIB_DataLink> FLink;
    TIB_GridModel* FModel = nullptr; // child object
    varnel::db::TIB_StringList FGridLinks;
    std::string FStretchColumn;
    bool FListBoxStyle = false;
    bool FRowSelect = false;
    bool FIndicateRow = true;
    bool FIndicateTitles = true;
    bool FIndicateOrdering = true;
    int FRowHeight = 17;
    int FStretchIndex = -1;
    int FApplyingWidths = 0;
    int FSyncing = 0;
    int FShownRowNum = 0; // the dataset row the selection was last put on
    bool FFillQueued = false;
};

} // namespace varnel::ui
