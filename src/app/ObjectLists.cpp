/*
 * Lets each joined grid be filtered, navigated and given a context menu through one TObjectLists.
 * It watches the key presses of every filter field and grid and finds the entry by the watched
 * object. Typing restarts the entry's single-shot timer. Its timeout, Enter, Esc or ApplyFilters
 * all end in Apply, which hands the text to the entry's TNameFilter under the guard.
 * RefreshShownLists stands apart: it collects the open datasets of the window's grids and memos
 * and refreshes them masters first.
 */
#include "app/ObjectLists.h"

#include "catalogue/NameFilter.h"
#include "kit/QtText.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

using varnel::db::TIB_BDataset;
using varnel::db::TIB_Dataset;
using varnel::db::TIB_RefreshAction;
using varnel::ui::TIB_Grid;
using varnel::ui::TIB_Memo;

bool IsEnterKey(const QKeyEvent& Event)
{
    // Keypad Enter carries the keypad modifier, so it is masked out; Shift+Return or Ctrl+Enter
    // does not count.
    return (Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter) &&
           (Event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QPoint ContextMenuPosition(const QWidget& Widget, const QPoint& Pos)
{
    // A grid's viewport sits inside its frame and headers, so a point in viewport coordinates must
    // be mapped from the viewport, not the grid.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(&Widget))
        return area->viewport()->mapToGlobal(Pos);
    return Widget.mapToGlobal(Pos);
}

TObjectLists::TObjectLists(std::function<void(const std::function<void()>&)> Guard) : FGuard(std::move(Guard)) {}

TObjectLists::~TObjectLists() = default;

void TObjectLists::Add(TIB_Grid& Grid, QLineEdit& Filter, TIB_BDataset& Query, const std::string& NameColumn)
{
    auto entry = std::make_unique<TEntry>();
    // Entries live on the heap, so the pointer captured by the timeout lambda stays valid as
    // FEntries grows.
    TEntry* e = entry.get();
    e->Grid = &Grid;
    e->Filter = &Filter;
    e->NameFilter = std::make_unique<TNameFilter>(Query, NameColumn);
    e->Debounce = new QTimer(this);
    e->Debounce->setSingleShot(true);
    e->Debounce->setInterval(DebounceMilliseconds);
    // The field cannot hold more characters than the name filter accepts.
    Filter.setMaxLength(static_cast<int>(TNameFilter::MaxLength));
    // Each change restarts the single-shot timer, so only a pause of DebounceMilliseconds after
    // the last change reaches Apply.
    connect(&Filter, &QLineEdit::textChanged, e->Debounce, qOverload<>(&QTimer::start));
    connect(e->Debounce, &QTimer::timeout, this, [this, e] { Apply(*e); });
    connect(&Grid, &QWidget::customContextMenuRequested, this, [this, &Grid](const QPoint& Pos) {
        if (OnContextMenu)
            OnContextMenu(&Grid, ContextMenuPosition(Grid, Pos));
    });
    Filter.installEventFilter(this);
    Grid.installEventFilter(this);
    FEntries.push_back(std::move(entry));
}

const TObjectLists::TEntry* TObjectLists::Find(const QWidget* Grid) const
{
    for (const auto& e : FEntries)
        if (e->Grid == Grid)
            return e.get();
    return nullptr;
}

QLineEdit* TObjectLists::FilterOn(const QWidget* Page) const
{
    if (!Page)
        return nullptr;
    for (const auto& e : FEntries)
        if (Page == e->Filter || Page->isAncestorOf(e->Filter))
            return e->Filter;
    return nullptr;
}

void TObjectLists::ApplyFilters()
{
    for (const auto& e : FEntries)
        Apply(*e);
}

void TObjectLists::Apply(TEntry& Entry)
{
    // Stopping the timer keeps a pending timeout from applying the same text again.
    Entry.Debounce->stop();
    const std::string text = FromQString(Entry.Filter->text());
    // An unchanged text sends no new condition to the server.
    if (text == Entry.NameFilter->Text())
        return;
    // Under the guard, a failing SetText is shown by the window instead of escaping from a Qt
    // slot.
    FGuard([&] { Entry.NameFilter->SetText(text); });
}

bool TObjectLists::eventFilter(QObject* Watched, QEvent* Event)
{
    // Returning true consumes the key; false lets it go on to the watched widget.
    if (Event->type() != QEvent::KeyPress)
        return false;
    auto& key = static_cast<QKeyEvent&>(*Event);
    for (const auto& e : FEntries) {
        if (Watched == e->Filter)
            return FilterKey(*e, key);
        if (Watched == e->Grid)
            return ListKey(*e, key);
    }
    return false;
}

bool TObjectLists::FilterKey(TEntry& Entry, QKeyEvent& Event)
{
    if (IsEnterKey(Event)) {
        Apply(Entry);
        Entry.Grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Esc in an empty field is not consumed and so stays with the window.
    if (Event.key() == Qt::Key_Escape && Event.modifiers() == Qt::NoModifier && !Entry.Filter->text().isEmpty()) {
        Entry.Filter->clear();
        Apply(Entry);
        return true;
    }
    if (Event.key() == Qt::Key_Down && Event.modifiers() == Qt::NoModifier) {
        Entry.Grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool TObjectLists::ListKey(TEntry& Entry, const QKeyEvent& Event)
{
    if (!IsEnterKey(Event))
        return false;
    TIB_Dataset* ds = Entry.Grid->Dataset();
    // A current row exists only on an open dataset that is neither before its first nor after its
    // last row.
    if (!ds || !ds->Active() || ds->Bof() || ds->Eof())
        return false;
    // The memo that describes the list's current object: bound to the
    // list's own data source.
    for (TIB_Memo* memo : Entry.Grid->window()->findChildren<TIB_Memo*>()) {
        // The first visible memo on the grid's own data source takes the focus; hidden ones are
        // passed over.
        if (memo->DataSource() == Entry.Grid->DataSource() && memo->isVisible()) {
            memo->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

namespace {

int MasterDepth(const TIB_Dataset& Dataset)
{
    int depth = 0;
    // The walk stops after 64 steps, so a chain of masters that leads back to itself still ends.
    for (const TIB_Dataset* m = Dataset.MasterDataset(); m && depth < 64; m = m->MasterDataset())
        ++depth;
    return depth;
}

void AddShown(std::vector<TIB_BDataset*>& Shown, TIB_Dataset* Dataset)
{
    auto* b = dynamic_cast<TIB_BDataset*>(Dataset);
    // Only open browse datasets are kept, each once however many grids and memos show it.
    if (b && b->Active() && std::find(Shown.begin(), Shown.end(), b) == Shown.end())
        Shown.push_back(b);
}

} // namespace

void RefreshShownLists(QWidget& Window)
{
    std::vector<TIB_BDataset*> shown;
    for (TIB_Grid* g : Window.findChildren<TIB_Grid*>())
        AddShown(shown, g->Dataset());
    for (TIB_Memo* m : Window.findChildren<TIB_Memo*>())
        AddShown(shown, m->Dataset());
    // The stable sort puts masters before their details and keeps equal depths in the order found,
    // grids before memos.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TIB_BDataset* A, const TIB_BDataset* B) { return MasterDepth(*A) < MasterDepth(*B); });
    // A master that keeps its row leaves its details alone, so each detail
    // is refreshed in its turn and keeps its own row.
    for (TIB_BDataset* d : shown) {
        // Activity is checked again because the refreshes earlier in this loop run first.
        if (!d->Active())
            continue;
        const TIB_RefreshAction was = d->RefreshAction();
        d->SetRefreshAction(TIB_RefreshAction::raKeepDataPos);
        try {
            d->Refresh();
        } catch (...) {
            // The dataset's own refresh action is restored before the exception goes on, as it is
            // after a normal refresh.
            d->SetRefreshAction(was);
            throw;
        }
        d->SetRefreshAction(was);
    }
}
