/*
 * A QTableView that shows a dataset through a TIB_GridModel fed by a TIB_DataLink. The link
 * callbacks set in the constructor rebuild columns, refresh single rows or reset all rows. Each
 * reset, show or resize queues FillPage, which fetches more only while the last row still ends
 * inside the viewport. Columns come from the GridLinks lines, or from all visible fields when
 * there are none. Widths are applied with FApplyingWidths raised so SectionResized ignores the
 * grid's own resizes. The current cell and the dataset row follow each other both ways, with
 * FSyncing keeping currentChanged from moving the dataset while SyncSelection sets the cell.
 */
#include "ui/IB_Grid.h"

#include "dataset/IB_BDataset.h"
#include "dataset/IB_DataSource.h"
#include "dataset/IB_StringList.h"
#include "ui/IB_Controls.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace varnel::ui {

using namespace varnel::db;

namespace {

// The name a configuration list matches a column by: RELATION.COLUMN, or
// the column name alone when the relation is unknown.
std::string ListName(const TIB_Column& C) { return C.RelName().empty() ? C.FieldName() : C.RelName() + "." + C.FieldName(); }

// One name per column in field order, so a position in this list is a field index.
TIB_StringList ListNames(const TIB_Row& Row)
{
    TIB_StringList names;
    names.reserve(static_cast<size_t>(Row.ColumnCount()));
    for (int i = 0; i < Row.ColumnCount(); ++i)
        names.push_back(ListName(Row.Columns(i)));
    return names;
}

int ParseWidth(const std::optional<std::string>& Text)
{
    if (!Text)
        return 0;
    const std::string t = Trim(*Text);
    // At most six digits keeps the value within 999999, so atoi cannot overflow; "120" gives 120,
    // while "12px", "-5" or an empty text give 0, which MakeColumn treats as no width.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 6)
        return 0;
    return std::atoi(t.c_str());
}

bool IsNumber(const TIB_Column& C)
{
    // Only these SQL types align right by default when no alignment is given.
    switch (C.DataType()) {
    case SQLTYPE_SHORT:
    case SQLTYPE_LONG:
    case SQLTYPE_INT64:
    case SQLTYPE_FLOAT:
    case SQLTYPE_DOUBLE:
    case SQLTYPE_QUAD: return true;
    default: return false;
    }
}

// "CENTER", "RIGHT", "LEFT" (and the Delphi spellings taCenter,
// taRightJustify, taLeftJustify); nullopt for anything else.
std::optional<Qt::Alignment> AlignmentOf(const std::string& Text)
{
    const std::string t = UpperCase(Trim(Text));
    if (t == "CENTER" || t == "CENTRE" || t == "TACENTER")
        return Qt::AlignHCenter;
    if (t == "RIGHT" || t == "TARIGHTJUSTIFY")
        return Qt::AlignRight;
    if (t == "LEFT" || t == "TALEFTJUSTIFY")
        return Qt::AlignLeft;
    return std::nullopt;
}

} // namespace

TIB_Grid::TIB_Grid(QWidget* Parent) : QTableView(Parent), FLink(std::make_unique<TIB_DataLink>())
{
    FModel = new TIB_GridModel(this);
    FModel->SetLink(FLink.get());
    setModel(FModel);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(true);
    h->setSectionsMovable(false);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(4);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(h, &QHeaderView::sectionResized, this,
            [this](int Logical, int OldSize, int NewSize) { SectionResized(Logical, OldSize, NewSize); });
    connect(h, &QHeaderView::sectionClicked, this, [this](int Logical) { TitleClick(Logical); });

    QHeaderView* v = verticalHeader();
    v->setMinimumSectionSize(1);
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setDefaultSectionSize(FRowHeight);
    v->setFixedWidth(11);
    v->setSectionsClickable(false);
    v->setDefaultAlignment(Qt::AlignCenter);

    FLink->OnLayoutChanged = [this](TIB_DataLink&) { RebuildColumns(); };
    FLink->OnStateChanged = [this](TIB_DataLink&) {
        // The edited row is read from Fields while an edit is pending.
        if (TIB_Dataset* ds = Dataset())
            FModel->RowChanged(ds->RowNum());
    };
    // A non-null column means one field of the current row changed; null means rows may have come
    // or gone, so the row count and the selection are brought up to date.
    FLink->OnDataChange = [this](TIB_DataLink&, TIB_Column* Column) {
        if (Column) {
            if (TIB_Dataset* ds = Dataset())
                FModel->RowChanged(ds->RowNum());
            return;
        }
        FModel->SyncRows();
        SyncSelection();
        viewport()->update();
    };
    // Buffer row 0 means the whole buffer changed: rows are reset, the shown row is forgotten and
    // a page fill is queued; any other number refreshes only that row.
    FLink->OnBufferChanged = [this](TIB_DataLink&, int RowNum) {
        if (RowNum == 0) {
            FModel->ResetRows();
            FShownRowNum = 0;
            SyncSelection();
            QueueFillPage();
        } else {
            FModel->RowChanged(RowNum);
        }
    };
    FLink->OnOrderingChanged = [this](TIB_DataLink&) { UpdateOrderingIndicator(); };
    UpdatePageRows();
}

TIB_Grid::~TIB_Grid()
{
    // Detach quietly: nothing is laid out again for a grid that goes.
    FLink->OnLayoutChanged = nullptr;
    FLink->OnStateChanged = nullptr;
    FLink->OnDataChange = nullptr;
    FLink->OnBufferChanged = nullptr;
    FLink->OnOrderingChanged = nullptr;
    FModel->SetLink(nullptr);
    FLink->SetDataSource(nullptr);
}

TIB_DataSource* TIB_Grid::DataSource() const { return FLink->DataSource(); }

void TIB_Grid::SetDataSource(TIB_DataSource* Ds) { FLink->SetDataSource(Ds); }

TIB_Dataset* TIB_Grid::Dataset() const { return FLink->Dataset(); }

void TIB_Grid::SetGridLinks(const TIB_StringList& Links)
{
    if (Links == FGridLinks)
        return;
    FGridLinks = Links;
    RebuildColumns();
}

void TIB_Grid::SetStretchColumn(const std::string& Name)
{
    if (Name == FStretchColumn)
        return;
    FStretchColumn = Name;
    ResolveStretchColumn();
    ApplyWidths();
}

void TIB_Grid::SetListBoxStyle(bool V)
{
    if (V == FListBoxStyle)
        return;
    FListBoxStyle = V;
    ApplyWidths();
}

void TIB_Grid::SetRowSelect(bool V)
{
    FRowSelect = V;
    setSelectionBehavior(V ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    FShownRowNum = 0;
    SyncSelection();
}

void TIB_Grid::SetIndicateRow(bool V)
{
    FIndicateRow = V;
    verticalHeader()->setVisible(V);
}

void TIB_Grid::SetIndicateTitles(bool V)
{
    FIndicateTitles = V;
    UpdateOrderingIndicator();
}

void TIB_Grid::SetIndicateOrdering(bool V)
{
    FIndicateOrdering = V;
    UpdateOrderingIndicator();
}

void TIB_Grid::SetDefaultRowHeight(int Pixels)
{
    FRowHeight = std::max(1, Pixels);
    verticalHeader()->setDefaultSectionSize(FRowHeight);
    UpdatePageRows();
}

int TIB_Grid::GridColumnCount() const { return static_cast<int>(FModel->Columns().size()); }

TIB_Column* TIB_Grid::GridField(int Col) const { return FModel->FieldOf(Col); }

bool TIB_Grid::DatasetBusy() const
{
    const TIB_Dataset* ds = Dataset();
    return ds && ds->Session().BusyLevel() > 0;
}

// --- columns --------------------------------------------------------------------------

TIB_GridColumn TIB_Grid::MakeColumn(TIB_Dataset& Ds, int FieldIndex, int Line, const std::string& Params)
{
    const TIB_Column& c = Ds.Fields().Columns(FieldIndex);
    TIB_GridColumn g;
    g.FieldIndex = FieldIndex;
    g.GridLinkLine = Line;
    g.Title = Ds.DisplayLabel(c);
    if (g.Title == "/-")
        g.Title = "-";
    g.BlobName = Ds.DisplayName(c);
    g.DisplayWidth = Ds.DisplayWidth(c);
    const int width = ParseWidth(LinkParam(Params, "WIDTH"));
    // A WIDTH of 0 or one that cannot be parsed falls back to the field's display width.
    g.Width = width > 0 ? width : g.DisplayWidth;
    // Alignment comes from the line's ALIGN parameter, then the dataset's alignment for the field,
    // then right for numbers and left otherwise; an unknown spelling at one step falls through to
    // the next.
    std::optional<Qt::Alignment> a;
    if (auto p = LinkParam(Params, "ALIGN"))
        a = AlignmentOf(*p);
    if (!a)
        a = AlignmentOf(Ds.Alignment(c));
    g.Alignment = a ? *a : (IsNumber(c) ? Qt::AlignRight : Qt::AlignLeft);
    return g;
}

void TIB_Grid::RebuildColumns()
{
    std::vector<TIB_GridColumn> cols;
    TIB_Dataset* ds = Dataset();
    if (ds && ds->Prepared()) {
        const TIB_Row& f = ds->Fields();
        // Without GridLinks every visible field becomes a column; otherwise only the named fields
        // do, in line order. Lines naming no field are skipped, and each column's GridLinkLine
        // still points at its own source line.
        if (FGridLinks.empty()) {
            for (int i = 0; i < f.ColumnCount(); ++i)
                if (ds->IsVisible(f.Columns(i)))
                    cols.push_back(MakeColumn(*ds, i, -1, {}));
        } else {
            const TIB_StringList names = ListNames(f);
            for (size_t line = 0; line < FGridLinks.size(); ++line) {
                const IB_NameValue nv = SplitNameValue(FGridLinks[line]);
                const std::string name = Trim(nv.name);
                if (name.empty())
                    continue;
                if (auto i = IndexOfName(names, name))
                    cols.push_back(MakeColumn(*ds, static_cast<int>(*i), static_cast<int>(line), nv.value));
            }
        }
    }
    FModel->SetColumns(std::move(cols));
    // Resetting the shown row makes SyncSelection scroll to the current row and report it to the
    // model against the new columns.
    FShownRowNum = 0;
    ResolveStretchColumn();
    ApplyWidths();
    UpdateOrderingIndicator();
    SyncSelection();
}

void TIB_Grid::ResolveStretchColumn()
{
    FStretchIndex = -1;
    const int n = GridColumnCount();
    if (n == 0)
        return;
    // Without a name the last column stretches; a name matching no shown column leaves
    // FStretchIndex at -1, so nothing stretches.
    if (FStretchColumn.empty()) {
        FStretchIndex = n - 1;
        return;
    }
    TIB_Dataset* ds = Dataset();
    if (!ds || !ds->Prepared())
        return;
    auto i = IndexOfName(ListNames(ds->Fields()), Trim(FStretchColumn));
    if (!i)
        return;
    for (int col = 0; col < n; ++col)
        if (FModel->Columns()[static_cast<size_t>(col)].FieldIndex == static_cast<int>(*i)) {
            FStretchIndex = col;
            return;
        }
}

// --- widths -----------------------------------------------------------------------------

void TIB_Grid::LayoutColumns() { ApplyWidths(); }

void TIB_Grid::ApplyWidths()
{
    // The counter marks these resizes as the grid's own, so SectionResized does not store them as
    // user widths.
    ++FApplyingWidths;
    const auto& cols = FModel->Columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        horizontalHeader()->resizeSection(i, cols[static_cast<size_t>(i)].Width);
    --FApplyingWidths;
    Stretch();
}

void TIB_Grid::Stretch()
{
    const int n = GridColumnCount();
    if (!FListBoxStyle || FStretchIndex < 0 || FStretchIndex >= n)
        return;
    QHeaderView* h = horizontalHeader();
    int others = 0;
    for (int i = 0; i < n; ++i)
        if (i != FStretchIndex)
            others += h->sectionSize(i);
    const int client = viewport()->width();
    // When the other columns already fill the viewport, the stretch column keeps its size; a
    // single column still stretches.
    if (n > 1 && others >= client)
        return;
    // Section sizes include their grid line, so nothing else is subtracted.
    const int floor = FModel->Columns()[static_cast<size_t>(FStretchIndex)].DisplayWidth * 2 / 3;
    const int width = std::max(client - others, floor);
    if (h->sectionSize(FStretchIndex) == width)
        return;
    ++FApplyingWidths;
    h->resizeSection(FStretchIndex, width);
    --FApplyingWidths;
}

void TIB_Grid::SectionResized(int Logical, int, int NewSize)
{
    if (FApplyingWidths > 0)
        return;
    TIB_GridColumn* g = FModel->Column(Logical);
    TIB_Dataset* ds = Dataset();
    if (!g)
        return;
    // A drag on the stretch column in list-box style is not stored, because Stretch sizes that
    // column again right after.
    if (!(FListBoxStyle && Logical == FStretchIndex)) {
        // The user dragged a border: the width is kept where it came from.
        g->Width = NewSize;
        // A column taken from a GridLinks line keeps its width as that line's WIDTH parameter; any
        // other column keeps it as the dataset's display width.
        if (g->GridLinkLine >= 0 && g->GridLinkLine < static_cast<int>(FGridLinks.size())) {
            std::string& line = FGridLinks[static_cast<size_t>(g->GridLinkLine)];
            const IB_NameValue nv = SplitNameValue(line);
            line = nv.name + "=" + SetLinkParam(nv.value, "WIDTH", std::to_string(NewSize));
        } else if (TIB_Column* c = GridField(Logical); c && ds) {
            ds->SetDisplayWidth(*c, NewSize);
            g->DisplayWidth = NewSize;
        }
    }
    Stretch();
}

void TIB_Grid::resizeEvent(QResizeEvent* Event)
{
    QTableView::resizeEvent(Event);
    UpdatePageRows();
    Stretch();
    QueueFillPage();
}

void TIB_Grid::showEvent(QShowEvent* Event)
{
    QTableView::showEvent(Event);
    // A grid whose dataset opened while it was hidden (a page not shown)
    // knows only the rows it had room for then; the view itself asks for
    // more only when its rows or its scroll position change.
    QueueFillPage();
}

void TIB_Grid::QueueFillPage(int DelayMilliseconds)
{
    // Several triggers within one event pass collapse into a single FillPage.
    if (FFillQueued)
        return;
    FFillQueued = true;
    QTimer::singleShot(DelayMilliseconds, this, [this] {
        FFillQueued = false;
        FillPage();
    });
}

void TIB_Grid::FillPage()
{
    QAbstractItemModel* m = model();
    if (!m || !isVisible())
        return;
    // While the session is busy, the fill is retried every 20 ms instead of fetching during a
    // running fetch.
    if (DatasetBusy()) {
        QueueFillPage(20);
        return;
    }
    if (!m->canFetchMore(QModelIndex()))
        return;
    const int rows = m->rowCount();
    // Fetches only when the model has no rows yet or its last row ends inside the viewport, so a
    // view already filled with rows asks for nothing more.
    if (rows == 0 || rowViewportPosition(rows - 1) + rowHeight(rows - 1) <= viewport()->height())
        m->fetchMore(QModelIndex());
}

bool TIB_Grid::viewportEvent(QEvent* Event)
{
    const bool r = QTableView::viewportEvent(Event);
    // The viewport also changes size when a scroll bar comes or goes.
    if (Event->type() == QEvent::Resize) {
        UpdatePageRows();
        Stretch();
    }
    return r;
}

// Example: a 200-pixel viewport with 18-pixel rows gives 200 / 18 + 2 = 13 rows per page.
void TIB_Grid::UpdatePageRows()
{
    // Enough rows to fill the viewport and push the last one out of sight,
    // so a view asks for one page when it opens.
    FModel->SetPageRows(std::max(0, viewport()->height()) / std::max(1, FRowHeight) + 2);
}

// --- rows and the current row -------------------------------------------------------------

void TIB_Grid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous)
{
    QTableView::currentChanged(Current, Previous);
    // FSyncing is raised while SyncSelection sets the cell itself, so only the user's moves reach
    // the dataset.
    if (FSyncing > 0 || !Current.isValid())
        return;
    TIB_Dataset* ds = Dataset();
    if (!ds || !ds->Active())
        return;
    // Model rows count from 0 and dataset rows from 1, so model row 4 is dataset row 5, reached by
    // MoveBy(5 - RowNum()).
    const int want = Current.row() + 1;
    if (want == ds->RowNum())
        return;
    if (DatasetBusy()) {
        // A fetch in progress let this event through: the row stays.
        QueueSyncSelection();
        return;
    }
    Guarded(*FLink, [&] { ds->MoveBy(want - ds->RowNum()); });
    // If the move failed or was refused, or the dataset changed during it, the cell is put back on
    // the dataset's actual row once the current event is done.
    if (Dataset() != ds || ds->RowNum() != want)
        QueueSyncSelection();
}

void TIB_Grid::QueueSyncSelection()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // -1 never equals a row number, so the queued sync always scrolls and reports the row
            // change.
            FShownRowNum = -1;
            SyncSelection();
        },
        Qt::QueuedConnection);
}

void TIB_Grid::SyncSelection()
{
    TIB_Dataset* ds = Dataset();
    const int row = ds && ds->Active() ? ds->RowNum() : 0;
    QItemSelectionModel* sm = selectionModel();
    ++FSyncing;
    // An inactive dataset (row 0), a row not yet in the model or no columns clears the selection
    // instead.
    if (row >= 1 && row <= FModel->ShownRows() && GridColumnCount() > 0) {
        // Keeps the current column, clamped to the last one when columns were removed.
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex idx = FModel->index(row - 1, std::min(col, GridColumnCount() - 1));
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (FRowSelect)
            flags |= QItemSelectionModel::Rows;
        const bool selected = FRowSelect ? sm->isRowSelected(row - 1, QModelIndex()) : sm->isSelected(idx);
        // The index is set only when the cell or its selection differs, so repeated syncs send no
        // selection changes.
        if (sm->currentIndex() != idx || !selected)
            sm->setCurrentIndex(idx, flags);
        if (row != FShownRowNum)
            scrollTo(idx);
    } else if (sm->currentIndex().isValid() || sm->hasSelection()) {
        sm->clear();
    }
    --FSyncing;
    const int old = FShownRowNum;
    FShownRowNum = row;
    if (old != row)
        FModel->CurrentRowChanged(old, row);
}

// --- ordering ---------------------------------------------------------------------------------

int TIB_Grid::OrderingColumnIndex() const
{
    TIB_Dataset* ds = Dataset();
    if (!ds || !ds->Prepared() || ds->OrderingItemNo() == 0)
        return -1;
    // The sign of OrderingItemNo gives the direction and its magnitude the ordering item, which is
    // compared with each column's item number.
    const int k = std::abs(ds->OrderingItemNo());
    for (int col = 0; col < GridColumnCount(); ++col)
        if (TIB_Column* c = GridField(col); c && ds->ColumnOrderingItemNo(*c) == k)
            return col;
    return -1;
}

void TIB_Grid::UpdateOrderingIndicator()
{
    QHeaderView* h = horizontalHeader();
    const int col = FIndicateTitles && FIndicateOrdering ? OrderingColumnIndex() : -1;
    h->setSortIndicatorShown(col >= 0);
    if (col >= 0)
        h->setSortIndicator(col, Dataset()->OrderingItemNo() > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        h->setSortIndicator(-1, Qt::AscendingOrder);
}

void TIB_Grid::TitleClick(int Col)
{
    TIB_Dataset* ds = Dataset();
    TIB_Column* c = GridField(Col);
    if (FIndicateTitles && FIndicateOrdering && ds && c && !DatasetBusy()) {
        Guarded(*FLink, [&] {
            const int k = ds->ColumnOrderingItemNo(*c);
            if (k <= 0)
                return; // no ordering link: the click changes nothing
            // Example: with ordering 3, a click on column item 3 gives -3 when item -3 has text,
            // so a second click reverses. A click on item 5 gives 5, or -5 when only that text
            // exists; otherwise nothing changes.
            const int n = ds->OrderingItemNo();
            int next = n;
            if (std::abs(n) == k) {
                if (!ds->OrderingItemText(-n).empty())
                    next = -n;
            } else if (!ds->OrderingItemText(k).empty()) {
                next = k;
            } else if (!ds->OrderingItemText(-k).empty()) {
                next = -k;
            }
            if (next == n)
                return;
            ds->CheckBrowseMode();
            ds->SetOrderingItemNo(next);
        });
    }
    // The header flips its own marker on a click: put it back on the
    // dataset's ordering column.
    UpdateOrderingIndicator();
}

} // namespace varnel::ui
