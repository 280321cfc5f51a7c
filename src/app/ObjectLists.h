#pragma once
// The object lists of the main window (tables, views, procedures, and any
// list that joins later): each is a grid over a browse query with a filter
// field above it. A list joins with one call to Add, and from then on:
// - its filter field narrows it as the user types (names containing the
//   text, ignoring case; a server-side condition, TNameFilter), applied
//   DebounceMilliseconds after the last key, or at once on Enter (which
//   then moves to the list); Esc empties a filled field, Down moves to the
//   list;
// - FilterOn finds it for Ctrl+F on the page the list is on;
// - a right click opens the window's context menu at the pointer
//   (OnContextMenu, with the grid and the global position);
// - Enter or keypad Enter in it moves to the description memo of its
//   current object (while it has one; else the key is left to the window).
// F5 (RefreshShownLists) reaches every list without joining.
//
// Owns the name filters and their timers; does not own the grids, fields,
// queries or the window, which must outlive it.
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPoint;
class QTimer;
class QWidget;
class TNameFilter;

namespace varnel::db {
class TIB_BDataset;
}
namespace varnel::ui {
class TIB_Grid;
}

// Return or Enter (the keypad's), with no modifier but the keypad's.
bool IsEnterKey(const QKeyEvent& Event);

class TObjectLists : public QObject {
    Q_OBJECT
public:
    static constexpr int DebounceMilliseconds = 250;

    // guard runs a command under the window's top-level error display.
    explicit TObjectLists(std::function<void(const std::function<void()>&)> Guard);
    ~TObjectLists() override;

    struct TEntry {
        varnel::ui::TIB_Grid* Grid = nullptr;
        QLineEdit* Filter = nullptr;
        std::unique_ptr<TNameFilter> NameFilter;
        QTimer* Debounce = nullptr; // child of the lists
    };

    // Joins an object list: the grid showing Query, its filter field and
    // the column of Query that holds the object's name.
    void Add(varnel::ui::TIB_Grid& Grid, QLineEdit& Filter, varnel::db::TIB_BDataset& Query,
             const std::string& NameColumn);
    const std::vector<std::unique_ptr<TEntry>>& Entries() const { return FEntries; }
    // The entry of a grid; null when the grid has not joined.
    const TEntry* Find(const QWidget* Grid) const;
    // The filter field of the first list on Page (or under it); null when
    // none is.
    QLineEdit* FilterOn(const QWidget* Page) const;
    // Applies every filter whose field holds another text now (the
    // debounce ends at once).
    void ApplyFilters();

    // Where a right click on a list asks for the context menu.
    std::function<void(QWidget* Grid, const QPoint& GlobalPos)> OnContextMenu;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Apply(TEntry& Entry);
    bool FilterKey(TEntry& Entry, QKeyEvent& Event);
    bool ListKey(TEntry& Entry, const QKeyEvent& Event);

    std::function<void(const std::function<void()>&)> FGuard;
    std::vector<std::unique_ptr<TEntry>> FEntries;
};

// F5: refreshes every open dataset that a data-aware grid or memo under
// Window shows, masters before their details, each keeping its current
// row by its key (a pending edit is posted first). A list whose row is
// gone moves to the row of the same number.
void RefreshShownLists(QWidget& Window);

// The global position of a point that customContextMenuRequested gave
// for Widget: a scroll area (a grid) reports it in its viewport's
// coordinates.
QPoint ContextMenuPosition(const QWidget& Widget, const QPoint& Pos);
