/*
 * Builds the main window's controls in code and hands pointers to them back in a TMainFormLayout.
 * Each control gets its Qt object name through Named, so the settings binding and the tests can
 * find it by name. ObjectPage turns one TObjectPageDesign into a page (filter, object list, memo,
 * detail tab) and returns the new controls in a TObjectPageControls. BuildMainFormLayout fills the
 * menus, the top bar, the three object pages in tab order, the settings page and the bottom bar.
 * Every widget has a Qt parent, so the window owns and deletes all of them.
 */
#include "app/MainFormLayout.h"

#include "kit/QtText.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, typed as it was passed in, so a widget can be
// created, named and stored in one expression.
template <class TWidget>
TWidget* Named(TWidget* Widget, const char* Name)
{
    Widget->setObjectName(ToQString(Name));
    return Widget;
}

// With the default empty key sequence the action gets no shortcut, as for "About".
QAction* MenuItem(QMenu* Menu, const char* Text, const char* Name, const QKeySequence& Shortcut = {})
{
    QAction* a = Named(Menu->addAction(ToQString(Text)), Name);
    a->setShortcut(Shortcut);
    return a;
}

using varnel::ui::TIB_Grid;
using varnel::ui::TIB_Memo;

// A list: whole-row selection, list-box style, no row indicator.
TIB_Grid* List(QWidget* Parent, const char* Name, const varnel::db::TIB_StringList& GridLinks,
               const char* StretchColumn)
{
    // The object lists pass an empty link list and a null stretch column; only the detail lists
    // set their columns here.
    auto* grid = Named(new TIB_Grid(Parent), Name);
    grid->SetGridLinks(GridLinks);
    // A null name leaves the grid without a stretch column.
    if (StretchColumn)
        grid->SetStretchColumn(StretchColumn);
    grid->SetRowSelect(true);
    grid->SetListBoxStyle(true);
    grid->SetIndicateRow(false);
    return grid;
}

// A description memo with its caption above it. The caption is the memo's
// auto label, placed by geometry: the memo sits in a holder whose top
// margin leaves room for it.
TIB_Memo* DescriptionMemo(QWidget* Parent, QBoxLayout* Into, const char* Name, const char* Caption, int Height,
                          int Stretch)
{
    // The holder exists only to give the memo a top margin that the layout respects.
    QWidget* holder = new QWidget(Parent);
    auto* column = new QVBoxLayout(holder);
    // The top margin is one text line plus 3 pixels, so the auto label drawn above the memo is not
    // covered by the control above it. For example, a font 13 pixels high gives a margin of 16.
    column->setContentsMargins(0, holder->fontMetrics().height() + 3, 0, 0);
    auto* memo = Named(new TIB_Memo(holder), Name);
    memo->SetDataField("RDB$DESCRIPTION");
    memo->setMinimumHeight(Height);
    // Stretch 0 pins the memo at Height (the object memos, 105). Any other value keeps Height only
    // as a minimum, so the detail memos (77) grow with the window.
    if (Stretch == 0)
        memo->setFixedHeight(Height);
    column->addWidget(memo);
    memo->AutoLabel().SetKind(varnel::ui::TIB_AutoLabelKind::albTop);
    memo->AutoLabel().SetCaption(Caption);
    Into->addWidget(holder, Stretch);
    return memo;
}

// The filter field above an object list, as wide as the list.
QLineEdit* FilterField(QWidget* Parent, const TIB_Grid* List, const char* Title)
{
    // The name comes from the list's, so "TableGrid" gets a filter named "TableGridFilter".
    auto* filter = Named(new QLineEdit(Parent), (List->objectName().toStdString() + "Filter").c_str());
    // For the title "Tables" this reads "Filter tables (Ctrl+F)".
    filter->setPlaceholderText(QStringLiteral("Filter ") + ToQString(Title).toLower() + QStringLiteral(" (Ctrl+F)"));
    filter->setClearButtonEnabled(true);
    // The width is read once, here. It matches the list only because ObjectPage fixes the list at
    // 233 before calling this; reversing that order gives the filter the grid's default width.
    filter->setFixedWidth(List->width());
    return filter;
}

// The controls of one object page, copied field by field into TMainFormLayout by
// BuildMainFormLayout.
struct TObjectPageControls {
    TIB_Grid* List = nullptr;
    QLineEdit* Filter = nullptr;
    TIB_Memo* Memo = nullptr;
    QTabWidget* DetailPages = nullptr;
    TIB_Grid* Detail = nullptr;
    TIB_Memo* DetailMemo = nullptr;
};

// Filled by brace initialisation in BuildMainFormLayout, so each initialiser list must follow this
// field order exactly.
struct TObjectPageDesign {
    const char* Title;
    const char* PageName;
    const char* ListName;
    const char* MemoName;
    const char* MemoCaption;
    const char* DetailPageTitle;
    const char* DetailPageControlName;
    const char* DetailName;
    varnel::db::TIB_StringList DetailGridLinks;
    const char* DetailStretchColumn;
    const char* DetailMemoName;
    const char* DetailMemoCaption;
};

// An object page: the object list (233 wide) under its filter field over
// the full height on the left; on the right the object's memo (105 high)
// and a page control with one page: the detail list (189 high) over the
// detail's memo (77 high, taking what height is left).
TObjectPageControls ObjectPage(QTabWidget* Pages, const TObjectPageDesign& D)
{
    TObjectPageControls c;
    QWidget* page = Named(new QWidget(Pages), D.PageName);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    c.List = List(page, D.ListName, {}, nullptr);
    c.List->setFixedWidth(233);
    // With this policy a right click emits customContextMenuRequested instead of showing a default
    // menu, so the window can open its own context menu at the pointer.
    c.List->setContextMenuPolicy(Qt::CustomContextMenu);
    c.Filter = FilterField(page, c.List, D.Title);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(c.Filter);
    // Stretch 1 gives the list all the height below the filter field.
    left->addWidget(c.List, 1);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    c.Memo = DescriptionMemo(page, right, D.MemoName, D.MemoCaption, 105, 0);
    c.DetailPages = Named(new QTabWidget(page), D.DetailPageControlName);
    QWidget* detailPage = new QWidget(c.DetailPages);
    auto* detailColumn = new QVBoxLayout(detailPage);
    detailColumn->setContentsMargins(4, 4, 4, 4);
    detailColumn->setSpacing(4);
    c.Detail = List(detailPage, D.DetailName, D.DetailGridLinks, D.DetailStretchColumn);
    // The fixed height leaves the rest of the detail page to the detail memo, which was added with
    // stretch 1.
    c.Detail->setFixedHeight(189);
    detailColumn->addWidget(c.Detail);
    c.DetailMemo = DescriptionMemo(detailPage, detailColumn, D.DetailMemoName, D.DetailMemoCaption, 77, 1);
    c.DetailPages->addTab(detailPage, ToQString(D.DetailPageTitle));
    right->addWidget(c.DetailPages, 1);
    // Stretch 1 gives the right column all the width beyond the list's fixed 233.
    row->addLayout(right, 1);
    Pages->addTab(page, ToQString(D.Title));
    return c;
}

} // namespace

TMainFormLayout BuildMainFormLayout(QMainWindow& Window)
{
    TMainFormLayout ui;
    Window.setObjectName("MainForm");
    Window.setWindowTitle("Varnel");
    Window.resize(693, 614);
    Window.setMinimumSize(MainFormMinWidth, MainFormMinHeight);

    QMenu* file = Named(Window.menuBar()->addMenu("&File"), "MenuFile");
    ui.MenuFileLoad = MenuItem(file, "&Load settings...", "MenuFileLoad", QKeySequence(Qt::CTRL | Qt::Key_O));
    ui.MenuFileSave = MenuItem(file, "&Save settings", "MenuFileSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    ui.MenuFileSaveAs = MenuItem(file, "Save settings &as...", "MenuFileSaveAs",
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ui.MenuFileRecent = Named(file->addMenu("&Recent settings"), "MenuFileRecent");
    file->addSeparator();
    ui.MenuFileQuit = MenuItem(file, "&Quit", "MenuFileQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* view = Named(Window.menuBar()->addMenu("&View"), "MenuView");
    ui.MenuViewRefresh = MenuItem(view, "&Refresh lists", "MenuViewRefresh", QKeySequence(Qt::Key_F5));
    ui.MenuViewFilter = MenuItem(view, "&Filter list", "MenuViewFilter", QKeySequence(Qt::CTRL | Qt::Key_F));
    QMenu* info = Named(Window.menuBar()->addMenu("&Info"), "MenuInfo");
    ui.MenuInfoAbout = MenuItem(info, "&About Varnel...", "MenuInfoAbout");

    QWidget* central = Named(new QWidget(&Window), "CentralPanel");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* top = Named(new QWidget(central), "TopPanel");
    top->setFixedHeight(37);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 4, 8, 4);
    auto* dbLabel = Named(new QLabel("&Database:", top), "DbPathLabel");
    ui.DbPathCombo = Named(new QComboBox(top), "DbPathCombo");
    // The combo box is made editable and then given DbPathEdit as its line edit. The window reads
    // and writes the path through that field and fills the combo's list with recent databases.
    ui.DbPathCombo->setEditable(true);
    ui.DbPathEdit = Named(new QLineEdit(ui.DbPathCombo), "DbPathEdit");
    ui.DbPathCombo->setLineEdit(ui.DbPathEdit);
    // The list is offered, never completed into what the user types.
    ui.DbPathCombo->setCompleter(nullptr);
    ui.DbPathCombo->setInsertPolicy(QComboBox::NoInsert);
    ui.DbPathCombo->setFixedWidth(281);
    dbLabel->setBuddy(ui.DbPathEdit);
    ui.LoginButton = Named(new QPushButton("&Connect...", top), "LoginButton");
    ui.LoginButton->setDefault(true);
    // The property starts at 0, the disconnected state, matching the button's "&Connect..." text
    // and its default status.
    ui.LoginButton->setProperty("Tag", 0);
    ui.SystemDataCheckBox = Named(new QCheckBox("Show s&ystem data", top), "SystemDataCheckBox");
    topRow->addWidget(dbLabel);
    topRow->addWidget(ui.DbPathCombo);
    topRow->addWidget(ui.LoginButton);
    topRow->addSpacing(12);
    topRow->addWidget(ui.SystemDataCheckBox);
    topRow->addStretch(1);
    column->addWidget(top);

    ui.MainPageControl = Named(new QTabWidget(central), "MainPageControl");
    // The stretch column for both the table and the view detail lists, so each widens its
    // field-name column.
    const char* fieldName = "RDB$RELATION_FIELDS.RDB$FIELD_NAME";
    TObjectPageControls tables = ObjectPage(
        ui.MainPageControl,
        {"Tables", "TablesPage", "TableGrid", "IB_Memo1", "Table description", "Fields", "FieldsPageControl",
         "IB_Grid2", {"RDB$FIELD_NAME=WIDTH=181", "FIELD_TYPE=WIDTH=103", "MANDATORY=WIDTH=63"}, fieldName,
         "IB_Memo2", "Field description"});
    // An empty link list leaves the view fields grid with no column widths set here.
    TObjectPageControls views = ObjectPage(ui.MainPageControl,
                                           {"Views", "ViewsPage", "ViewGrid", "IB_Memo5", "View description", "Fields",
                                            "ViewFieldsPageControl", "IB_Grid6", {}, fieldName, "IB_Memo6",
                                            "Field description"});
    TObjectPageControls procedures = ObjectPage(
        ui.MainPageControl,
        {"Procedures", "ProceduresPage", "ProcedureGrid", "IB_Memo4", "Procedure description", "Parameters",
         "ParametersPageControl", "IB_Grid4", {"RDB$PARAMETER_NAME", "FIELD_TYPE=WIDTH=120", "INOUT=WIDTH=77"},
         "RDB$PARAMETER_NAME", "IB_Memo3", "Parameter description"});
    // Taking the pages by index 0 to 2 works only because the three ObjectPage calls above add
    // their tabs in this order, before the settings tab is added.
    ui.TablesPage = ui.MainPageControl->widget(0);
    ui.ViewsPage = ui.MainPageControl->widget(1);
    ui.ProceduresPage = ui.MainPageControl->widget(2);
    ui.TableGrid = tables.List;
    ui.TableFilter = tables.Filter;
    ui.ViewFilter = views.Filter;
    ui.ProcedureFilter = procedures.Filter;
    ui.IB_Memo1 = tables.Memo;
    ui.FieldsPageControl = tables.DetailPages;
    ui.IB_Grid2 = tables.Detail;
    ui.IB_Memo2 = tables.DetailMemo;
    ui.ViewGrid = views.List;
    ui.IB_Memo5 = views.Memo;
    ui.ViewFieldsPageControl = views.DetailPages;
    ui.IB_Grid6 = views.Detail;
    ui.IB_Memo6 = views.DetailMemo;
    ui.ProcedureGrid = procedures.List;
    ui.IB_Memo4 = procedures.Memo;
    ui.ParametersPageControl = procedures.DetailPages;
    ui.IB_Grid4 = procedures.Detail;
    ui.IB_Memo3 = procedures.DetailMemo;
    // The window owns a single context menu that all three object lists share.
    ui.PopupMenu1 = Named(new QMenu(&Window), "PopupMenu1");
    ui.PopupMenuExportSQLScript = MenuItem(ui.PopupMenu1, "&Export SQL script...", "PopupMenuExportSQLScript");
    ui.HTMLSettingsPage = Named(new QWidget(ui.MainPageControl), "HTMLSettingsPage");
    auto* settingsColumn = new QVBoxLayout(ui.HTMLSettingsPage);
    settingsColumn->setContentsMargins(4, 4, 4, 4);
    ui.HTMLSettingsPageControl = BuildHTMLSettingsPages(ui.HTMLSettingsPage);
    settingsColumn->addWidget(ui.HTMLSettingsPageControl);
    ui.MainPageControl->addTab(ui.HTMLSettingsPage, "HTML settings");
    // The Tables page is current at start.
    ui.MainPageControl->setCurrentIndex(0);
    column->addWidget(ui.MainPageControl, 1);

    QWidget* bottom = Named(new QWidget(central), "BottomPanel");
    // The top bar (37) and bottom bar (41) have fixed heights and the page control was added with
    // stretch 1, so all extra height goes to the pages.
    bottom->setFixedHeight(41);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(8, 6, 8, 6);
    ui.HTMLExportButton = Named(new QPushButton("&HTML export...", bottom), "HTMLExportButton");
    ui.XMLExportButton = Named(new QPushButton("&XML export...", bottom), "XMLExportButton");
    ui.ScriptExportButton = Named(new QPushButton("S&QL export...", bottom), "ScriptExportButton");
    // The export buttons start disabled until a connection is made. With auto-default off, a
    // focused export button is not pressed by Enter.
    for (QPushButton* b : {ui.HTMLExportButton, ui.XMLExportButton, ui.ScriptExportButton}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        bottomRow->addWidget(b);
    }
    bottomRow->addStretch(1);
    column->addWidget(bottom);

    // Installing the central widget makes the window its owner; TMainFormLayout only holds plain
    // pointers into the tree.
    Window.setCentralWidget(central);
    return ui;
}
