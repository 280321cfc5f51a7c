/*
 * Feeds a Qt table view from a buffered dataset's row buffer. FRows is the number of rows shown:
 * SyncRows grows it with a row insert, ResetRows sets it again with a full reset, and fetchMore
 * fetches one page and then calls SyncRows. Cells are read through ReadBufferRow and BufferFields,
 * except the current row while an edit is pending. ChangeScope keeps FChanging above zero during
 * each begin/end pair, so canFetchMore answers false while a change of the model is open.
 */
#include "ui/IB_GridModel.h"

#include "dataset/IB_BDataset.h"
#include "dataset/IB_DataSource.h"
#include "ui/IB_Controls.h"

namespace varnel::ui {

using namespace varnel::db;

namespace {

// A text shown in a one-line cell: trailing line breaks dropped, the
// others (CR LF, LF, lone CR) shown as one blank each.
std::string OneLine(const std::string& Text)
{
    // Trailing breaks are cut first, then inner ones become blanks: "a\r\nb\r\n" ends at "a\r\nb"
    // and gives "a b".
    size_t end = Text.size();
    while (end > 0 && (Text[end - 1] == '\r' || Text[end - 1] == '\n'))
        --end;
    std::string r;
    r.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const char c = Text[i];
        if (c == '\r') {
            // A CR LF pair is one break, so its LF is skipped here and adds no second blank.
            if (i + 1 < end && Text[i + 1] == '\n')
                ++i;
            r += ' ';
        } else if (c == '\n') {
            r += ' ';
        } else {
            r += c;
        }
    }
    return r;
}

// Counts a change of the model in progress (between begin and end).
class ChangeScope {
public:
    // Raised on construction and lowered on destruction, so the count also drops when the scope is
    // left by an exception.
    explicit ChangeScope(int& N) : FN(N) { ++FN; }
    ~ChangeScope() { --FN; }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    int& FN;
};

} // namespace

TIB_GridModel::TIB_GridModel(QObject* Parent) : QAbstractTableModel(Parent) {}

TIB_BDataset* TIB_GridModel::Dataset() const
{
    // dynamic_cast gives null for any dataset that is not a TIB_BDataset, so such a dataset leaves
    // FRows at zero.
    return FLink ? dynamic_cast<TIB_BDataset*>(FLink->Dataset()) : nullptr;
}

bool TIB_GridModel::Busy() const
{
    const TIB_BDataset* ds = Dataset();
    return ds && ds->Session().BusyLevel() > 0;
}

void TIB_GridModel::SetColumns(std::vector<TIB_GridColumn> Columns)
{
    ChangeScope change(FChanging);
    beginResetModel();
    FColumns = std::move(Columns);
    const TIB_BDataset* ds = Dataset();
    // A missing or inactive dataset gives zero rows; the count is taken between begin and end, so
    // the view sees the new columns and rows together.
    FRows = ds && ds->Active() ? ds->BufferRowCount() : 0;
    endResetModel();
}

TIB_GridColumn* TIB_GridModel::Column(int I)
{
    return I < 0 || I >= static_cast<int>(FColumns.size()) ? nullptr : &FColumns[static_cast<size_t>(I)];
}

TIB_Column* TIB_GridModel::FieldOf(int I) const
{
    TIB_BDataset* ds = Dataset();
    if (!ds || I < 0 || I >= static_cast<int>(FColumns.size()))
        return nullptr;
    // FieldIndex is checked against the Fields count at each call; -1 or an index past the end
    // gives null.
    const int f = FColumns[static_cast<size_t>(I)].FieldIndex;
    if (f < 0 || f >= ds->Fields().ColumnCount())
        return nullptr;
    return &ds->Fields().Columns(f);
}

void TIB_GridModel::SetTitle(int I, const std::string& Title)
{
    // An out-of-range index or an unchanged title emits nothing.
    if (I < 0 || I >= static_cast<int>(FColumns.size()) || FColumns[static_cast<size_t>(I)].Title == Title)
        return;
    FColumns[static_cast<size_t>(I)].Title = Title;
    emit headerDataChanged(Qt::Horizontal, I, I);
}

void TIB_GridModel::ResetRows()
{
    ChangeScope change(FChanging);
    beginResetModel();
    const TIB_BDataset* ds = Dataset();
    FRows = ds && ds->Active() ? ds->BufferRowCount() : 0;
    endResetModel();
}

void TIB_GridModel::SyncRows()
{
    const TIB_BDataset* ds = Dataset();
    const int have = ds && ds->Active() ? ds->BufferRowCount() : 0;
    // Growth is an insert of 0-based rows FRows to have-1: FRows 20 and have 35 inserts rows 20 to
    // 34. Any shrink takes a full reset instead.
    if (have > FRows) {
        ChangeScope change(FChanging);
        beginInsertRows(QModelIndex(), FRows, have - 1);
        FRows = have;
        endInsertRows();
    } else if (have < FRows) {
        ResetRows();
    }
}

void TIB_GridModel::RowChanged(int RowNum)
{
    // RowNum is 1-based: row 5 repaints model row 4 across every column. Rows not shown yet are
    // ignored.
    if (RowNum < 1 || RowNum > FRows || FColumns.empty())
        return;
    emit dataChanged(index(RowNum - 1, 0), index(RowNum - 1, static_cast<int>(FColumns.size()) - 1));
}

// Only vertical header sections are refreshed, so headerData redraws the marker; when both numbers
// are the same row it is refreshed once.
void TIB_GridModel::CurrentRowChanged(int OldRowNum, int NewRowNum)
{
    if (OldRowNum >= 1 && OldRowNum <= FRows)
        emit headerDataChanged(Qt::Vertical, OldRowNum - 1, OldRowNum - 1);
    if (NewRowNum >= 1 && NewRowNum <= FRows && NewRowNum != OldRowNum)
        emit headerDataChanged(Qt::Vertical, NewRowNum - 1, NewRowNum - 1);
}

QString TIB_GridModel::CellText(int RowNum, int Column) const
{
    TIB_BDataset* ds = Dataset();
    if (!ds || Column < 0 || Column >= static_cast<int>(FColumns.size()) || RowNum < 1 || RowNum > FRows)
        return {};
    const TIB_GridColumn& gc = FColumns[static_cast<size_t>(Column)];
    TIB_Row* row = nullptr;
    // A pending edit on the current row is read from Fields, so its unposted values appear; every
    // other row is read from the buffer, and an unreadable row shows empty.
    if (RowNum == ds->RowNum() && ds->NeedToPost()) {
        // The row being edited shows the values it holds now.
        row = &ds->Fields();
    } else {
        if (!ds->ReadBufferRow(RowNum))
            return {};
        row = &ds->BufferFields();
    }
    if (gc.FieldIndex < 0 || gc.FieldIndex >= row->ColumnCount())
        return {};
    const TIB_Column& c = row->Columns(gc.FieldIndex);
    if (c.IsNull())
        return {};
    // A text blob (subtype 1) shows its loaded text on one line; any other blob, or text
    // LoadedBlobText does not return, shows BlobName in parentheses.
    if (c.DataType() == SQLTYPE_BLOB) {
        if (c.SQLSubType() == 1)
            if (auto text = ds->LoadedBlobText(c))
                return ToQString(OneLine(*text));
        return ToQString("( " + gc.BlobName + " )");
    }
    return ToQString(c.AsString());
}

int TIB_GridModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRows; }

int TIB_GridModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TIB_GridModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= FRows || Index.column() >= static_cast<int>(FColumns.size()))
        return {};
    switch (Role) {
    case Qt::DisplayRole: return CellText(Index.row() + 1, Index.column());
    case Qt::TextAlignmentRole:
        return static_cast<int>(FColumns[static_cast<size_t>(Index.column())].Alignment | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TIB_GridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal) {
        if (Section < 0 || Section >= static_cast<int>(FColumns.size()))
            return {};
        if (Role == Qt::DisplayRole)
            return ToQString(FColumns[static_cast<size_t>(Section)].Title);
        return {};
    }
    // Section 0 is dataset row 1; only the current row gets the marker, the others an empty label.
    if (Role != Qt::DisplayRole || Section < 0 || Section >= FRows)
        return {};
    // The row indicator: a marker on the current row.
    const TIB_BDataset* ds = Dataset();
    if (ds && ds->RowNum() == Section + 1)
        return QString(QChar(0x25B8));
    return QString();
}

Qt::ItemFlags TIB_GridModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable, so the view opens no cell editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TIB_GridModel::canFetchMore(const QModelIndex& Parent) const
{
    if (Parent.isValid())
        return false;
    const TIB_BDataset* ds = Dataset();
    // Not while the dataset is busy (a fetch in progress lets the user
    // interface process messages; it must not be re-entered).
    if (!ds || !ds->Active() || Busy() || FChanging > 0)
        return false;
    // Rows buffered but not shown count too, so fetchMore can show them without fetching.
    return FRows < ds->BufferRowCount() || !ds->AllRowsFetched();
}

void TIB_GridModel::fetchMore(const QModelIndex& Parent)
{
    if (!canFetchMore(Parent))
        return;
    TIB_BDataset* ds = Dataset();
    // One page past the shown rows: FRows 40 and FPageRows 20 fetches up to 60, unless 60 are
    // buffered already or every row is fetched.
    const int want = FRows + FPageRows;
    if (ds->BufferRowCount() < want && !ds->AllRowsFetched()) {
        try {
            ds->FetchTo(want);
        } catch (const std::exception& e) {
            // The rows fetched so far stay and are shown.
            ReportError(ds, e);
        }
    }
    // Runs even after a failed fetch, so the rows that arrived are shown.
    SyncRows();
}

} // namespace varnel::ui
