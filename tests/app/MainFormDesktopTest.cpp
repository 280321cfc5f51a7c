// The main window as a desktop user expects it, on the fixture database:
// Enter and keypad Enter, the button that disconnects, access keys and
// shortcuts, the filter above each object list, F5, Ctrl+F, Esc in a memo,
// the context menu at the pointer, the status bar and the recent files.
#include "MainFormTestBase.h"

#include "app/MainFormStatus.h"
#include "app/ObjectLists.h"
#include "app/UserStore.h"
#include "catalogue/Catalogue.h"
#include "catalogue/NameFilter.h"
#include "db/IB_Connection.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

using namespace varnel::test;
using varnel::db::TIB_Connection;
using varnel::db::TIB_DatasetState;
using varnel::db::TIB_Statement;
using varnel::db::TIB_Transaction;
using varnel::ui::TIB_Grid;
using varnel::ui::TIB_Memo;

namespace {

// Twenty passes of event processing let events posted by earlier events be handled too; it is a
// fixed count, not a wait for a condition.
void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Reads the first column of each row of the grid's model, that is what the list displays rather
// than the dataset.
std::vector<std::string> Names(const TIB_Grid& grid)
{
    std::vector<std::string> v;
    const QAbstractItemModel* m = grid.model();
    for (int r = 0; r < m->rowCount(); ++r)
        v.push_back(m->data(m->index(r, 0)).toString().toStdString());
    return v;
}

// The name in the first column of the list's current row; "" without one.
std::string Current(const TIB_Grid& grid)
{
    const QModelIndex i = grid.currentIndex();
    return i.isValid() ? grid.model()->data(grid.model()->index(i.row(), 0)).toString().toStdString() : "";
}

// The trimmed name in a column of a list's current row.
std::string At(varnel::db::TIB_Query& q, const char* column)
{
    // Empty when the dataset is before its first or past its last row; otherwise the column value
    // trimmed, so padding does not affect comparisons.
    return q.Eof() || q.Bof() ? "" : varnel::db::Trim(q.FieldByName(column).AsString());
}

void KeyPadEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); }

class MainFormDesktopTest : public MainFormTest {
protected:
    TestDatabase db;
    std::shared_ptr<varnel::db::TIB_Session> session = varnel::db::TIB_Session::Default();
    std::unique_ptr<TIB_Connection> other;
    std::unique_ptr<TIB_Transaction> otherTr;

    const TMainFormLayout& Ui() { return form->Ui(); }
    // The window is activated and the test waits for it, so key clicks and shortcuts reach the
    // form.
    void StartActive()
    {
        Start();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void Connect()
    {
        Ui().DbPathEdit->setText(QString::fromStdString(db.path()));
        dialogs.AnswerLogin("SYSDBA", "");
        Ui().LoginButton->click();
        // The message on failure is the last error shown, if any.
        ASSERT_EQ(form->ConnectedState(), 1) << (dialogs.Errors.empty() ? "" : dialogs.Errors.back());
        Settle();
    }
    void StartConnected()
    {
        StartActive();
        Connect();
    }
    void ShowPage(QWidget* page)
    {
        Ui().MainPageControl->setCurrentWidget(page);
        Settle();
    }
    // Waits for the list to show the name, then clicks its row.
    void ClickRow(TIB_Grid& grid, const std::string& name)
    {
        std::vector<std::string> names;
        (void)QTest::qWaitFor(
            [&] {
                names = Names(grid);
                return std::find(names.begin(), names.end(), name) != names.end();
            },
            2000);
        auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        // The row number is the name's position in Names; the row is scrolled into view first so
        // its visual rectangle lies inside the viewport.
        const QModelIndex index = grid.model()->index(int(it - names.begin()), 0);
        grid.scrollTo(index);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(index).center());
        Settle();
    }
    // Types into a filter field and waits out the debounce.
    void Filter(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        // Select-all then Backspace deletes the whole text; typed text replaces the selection
        // instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        // Waits the filter's debounce plus a 100 ms margin before processing events.
        QTest::qWait(TObjectLists::DebounceMilliseconds + 100);
        Settle();
    }
    // Another user of the database: runs a statement and commits it.
    void Elsewhere(const std::string& sql)
    {
        // The second connection opens on first use with dialect 3, UTF8 and SYSDBA; each statement
        // is committed, so the form sees the change once it refreshes.
        if (!other) {
            other = std::make_unique<TIB_Connection>(session);
            other->SetParams({"CHARACTER SET=UTF8", "SQL DIALECT=3", "USER NAME=SYSDBA"});
            other->SetDatabaseName(db.path());
            otherTr = std::make_unique<TIB_Transaction>(session);
            otherTr->SetIB_Connection(other.get());
            other->Connect();
        }
        TIB_Statement s(session);
        s.SetIB_Connection(other.get());
        s.SetIB_Transaction(otherTr.get());
        s.SetSQLText(sql);
        s.Execute();
        otherTr->Commit();
    }
    std::string Stored(const std::string& sql)
    {
        // A trivial select that opens the second connection when needed.
        Elsewhere("SELECT 1 FROM RDB$DATABASE"); // connects when needed
        TIB_Statement s(session);
        s.SetIB_Connection(other.get());
        s.SetIB_Transaction(otherTr.get());
        s.SetSQLText(sql);
        s.Execute();
        // A null value is returned as "<null>", so it differs from an empty description.
        const std::string v = s.Fields().Columns(0).IsNull() ? "<null>" : s.Fields().Columns(0).AsString();
        otherTr->Commit();
        return v;
    }
    void TearDown() override
    {
        // The second transaction is released before its connection, and both before the base
        // TearDown.
        otherTr.reset();
        other.reset();
        MainFormTest::TearDown();
    }
    QString Status() const
    {
        // Joins the two labels with " / ", so with both empty the result is " / ".
        return form->Status().DatabaseLabel()->text() + " / " + form->Status().ServerLabel()->text();
    }
};

// --- faults ----------------------------------------------------------------------------------

TEST_F(MainFormDesktopTest, LoadingAnEmptyPathWhileConnectedLeavesDisconnectEnabled)
{
    StartConnected();
    const std::string ini = Path("empty-path.ini");
    // The file's Database value is empty.
    writeFile(ini, "[Settings]\r\nDatabase=\r\nDbUsername=SYSDBA\r\n");
    dialogs.AnswerFile(ini);
    Ui().MenuFileLoad->trigger();
    ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
    EXPECT_EQ(Ui().DbPathEdit->text().toStdString(), "");
    // While connected the login button is enabled whatever the path; disconnected it is enabled
    // only for a non-empty path.
    EXPECT_TRUE(Ui().LoginButton->isEnabled()) << "the button follows the connection";
    Ui().LoginButton->click();
    EXPECT_EQ(form->ConnectedState(), 0);
    EXPECT_FALSE(Ui().LoginButton->isEnabled()) << "disconnected, it follows the empty path again";
    QTest::keyClicks(Ui().DbPathEdit, "x.fdb");
    EXPECT_TRUE(Ui().LoginButton->isEnabled());
}

TEST_F(MainFormDesktopTest, KeypadEnterConnectsLikeEnter)
{
    StartActive();
    QSignalSpy clicks(Ui().LoginButton, &QPushButton::clicked);
    Ui().DbPathEdit->setFocus();
    QTest::keyClicks(Ui().DbPathEdit, "db.fdb");
    dialogs.CancelLogin();
    // Keypad Enter reaches the default login button from the path field and from the check box;
    // each cancelled login keeps the click harmless, and the spy counts both clicks.
    KeyPadEnter(Ui().DbPathEdit);
    EXPECT_EQ(clicks.count(), 1);
    Ui().SystemDataCheckBox->setFocus();
    dialogs.CancelLogin();
    KeyPadEnter(Ui().SystemDataCheckBox);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(Ui().LoginButton->isDefault());
}

TEST_F(MainFormDesktopTest, EnterNeverDisconnectsTheButtonAndItsKeyDo)
{
    StartConnected();
    // While connected the login button is not default, so Enter cannot reach it from anywhere.
    EXPECT_FALSE(Ui().LoginButton->isDefault()) << "no default button while connected";
    struct Place {
        const char* name;
        QWidget* widget;
    };
    // Each place gets both Enter keys, including the button itself and a list on a hidden page,
    // and the window stays connected after each.
    for (const Place& p : {Place{"check box", Ui().SystemDataCheckBox}, Place{"button itself", Ui().LoginButton},
                           Place{"list on a hidden page", Ui().ViewGrid}, Place{"export button", Ui().XMLExportButton}}) {
        SCOPED_TRACE(p.name);
        p.widget->setFocus();
        QTest::keyClick(p.widget, Qt::Key_Return);
        KeyPadEnter(p.widget);
        Settle();
        EXPECT_EQ(form->ConnectedState(), 1);
    }
    // Enter in an object list goes to the description of its object.
    ClickRow(*Ui().TableGrid, "ORDERS");
    // Enter in an object list moves focus to the memo describing its current object, for both
    // Enter keys.
    QTest::keyClick(Ui().TableGrid, Qt::Key_Return);
    EXPECT_TRUE(Ui().IB_Memo1->hasFocus());
    Ui().TableGrid->setFocus();
    KeyPadEnter(Ui().TableGrid);
    EXPECT_TRUE(Ui().IB_Memo1->hasFocus());
    EXPECT_EQ(form->ConnectedState(), 1);

    // The button's access key disconnects (a mnemonic clicks after its animation).
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    // Alt+C is the login button's access key; the click comes after the button's animation, so the
    // test waits up to two seconds for the disconnect.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ConnectedState() == 0; }, 2000));
    Settle();
    EXPECT_EQ(form->ConnectedState(), 0);
    // Once disconnected, the login button is the default again.
    EXPECT_TRUE(Ui().LoginButton->isDefault());
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormDesktopTest, ContextMenuOpensAtThePointer)
{
    StartConnected();
    // The window is moved away from the screen's corner so a wrong mapping of the position would
    // show.
    form->move(40, 30);
    Settle();
    TIB_Grid* grid = Ui().TableGrid;
    ClickRow(*grid, "ORDERS");
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    // The event carries row 1's centre both in viewport coordinates and in global coordinates.
    QContextMenuEvent right(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &right);
    Settle();
    ASSERT_TRUE(Ui().PopupMenu1->isVisible());
    EXPECT_EQ(form->PopupComponent(), grid);
    // The menu must open at exactly the global pointer position, not shifted by the height of the
    // header row.
    EXPECT_EQ(Ui().PopupMenu1->pos(), grid->viewport()->mapToGlobal(at)) << "not a header row higher";
    Ui().PopupMenu1->hide();
    // ContextMenuPosition maps the point through the viewport for a grid and through the widget
    // itself for other widgets.
    EXPECT_EQ(ContextMenuPosition(*grid, at), grid->viewport()->mapToGlobal(at));
    EXPECT_EQ(ContextMenuPosition(*Ui().DbPathEdit, at), Ui().DbPathEdit->mapToGlobal(at));
}

// --- keyboard ----------------------------------------------------------------------------------

TEST_F(MainFormDesktopTest, MenusAndButtonsHaveDistinctAccessKeys)
{
    StartActive();
    // The access key of a text: the character after a single "&".
    auto key = [](const QString& t) {
        // "&&" is a literal ampersand and gives no key: "&File" gives 'F', "Save && Exit" gives
        // none; the key is upper-cased so 'f' and 'F' count as the same.
        for (qsizetype i = 0; i + 1 < t.size(); ++i)
            if (t[i] == u'&')
                return t[i + 1] == u'&' ? QChar() : t[i + 1].toUpper();
        return QChar();
    };
    // Reached from the window: the menu titles, the buttons, the path label.
    std::map<QChar, std::string> window;
    // emplace fails for a key already taken, so any two window-level texts sharing a key fail the
    // test, as does a text without one.
    auto add = [&](const QString& text, const std::string& name) {
        const QChar k = key(text);
        EXPECT_FALSE(k.isNull()) << name << " has no access key";
        EXPECT_TRUE(window.emplace(k, name).second) << name << " shares " << QString(k).toStdString();
    };
    for (QAction* m : form->menuBar()->actions())
        add(m->text(), Plain(m->text()));
    for (QPushButton* b : {Ui().LoginButton, Ui().HTMLExportButton, Ui().XMLExportButton, Ui().ScriptExportButton})
        add(b->text(), b->objectName().toStdString());
    add(Ui().SystemDataCheckBox->text(), "SystemDataCheckBox");
    add(Find<QLabel>("DbPathLabel")->text(), "DbPathLabel");
    // Within each menu.
    for (QAction* m : form->menuBar()->actions()) {
        std::set<QChar> keys;
        for (QAction* a : m->menu()->actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_FALSE(key(a->text()).isNull()) << Plain(a->text());
            EXPECT_TRUE(keys.insert(key(a->text())).second) << Plain(a->text());
        }
    }
    // The label's key goes to the path field.
    Ui().SystemDataCheckBox->setFocus();
    // Alt+D, the path label's key, moves focus to the path field it labels.
    QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(Ui().DbPathEdit->hasFocus());
}

TEST_F(MainFormDesktopTest, ShortcutsRunTheirCommands)
{
    StartActive();
    struct Shortcut {
        QAction* action;
        QKeySequence keys;
    };
    for (const Shortcut& s : {Shortcut{Ui().MenuFileLoad, QKeySequence("Ctrl+O")},
                              Shortcut{Ui().MenuFileSave, QKeySequence("Ctrl+S")},
                              Shortcut{Ui().MenuFileSaveAs, QKeySequence("Ctrl+Shift+S")},
                              Shortcut{Ui().MenuFileQuit, QKeySequence("Ctrl+Q")},
                              Shortcut{Ui().MenuViewRefresh, QKeySequence("F5")},
                              Shortcut{Ui().MenuViewFilter, QKeySequence("Ctrl+F")}})
        EXPECT_EQ(s.action->shortcut(), s.keys) << s.action->objectName().toStdString();

    const std::string a = Path("a.ini");
    dialogs.AnswerFile(a);
    // Save As with Ctrl+Shift+S uses the one scripted file answer.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(std::filesystem::exists(a)) << "saved as";
    Find<QLineEdit>("TablesCaptionEdit")->setText("Changed");
    // Ctrl+S then writes to the same file without another dialog, carrying the changed caption.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(readFile(a).find("Caption=Changed"), std::string::npos) << "saved";
    dialogs.CancelFile();
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    // The save-as and the cancelled open make two file dialogs, the last being the open dialog.
    ASSERT_EQ(dialogs.FileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.FileDialogs.back().Name, "INIOpenDialog");
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    Settle();
    // Ctrl+Q closes the window.
    EXPECT_FALSE(form->isVisible()) << "quit";
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormDesktopTest, CtrlFFocusesTheFilterOfTheCurrentList)
{
    StartActive();
    struct Page {
        QWidget* page;
        QLineEdit* filter;
    };
    for (const Page& p : {Page{Ui().TablesPage, Ui().TableFilter}, Page{Ui().ViewsPage, Ui().ViewFilter},
                          Page{Ui().ProceduresPage, Ui().ProcedureFilter}}) {
        ShowPage(p.page);
        p.filter->setText("ab");
        Ui().SystemDataCheckBox->setFocus();
        // Ctrl+F moves focus to the current page's filter and selects its text, so typing replaces
        // it.
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(p.filter->hasFocus()) << p.filter->objectName().toStdString();
        EXPECT_EQ(p.filter->selectedText(), "ab");
        EXPECT_EQ(form->ObjectLists().FilterOn(p.page), p.filter);
    }
    ShowPage(Ui().HTMLSettingsPage);
    Ui().SystemDataCheckBox->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    // On a page without a list Ctrl+F leaves focus where it was.
    EXPECT_TRUE(Ui().SystemDataCheckBox->hasFocus()) << "a page without a list";
    EXPECT_EQ(form->ObjectLists().FilterOn(Ui().HTMLSettingsPage), nullptr);
}

TEST_F(MainFormDesktopTest, F5ShowsWhatAnotherToolChangedAndKeepsTheSelection)
{
    StartConnected();
    // A table, a field, a procedure and a parameter are selected on two pages before another
    // connection changes the database.
    ClickRow(*Ui().TableGrid, "ORDERS");
    ClickRow(*Ui().IB_Grid2, "AMOUNT");
    ShowPage(Ui().ProceduresPage);
    ClickRow(*Ui().ProcedureGrid, "P_ORDERS");
    ClickRow(*Ui().IB_Grid4, "MIN_AMOUNT");
    ShowPage(Ui().TablesPage);

    Elsewhere("CREATE TABLE AAA_NEW (ID INTEGER)");
    Elsewhere("COMMENT ON TABLE ORDERS IS 'Changed elsewhere'");
    Elsewhere("COMMENT ON COLUMN ORDERS.AMOUNT IS 'Amount, changed elsewhere'");
    Elsewhere("COMMENT ON PROCEDURE PARAMETER P_ORDERS.MIN_AMOUNT IS 'Lowest, changed elsewhere'");
    // Changes made elsewhere do not show before a refresh.
    EXPECT_EQ(Names(*Ui().TableGrid).front(), "CUSTOMERS") << "not seen before F5";

    QTest::keyClick(form.get(), Qt::Key_F5);
    Settle();
    TCatalogue& cat = form->Catalogue();
    // After F5 the new table sorts first, yet every selection is kept by name, and the memos show
    // the new descriptions.
    EXPECT_EQ(Names(*Ui().TableGrid).front(), "AAA_NEW");
    EXPECT_EQ(Current(*Ui().TableGrid), "ORDERS");
    EXPECT_EQ(Current(*Ui().IB_Grid2), "AMOUNT");
    EXPECT_EQ(At(cat.TableQuery, "RDB$RELATION_NAME"), "ORDERS");
    EXPECT_EQ(At(cat.FieldQuery, "RDB$FIELD_NAME"), "AMOUNT");
    EXPECT_EQ(Ui().IB_Memo1->toPlainText().toStdString(), "Changed elsewhere");
    EXPECT_EQ(Ui().IB_Memo2->toPlainText().toStdString(), "Amount, changed elsewhere");
    EXPECT_EQ(At(cat.ProcedureQuery, "RDB$PROCEDURE_NAME"), "P_ORDERS");
    EXPECT_EQ(At(cat.ParameterQuery, "RDB$PARAMETER_NAME"), "MIN_AMOUNT");
    EXPECT_EQ(Ui().IB_Memo3->toPlainText().toStdString(), "Lowest, changed elsewhere");

    // An object another tool dropped: the list stays on the row of the same number.
    ClickRow(*Ui().TableGrid, "AAA_NEW");
    // The selected table is dropped elsewhere; the refresh keeps the row number, so row 0, which
    // held AAA_NEW, now holds CUSTOMERS.
    Elsewhere("DROP TABLE AAA_NEW");
    Ui().MenuViewRefresh->trigger();
    Settle();
    EXPECT_EQ(Current(*Ui().TableGrid), "CUSTOMERS");
    EXPECT_EQ(At(cat.TableQuery, "RDB$RELATION_NAME"), "CUSTOMERS");
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormDesktopTest, EscInAMemoRevertsItsPendingEdit)
{
    StartConnected();
    ClickRow(*Ui().TableGrid, "ORDERS");
    TIB_Memo* memo = Ui().IB_Memo1;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " typed");
    // Typing in the memo puts its dataset into edit state.
    ASSERT_EQ(memo->Dataset()->State(), TIB_DatasetState::dssEdit);
    QTest::keyClick(memo, Qt::Key_Escape);
    // Esc restores the text and returns the dataset to browse state; leaving the memo afterwards
    // posts nothing, so the stored description read through the other connection is unchanged.
    EXPECT_EQ(memo->toPlainText().toStdString(), "Orders placed by customers");
    EXPECT_EQ(memo->Dataset()->State(), TIB_DatasetState::dssBrowse);
    Ui().TableGrid->setFocus();
    Settle();
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ORDERS'"),
              "Orders placed by customers");
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

// --- filters -----------------------------------------------------------------------------------

TEST_F(MainFormDesktopTest, EachListHasAFilterThatNarrowsItAsTheUserTypes)
{
    StartConnected();
    struct Case {
        QWidget* page;
        TIB_Grid* list;
        QLineEdit* filter;
        QString text;
        std::vector<std::string> shown;
        TIB_Memo* memo; // shows the first match's description
        std::string description;
    };
    // Matching ignores case and finds a substring anywhere: "orD" finds ORDERS, "'r" finds
    // O'Reilly, and "cust" finds both views in list order; a text with no match empties the list
    // and its memo.
    const Case cases[] = {
        {Ui().TablesPage, Ui().TableGrid, Ui().TableFilter, "orD", {"ORDERS"}, Ui().IB_Memo1,
         "Orders placed by customers"},
        {Ui().TablesPage, Ui().TableGrid, Ui().TableFilter, "'r", {"O'Reilly"}, nullptr, ""},
        {Ui().ViewsPage, Ui().ViewGrid, Ui().ViewFilter, "cust", {"V_CUSTOMER_CREDIT", "V_ORDERS_CUST"}, nullptr, ""},
        {Ui().ProceduresPage, Ui().ProcedureGrid, Ui().ProcedureFilter, "p_o", {"P_ORDERS", "P_OUT"}, Ui().IB_Memo4,
         "Orders of one customer above an amount"},
        {Ui().ProceduresPage, Ui().ProcedureGrid, Ui().ProcedureFilter, "none such", {}, Ui().IB_Memo4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ShowPage(c.page);
        // The filter's top, mapped into the form, lies above the list's top, and both have the
        // same width.
        EXPECT_EQ(c.filter->mapTo(form.get(), QPoint()).y() < c.list->mapTo(form.get(), QPoint()).y(), true)
            << "above the list";
        EXPECT_EQ(c.filter->width(), c.list->width());
        const std::vector<std::string> before = Names(*c.list);
        c.filter->setFocus();
        c.filter->selectAll();
        QTest::keyClicks(c.filter, c.text);
        // Keystrokes alone change nothing; the list changes only after the debounce.
        EXPECT_EQ(Names(*c.list), before) << "nothing sent while typing";
        QTest::qWait(TObjectLists::DebounceMilliseconds + 100);
        Settle();
        EXPECT_EQ(Names(*c.list), c.shown);
        if (c.memo) {
            EXPECT_EQ(c.memo->toPlainText().toStdString(), c.description);
        }
        // Filtering never marks the settings.
        EXPECT_FALSE(form->SettingsChangedFlag());
    }
    // Emptied: every object again.
    ShowPage(Ui().TablesPage);
    Filter(Ui().TableFilter, "");
    // An emptied filter shows all five tables again.
    EXPECT_EQ(Names(*Ui().TableGrid).size(), 5u);
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormDesktopTest, FilterKeysEnterAppliesAtOnceEscEmptiesDownGoesToTheList)
{
    StartConnected();
    QLineEdit* filter = Ui().TableFilter;
    filter->setFocus();
    QTest::keyClicks(filter, "cust");
    // Enter applies the filter at once, without waiting for the debounce, and moves focus to the
    // list without disconnecting.
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(Names(*Ui().TableGrid), std::vector<std::string>{"CUSTOMERS"}) << "no wait for the debounce";
    EXPECT_TRUE(Ui().TableGrid->hasFocus());
    EXPECT_EQ(form->ConnectedState(), 1);

    filter->setFocus();
    // Esc empties the filter and the full list returns; Down then moves focus to the list.
    QTest::keyClick(filter, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(Names(*Ui().TableGrid).size(), 5u);
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_TRUE(Ui().TableGrid->hasFocus());

    // Keypad Enter as Enter.
    filter->setFocus();
    QTest::keyClicks(filter, "doc");
    KeyPadEnter(filter);
    EXPECT_EQ(Names(*Ui().TableGrid), std::vector<std::string>{"EMPTY_DOC"});
    // The field's maximum length is the name filter's MaxLength.
    EXPECT_EQ(filter->maxLength(), int(TNameFilter::MaxLength));
}

TEST_F(MainFormDesktopTest, FilterSetBeforeConnectingAppliesWhenTheListsOpen)
{
    StartActive();
    // A filter typed before connecting is kept and applied when the lists open.
    Ui().ViewFilter->setText("orders");
    QTest::qWait(TObjectLists::DebounceMilliseconds + 100);
    Connect();
    ShowPage(Ui().ViewsPage);
    EXPECT_EQ(Names(*Ui().ViewGrid), std::vector<std::string>{"V_ORDERS_CUST"});
    // F5 keeps the filter, and takes a text typed a moment ago at once.
    Ui().ViewFilter->setText("credit");
    // A refresh applies a text set a moment ago at once, without waiting for the debounce.
    Ui().MenuViewRefresh->trigger();
    Settle();
    EXPECT_EQ(Names(*Ui().ViewGrid), std::vector<std::string>{"V_CUSTOMER_CREDIT"});
    // The context menu's script is the filtered list's current object's.
    const std::string file = Path("DESC_V_CUSTOMER_CREDIT.sql");
    // The signal is emitted directly to open the popup for the view list before the export runs.
    emit Ui().ViewGrid->customContextMenuRequested(QPoint(5, 5));
    dialogs.AnswerFile(file);
    Ui().PopupMenuExportSQLScript->trigger();
    Ui().PopupMenu1->hide();
    // The script is written for the filtered list's current view, with its name in double quotes.
    EXPECT_NE(readFile(file).find("\"V_CUSTOMER_CREDIT\""), std::string::npos);
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

// --- status bar --------------------------------------------------------------------------------

TEST_F(MainFormDesktopTest, StatusBarShowsTheConnectionWhileConnected)
{
    StartActive();
    EXPECT_TRUE(form->statusBar()->isVisible());
    // Before connecting both labels are empty.
    EXPECT_EQ(Status(), " / ");
    Connect();
    const std::string s = Status().toStdString();
    EXPECT_EQ(form->Status().DatabaseLabel()->text().toStdString(), "Database: " + form->Connection().DatabaseName());
    EXPECT_NE(s.find("User: SYSDBA"), std::string::npos) << s;
    EXPECT_NE(s.find("Server: "), std::string::npos) << s;
    EXPECT_NE(s.find("Firebird"), std::string::npos) << s;
    EXPECT_NE(s.find("ODS 1"), std::string::npos) << s;
    // A long path gives way: the window keeps its width and the server part shows whole.
    EXPECT_LE(form->statusBar()->minimumSizeHint().width(), MainFormMinWidth);
    const QLabel* server = form->Status().ServerLabel();
    EXPECT_GE(server->width(), server->sizeHint().width());
    // The database label's tooltip repeats its full text, so a shortened path can still be read.
    EXPECT_EQ(form->Status().DatabaseLabel()->toolTip(), form->Status().DatabaseLabel()->text());
    form->Status().ShowSaved();
    // A temporary message hides the permanent labels until it is cleared.
    EXPECT_FALSE(form->Status().DatabaseLabel()->isVisible()) << "the message takes its place";
    form->statusBar()->clearMessage();
    EXPECT_TRUE(form->Status().DatabaseLabel()->isVisible());
    Ui().LoginButton->click();
    EXPECT_EQ(Status(), " / ");

    EXPECT_EQ(TMainFormStatus::DatabaseText("/db/x.fdb"), "Database: /db/x.fdb");
    // The role appears in parentheses only when non-empty, an empty version drops the server part,
    // and the ODS is major.minor, so 13 and 1 give "ODS 13.1".
    EXPECT_EQ(TMainFormStatus::ServerText("ANNA", "READER", "WI-V4.0.4 Firebird 4.0", 13, 1),
              "User: ANNA (role READER)  |  Server: WI-V4.0.4 Firebird 4.0  |  ODS 13.1");
    EXPECT_EQ(TMainFormStatus::ServerText("SYSDBA", "", "", 12, 0), "User: SYSDBA  |  ODS 12.0");
}

TEST_F(MainFormDesktopTest, MemoCaptionIsMarkedWhilePendingAndSavedShowsAfterThePost)
{
    StartConnected();
    ClickRow(*Ui().TableGrid, "ORDERS");
    ClickRow(*Ui().IB_Grid2, "NOTES");
    TIB_Memo* memo = Ui().IB_Memo2;
    auto caption = [](TIB_Memo* m) { return m->AutoLabel().Label()->text().toStdString(); };
    EXPECT_EQ(caption(memo), "Field description");
    memo->setFocus();
    QTest::keyClicks(memo, "Noted");
    // A pending edit adds " *" to the memo's caption; only the edited memo is marked, and no
    // message shows yet.
    EXPECT_EQ(caption(memo), "Field description *");
    EXPECT_EQ(caption(Ui().IB_Memo1), "Table description") << "only the edited row's memo";
    EXPECT_EQ(form->statusBar()->currentMessage(), "");
    Ui().IB_Grid2->setFocus();
    Settle();
    // Leaving the memo posts the edit, clears the mark and shows "Saved"; rfind at position 0
    // checks the stored text starts with "Noted".
    EXPECT_EQ(caption(memo), "Field description");
    EXPECT_EQ(form->statusBar()->currentMessage(), "Saved");
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ORDERS' AND "
                     "RDB$FIELD_NAME = 'NOTES'").rfind("Noted", 0),
              0u);
    // A text typed and taken back again posts nothing and says nothing.
    form->statusBar()->clearMessage();
    memo->setFocus();
    QTest::keyClicks(memo, "x");
    // Typing a character and deleting it leaves the text as it was, so leaving the memo posts
    // nothing and shows no message.
    QTest::keyClick(memo, Qt::Key_Backspace);
    Ui().IB_Grid2->setFocus();
    Settle();
    EXPECT_EQ(caption(memo), "Field description");
    EXPECT_EQ(form->statusBar()->currentMessage(), "");
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

// --- recent files ------------------------------------------------------------------------------

std::vector<std::string> RecentMenu(const TMainFormLayout& ui)
{
    std::vector<std::string> v;
    // Only visible actions count, so hidden entries of the recent menu are skipped.
    for (QAction* a : ui.MenuFileRecent->actions())
        if (a->isVisible())
            v.push_back(a->text().toStdString());
    return v;
}

TEST_F(MainFormDesktopTest, FileMenuOffersTheRecentSettingsFiles)
{
    Start();
    EXPECT_FALSE(Ui().MenuFileRecent->isEnabled()) << "none yet";
    const std::string a = Path("a.ini"), b = Path("b & c.ini");
    dialogs.AnswerFile(a);
    Ui().MenuFileSaveAs->trigger();
    dialogs.AnswerFile(b);
    Ui().MenuFileSaveAs->trigger();
    // Loading a missing file gives defaults and adds nothing to the recent list.
    dialogs.AnswerFile(Path("missing.ini")); // loads as defaults, no file to offer
    Ui().MenuFileLoad->trigger();
    // Entries are numbered with access keys, newest first, and an "&" in a path is doubled so it
    // shows as text instead of marking a key.
    EXPECT_EQ(RecentMenu(Ui()), (std::vector<std::string>{"&1 " + Path("b && c.ini"), "&2 " + a}));
    EXPECT_EQ(form->RecentSettingsFiles(), (std::vector<std::string>{b, a}));
    End();

    Start();
    // The list is stored, so it survives End and the next Start.
    EXPECT_EQ(form->RecentSettingsFiles(), (std::vector<std::string>{b, a})) << "kept for the next start";
    // The second entry, a, loads that file, sets the title and enables Save, and moves a to the
    // front.
    Ui().MenuFileRecent->actions()[1]->trigger();
    EXPECT_EQ(form->SettingsFile(), a);
    EXPECT_EQ(Caption(), "Varnel -- " + a);
    EXPECT_TRUE(Ui().MenuFileSave->isEnabled());
    EXPECT_EQ(form->RecentSettingsFiles(), (std::vector<std::string>{a, b}));

    std::filesystem::remove(b);
    // The second entry is now b, deleted from disk: an error names it, the current file stays a,
    // and b leaves both the menu list and the stored list.
    Ui().MenuFileRecent->actions()[1]->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(dialogs.Errors[0], "The settings file " + b + " no longer exists.");
    EXPECT_EQ(form->SettingsFile(), a);
    EXPECT_EQ(form->RecentSettingsFiles(), std::vector<std::string>{a});
    EXPECT_EQ(ReadRecentList(RecentSettingsFilesValue), std::vector<std::string>{a});
}

TEST_F(MainFormDesktopTest, PathFieldOffersTheRecentDatabases)
{
    StartConnected();
    const std::string name = form->Connection().DatabaseName();
    // Connecting adds the connection's database name to the recent databases without changing the
    // path field.
    EXPECT_EQ(form->RecentDatabases(), std::vector<std::string>{name});
    EXPECT_EQ(Ui().DbPathEdit->text().toStdString(), name) << "the list leaves the field alone";
    End();

    StartActive();
    ASSERT_EQ(Ui().DbPathCombo->count(), 1);
    EXPECT_EQ(Ui().DbPathCombo->itemText(0).toStdString(), name);
    // On the next start the list offers the name, but the field starts empty, so the login button
    // is disabled.
    EXPECT_EQ(Ui().DbPathEdit->text(), "") << "the field starts empty";
    EXPECT_FALSE(Ui().LoginButton->isEnabled());
    // Picking the entry fills the field and enables the login button without marking the settings.
    Ui().DbPathCombo->setCurrentIndex(0); // picked from the list
    EXPECT_EQ(Ui().DbPathEdit->text().toStdString(), name);
    EXPECT_TRUE(Ui().LoginButton->isEnabled());
    EXPECT_FALSE(form->SettingsChangedFlag());
}

TEST(RecentList, MostRecentFirstWithoutCopiesAtMostEight)
{
    using L = std::vector<std::string>;
    struct Case {
        const char* name;
        L list;
        std::string entry;
        L expected;
    };
    // The entry goes in front, an earlier copy is removed, an empty entry changes nothing, at most
    // eight are kept so a ninth drops the oldest, and paths compare case-sensitively.
    const Case cases[] = {
        {"first entry", {}, "a", {"a"}},
        {"goes in front", {"a", "b"}, "c", {"c", "a", "b"}},
        {"a copy moves to the front", {"a", "b", "c"}, "c", {"c", "a", "b"}},
        {"empty changes nothing", {"a"}, "", {"a"}},
        {"the ninth drops the oldest", {"1", "2", "3", "4", "5", "6", "7", "8"}, "9",
         {"9", "1", "2", "3", "4", "5", "6", "7"}},
        {"case matters in a path", {"/a/X.ini"}, "/a/x.ini", {"/a/x.ini", "/a/X.ini"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithRecent(c.list, c.entry), c.expected) << c.name;
}

TEST(RecentList, StoredListsRoundTripAndBadValuesReadEmpty)
{
    UserStoreSandbox store;
    // Entries with commas, quotes and bytes outside ASCII must come back unchanged.
    const std::vector<std::string> list = {"/p/a, b.ini", "/p/\"q\".ini", "/p/x\xc3\xa9.ini"};
    WriteRecentList(RecentSettingsFilesValue, list);
    EXPECT_EQ(ReadRecentList(RecentSettingsFilesValue), list);
    // A list never written reads as empty.
    EXPECT_TRUE(ReadRecentList(RecentDatabasesValue).empty());
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Ostrel", "Varnel");
        // A value of another type stored under the key also reads as empty; sync writes it out
        // before it is read.
        s.setValue(RecentDatabasesValue, QRect(1, 2, 3, 4));
        s.sync();
    }
    EXPECT_TRUE(ReadRecentList(RecentDatabasesValue).empty());
}

} // namespace
