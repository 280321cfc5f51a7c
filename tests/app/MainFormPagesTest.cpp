// The three object pages of the main window on the fixture database: the
// lists and memos with their captions, the detail list and both memos
// following the selection, descriptions edited by typing and leaving the
// memo (read back through a second connection), title clicks re-sorting a
// list, the lists' context menu, and an error leaving the window usable.
#include "MainFormTestBase.h"

#include "catalogue/Catalogue.h"
#include "db/IB_Connection.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <vector>

using namespace varnel::test;
using varnel::db::TIB_Connection;
using varnel::db::TIB_Statement;
using varnel::db::TIB_Transaction;
using varnel::ui::TIB_Grid;
using varnel::ui::TIB_Memo;

namespace {

// Runs twenty rounds of event processing, so events posted while earlier ones are handled also get
// their turn before the next check. It is a fixed number of rounds, not a wait on time.
void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Reads what the grid's model holds right now, through the display role; rows not yet fetched are
// not in it.
std::vector<std::string> Column(const TIB_Grid& grid, int col)
{
    std::vector<std::string> v;
    const QAbstractItemModel* m = grid.model();
    for (int r = 0; r < m->rowCount(); ++r)
        v.push_back(m->data(m->index(r, col)).toString().toStdString());
    return v;
}

std::vector<std::string> Titles(const TIB_Grid& grid)
{
    std::vector<std::string> v;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        v.push_back(grid.model()->headerData(c, Qt::Horizontal).toString().toStdString());
    return v;
}

// Connects the window to its own TestDatabase, built from the options a subclass passes. Stored
// lazily opens a second connection to read back what the window committed.
class MainFormPagesTest : public MainFormTest {
protected:
    explicit MainFormPagesTest(DatabaseOptions options = {}) : db(std::move(options)) {}
    TestDatabase db;
    // The session shared by the second connection, its transaction and each statement Stored runs.
    std::shared_ptr<varnel::db::TIB_Session> session = varnel::db::TIB_Session::Default();
    // Created on the first Stored call and kept for the rest of the test; TearDown releases it.
    std::unique_ptr<TIB_Connection> second;
    std::unique_ptr<TIB_Transaction> secondTr;

    const TMainFormLayout& Ui() { return form->Ui(); }
    void StartConnected()
    {
        Start();
        // The window is activated and waited for, so the simulated clicks and focus moves below
        // reach a window that really has focus. TypeInto asserts that the memo got it.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Same login order as MainFormExportTest's SetUp: the path, then the queued answer, then
        // the click that uses it.
        Edit("DbPathEdit")->setText(QString::fromLatin1(db.path()));
        dialogs.AnswerLogin("SYSDBA", "");
        Find<QPushButton>("LoginButton")->click();
        ASSERT_EQ(form->ConnectedState(), 1) << (dialogs.Errors.empty() ? "" : dialogs.Errors.back());
        Settle();
    }
    // Page 0 is Tables, 1 is Views and 2 is Procedures.
    void ShowPage(int index)
    {
        Ui().MainPageControl->setCurrentIndex(index);
        Settle();
    }
    // Clicks the row of the grid whose first column shows text.
    void ClickRow(TIB_Grid& grid, const std::string& text)
    {
        // A list on a page just shown fetches its rows once laid out.
        std::vector<std::string> names;
        (void)QTest::qWaitFor([&] {
            // Re-reads the column until the row appears or 2000 ms pass. The wait's result is
            // ignored because the ASSERT below reports a row that never came.
            names = Column(grid, 0);
            return std::find(names.begin(), names.end(), text) != names.end();
        }, 2000);
        auto it = std::find(names.begin(), names.end(), text);
        ASSERT_NE(it, names.end()) << text;
        // The row is the position of the text in the column, so with duplicate texts the first
        // match is clicked.
        const QModelIndex index = grid.model()->index(int(it - names.begin()), 0);
        // The row is scrolled into view first, since the visualRect of a row outside the viewport
        // is no point a click can hit.
        grid.scrollTo(index);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(index).center());
        Settle();
    }
    void TypeInto(TIB_Memo& memo, const QString& text)
    {
        // A click near the memo's top-left corner gives it focus, and Ctrl+A then selects
        // everything, so the typed text replaces the old description instead of adding to it.
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        Settle();
        ASSERT_TRUE(memo.hasFocus());
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        // One key event per character, letters of any script included
        // (which QTest::keyClicks cannot type); a character beyond U+FFFF
        // comes as one event with both halves of its surrogate pair.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            // The key code is Return for a newline, whose text is sent as \r. ASCII characters get
            // their upper-case code, as Qt's letter keys use, so a becomes Key_A with text a.
            // Anything else gets Key_unknown, and its character travels only in the event text.
            const int key = ch == u'\n' ? int(Qt::Key_Return) : ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
            QString t = ch == u'\n' ? QString(u'\r') : QString(ch);
            // A surrogate pair travels in one event: the emoji in EmojiIsRefusedAndKept is two
            // QChars but one key press. A high surrogate at the very end of the text is sent
            // alone.
            if (ch.isHighSurrogate() && i + 1 < text.size())
                t += text[++i];
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
            // Delivered directly to the memo, whatever widget the window system thinks has focus.
            QApplication::sendEvent(&memo, &press);
            QApplication::sendEvent(&memo, &release);
        }
        Settle();
    }
    // The description as a second connection reads it; "<null>" for null.
    std::string Stored(const std::string& sql)
    {
        // The second connection asks for UTF8, dialect 3 and SYSDBA, and its transaction
        // auto-commits at read-committed isolation. Each read therefore sees what the window's own
        // connection has committed by then.
        if (!second) {
            second = std::make_unique<TIB_Connection>(session);
            second->SetParams({"CHARACTER SET=UTF8", "SQL DIALECT=3", "USER NAME=SYSDBA"});
            second->SetDatabaseName(db.path());
            secondTr = std::make_unique<TIB_Transaction>(session);
            secondTr->SetIB_Connection(second.get());
            secondTr->SetAutoCommit(true);
            secondTr->SetIsolation(varnel::db::TIB_Isolation::tiCommitted);
            second->Connect();
        }
        TIB_Statement s(session);
        s.SetIB_Connection(second.get());
        s.SetIB_Transaction(secondTr.get());
        s.SetSQLText(sql);
        s.Execute();
        // Only the first column of the first row is read. A null becomes the marker <null>, so
        // tests can tell it from an empty text.
        return s.Fields().Columns(0).IsNull() ? "<null>" : s.Fields().Columns(0).AsString();
    }
    void TearDown() override
    {
        // The transaction goes before the connection it was attached to, and both go before the
        // base TearDown.
        secondTr.reset();
        second.reset();
        MainFormTest::TearDown();
    }
};

// Runs on an unconnected window, so every list is empty and every memo blank.
TEST_F(MainFormPagesTest, PagesHoldTheListsAndCaptionedMemos)
{
    Start();
    struct Page {
        QWidget* page;
        TIB_Grid* list;
        TIB_Memo* memo;
        const char* caption;
        QTabWidget* details;
        const char* detailTitle;
        TIB_Grid* detail;
        TIB_Memo* detailMemo;
        const char* detailCaption;
    };
    const TMainFormLayout& ui = Ui();
    for (const Page& p : {Page{ui.TablesPage, ui.TableGrid, ui.IB_Memo1, "Table description", ui.FieldsPageControl,
                               "Fields", ui.IB_Grid2, ui.IB_Memo2, "Field description"},
                          Page{ui.ViewsPage, ui.ViewGrid, ui.IB_Memo5, "View description", ui.ViewFieldsPageControl,
                               "Fields", ui.IB_Grid6, ui.IB_Memo6, "Field description"},
                          Page{ui.ProceduresPage, ui.ProcedureGrid, ui.IB_Memo4, "Procedure description",
                               ui.ParametersPageControl, "Parameters", ui.IB_Grid4, ui.IB_Memo3,
                               "Parameter description"}}) {
        SCOPED_TRACE(p.caption);
        ui.MainPageControl->setCurrentWidget(p.page);
        Settle();
        // Each page is laid out alike: a 233-wide list, a 105-high object memo, a 189-high detail
        // list and a detail memo at least 77 high.
        EXPECT_EQ(p.list->width(), 233);
        EXPECT_EQ(p.memo->height(), 105);
        EXPECT_EQ(p.detail->height(), 189);
        EXPECT_GE(p.detailMemo->height(), 77);
        ASSERT_EQ(p.details->count(), 1);
        EXPECT_EQ(p.details->tabText(0).toStdString(), p.detailTitle);
        for (TIB_Grid* g : {p.list, p.detail}) {
            EXPECT_TRUE(g->RowSelect() && g->ListBoxStyle() && !g->IndicateRow()) << g->objectName().toStdString();
            EXPECT_EQ(g->model()->rowCount(), 0) << "empty before the first connect";
        }
        // Only the object lists request a custom context menu (PopupMenu1, see
        // ContextMenuWritesTheScriptOfTheListItWasOpenedOn); the detail grids keep Qt's default.
        EXPECT_EQ(p.list->contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_EQ(p.detail->contextMenuPolicy(), Qt::DefaultContextMenu);
        for (auto [memo, caption] : {std::pair{p.memo, p.caption}, std::pair{p.detailMemo, p.detailCaption}}) {
            // Every memo edits RDB$DESCRIPTION and has an automatic caption label directly on top
            // of it, flush with its left edge.
            EXPECT_EQ(memo->DataField(), "RDB$DESCRIPTION");
            EXPECT_EQ(memo->toPlainText(), "");
            QLabel* label = memo->AutoLabel().Label();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), caption);
            EXPECT_TRUE(label->isVisible());
            const QRect l = label->geometry(), m = memo->geometry();
            EXPECT_EQ(l.bottom() + 1, m.top()) << "directly above the memo";
            EXPECT_GE(l.top(), 0) << "inside its holder";
            EXPECT_EQ(l.left(), m.left());
        }
        // The object memo is above the detail page control, which sits right of the list.
        EXPECT_LT(p.memo->mapTo(form.get(), QPoint()).y(), p.details->mapTo(form.get(), QPoint()).y());
        // The detail page control starts to the right of the list's 233-pixel width.
        EXPECT_GT(p.details->mapTo(form.get(), QPoint()).x(), p.list->mapTo(form.get(), QPoint()).x() + 233);
    }
    EXPECT_EQ(ui.PopupMenu1->actions().size(), 1);
    EXPECT_EQ(Plain(ui.PopupMenuExportSQLScript->text()), "Export SQL script...");
}

TEST_F(MainFormPagesTest, DetailsAndMemosFollowTheSelection)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    // After connecting, the Tables page lists the fixture's tables with CUSTOMERS first and
    // current, so its description is already in the table memo.
    EXPECT_EQ(Column(*ui.TableGrid, 0),
              (std::vector<std::string>{"CUSTOMERS", "EMPTY_DOC", "O'Reilly", "ORDERS", "odd names"}));
    EXPECT_EQ(Titles(*ui.TableGrid), std::vector<std::string>{"Table"});
    EXPECT_EQ(Titles(*ui.IB_Grid2), (std::vector<std::string>{"Field", "Type", "NOT NULL"}));
    // Type and NOT NULL have fixed widths, and column 0, Field, is the stretch column.
    EXPECT_EQ(ui.IB_Grid2->columnWidth(1), 103);
    EXPECT_EQ(ui.IB_Grid2->columnWidth(2), 63);
    EXPECT_EQ(ui.IB_Grid2->StretchColumnIndex(), 0);
    EXPECT_EQ(Titles(*ui.IB_Grid6), (std::vector<std::string>{"Field", "Base table", "Base field", "Field description"}));
    EXPECT_EQ(Titles(*ui.IB_Grid4), (std::vector<std::string>{"Parameter", "Type", "In/Out"}));
    EXPECT_EQ(ui.IB_Grid4->columnWidth(1), 120);
    EXPECT_EQ(ui.IB_Grid4->columnWidth(2), 77);
    // The memo shows the stored text as it is: markup, ampersand and quotes are not interpreted.
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(),
              "Customers of the shop: <b>bold</b> & \"quoted\", it's fine");

    // Tables: another table, then a field of it.
    ClickRow(*ui.TableGrid, "ORDERS");
    EXPECT_EQ(Column(*ui.IB_Grid2, 0), (std::vector<std::string>{"ORDER_ID", "CUST_ID", "AMOUNT", "NOTES"}));
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(), "Orders placed by customers");
    // Choosing a table makes its first field, ORDER_ID, current in the detail list, so the field
    // memo changes too.
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "CR\nalone");
    ClickRow(*ui.IB_Grid2, "AMOUNT");
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "Amount > 0 and < 1000000");
    ClickRow(*ui.TableGrid, "EMPTY_DOC");
    EXPECT_EQ(Column(*ui.IB_Grid2, 0), (std::vector<std::string>{"ID", "LABEL"}));
    // A table without a description leaves both memos empty rather than showing the previous text.
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(), "") << "no description";
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "");

    // Views: the columns with their base table and field.
    ShowPage(1);
    ClickRow(*ui.ViewGrid, "V_ORDERS_CUST");
    EXPECT_EQ(ui.IB_Memo5->toPlainText().toStdString(), "Orders with the customer's name");
    std::vector<std::string> fields = Column(*ui.IB_Grid6, 0);
    auto name = std::find(fields.begin(), fields.end(), "NAME");
    ASSERT_NE(name, fields.end());
    // NAME's row is found by name, then the other columns are read at that row: the view's NAME
    // comes from CUSTOMERS.NAME.
    const int row = int(name - fields.begin());
    EXPECT_EQ(Column(*ui.IB_Grid6, 1)[row], "CUSTOMERS");
    EXPECT_EQ(Column(*ui.IB_Grid6, 2)[row], "NAME");
    ClickRow(*ui.IB_Grid6, "NAME");
    EXPECT_EQ(ui.IB_Memo6->toPlainText().toStdString(), "From CUSTOMERS");

    // Procedures: inputs before outputs.
    ShowPage(2);
    ClickRow(*ui.ProcedureGrid, "P_ORDERS");
    EXPECT_EQ(ui.IB_Memo4->toPlainText().toStdString(), "Orders of one customer above an amount");
    // Parameters are listed inputs first, then outputs, as the In/Out column shows.
    EXPECT_EQ(Column(*ui.IB_Grid4, 0), (std::vector<std::string>{"CUST", "MIN_AMOUNT", "ORDER_ID", "AMOUNT"}));
    EXPECT_EQ(Column(*ui.IB_Grid4, 2), (std::vector<std::string>{"INPUT", "INPUT", "OUTPUT", "OUTPUT"}));
    ClickRow(*ui.IB_Grid4, "AMOUNT");
    EXPECT_EQ(ui.IB_Memo3->toPlainText().toStdString(), "Order amount");
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
    // Browsing alone does not mark the settings as changed.
    EXPECT_FALSE(form->SettingsChangedFlag());
}

// One description edit: the page, the list and its row, optionally a detail grid and its row, the
// memo to type into, and the query that reads the result back. Grids and memos are member pointers
// applied to the window's layout.
struct EditCase {
    const char* name;
    int page;
    TIB_Grid* TMainFormLayout::*list;
    const char* object;
    TIB_Grid* TMainFormLayout::*detail; // null: the object's own memo
    const char* member;
    TIB_Memo* TMainFormLayout::*memo;
    std::string stored; // SELECT of the description
};

TEST_F(MainFormPagesTest, TypingAndLeavingTheMemoPostsTheDescription)
{
    StartConnected();
    // Apostrophes are doubled in the lookups, so it's becomes 'it''s'. The procedure and parameter
    // lookups require RDB$PACKAGE_NAME IS NULL because PKG holds a routine also named P_OUT.
    const EditCase cases[] = {
        {"table", 0, &TMainFormLayout::TableGrid, "O'Reilly", nullptr, nullptr, &TMainFormLayout::IB_Memo1,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'O''Reilly'"},
        {"field", 0, &TMainFormLayout::TableGrid, "odd names", &TMainFormLayout::IB_Grid2, "it's",
         &TMainFormLayout::IB_Memo2,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'odd names' AND "
         "RDB$FIELD_NAME = 'it''s'"},
        {"view field", 1, &TMainFormLayout::ViewGrid, "V_CUSTOMER_CREDIT", &TMainFormLayout::IB_Grid6,
         "DOUBLE_CREDIT", &TMainFormLayout::IB_Memo6,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'V_CUSTOMER_CREDIT' AND "
         "RDB$FIELD_NAME = 'DOUBLE_CREDIT'"},
        {"procedure", 2, &TMainFormLayout::ProcedureGrid, "P_NOTHING", nullptr, nullptr, &TMainFormLayout::IB_Memo4,
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_NOTHING' AND "
         "RDB$PACKAGE_NAME IS NULL"},
        {"parameter", 2, &TMainFormLayout::ProcedureGrid, "P_OUT", &TMainFormLayout::IB_Grid4, "LABEL",
         &TMainFormLayout::IB_Memo3,
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P_OUT' AND "
         "RDB$PARAMETER_NAME = 'LABEL' AND RDB$PACKAGE_NAME IS NULL"},
    };
    const TMainFormLayout& ui = Ui();
    // Each case selects its object and, if given, its member, types the text and moves the focus
    // back to the list, which must post the edit.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPage(c.page);
        ClickRow(*(ui.*c.list), c.object);
        if (c.detail)
            ClickRow(*(ui.*c.detail), c.member);
        TIB_Memo& memo = *(ui.*c.memo);
        // The typed text mixes ASCII with non-ASCII letters written as UTF-8 bytes, an apostrophe
        // and one line break.
        TypeInto(memo, QString::fromUtf8("Edited \xc3\xa9 \xd0\x96 \xe2\x82\xac it's\nsecond line"));
        // Typing alone only puts the memo's dataset into edit mode; nothing is posted yet.
        EXPECT_EQ(memo.Dataset()->State(), varnel::db::TIB_DatasetState::dssEdit);
        // Leaving the memo: the list takes the focus.
        (ui.*c.list)->setFocus(Qt::TabFocusReason);
        Settle();
        EXPECT_EQ(memo.Dataset()->State(), varnel::db::TIB_DatasetState::dssBrowse);
        // The stored text has CR LF line ends plus a closing CR LF: a typed it's\nsecond line
        // arrives as it's\r\nsecond line\r\n.
        EXPECT_EQ(Stored(c.stored), "Edited \xc3\xa9 \xd0\x96 \xe2\x82\xac it's\r\nsecond line\r\n");
    }
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
    // The other packaged routine of the same name kept its description.
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME = 'PKG'"),
              "Package routine, not the standalone P_OUT");
}

// Names and descriptions in Cyrillic, Greek, CJK and Latin-1 letters: the
// lists and memos show them as stored, and a text typed into each memo
// reaches the database unchanged.
class MainFormUnicodeTest : public MainFormPagesTest {
protected:
    // The same kind of checks run on a database built from unicode.sql and
    // unicode_descriptions.sql, with names stored as UTF8.
    MainFormUnicodeTest()
        : MainFormPagesTest({.schema = "unicode.sql",
                             .descriptions = "unicode_descriptions.sql",
                             .names = Charset::UTF8})
    {
    }
};

TEST_F(MainFormUnicodeTest, ListsAndMemosShowAnyScriptAndTypedTextsPostUnchanged)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    EXPECT_EQ(Column(*ui.TableGrid, 0), (std::vector<std::string>{"PLAIN_TABLE", "Книги"}));
    ClickRow(*ui.TableGrid, "Книги");
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(), "Книги библиотеки — «каталог» за 5 €");
    EXPECT_EQ(Column(*ui.IB_Grid2, 0), (std::vector<std::string>{"Название", "Τιμή", "書名", "Größe", "PLAIN_ID"}));
    ClickRow(*ui.IB_Grid2, "書名");
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "書名（日本語・中文）");
    ClickRow(*ui.TableGrid, "PLAIN_TABLE");
    ClickRow(*ui.IB_Grid2, "ID");
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "Первая строка\nвторая — “строка” €");

    const std::string typed = "Ελληνικά “€” — 中文, Größe\nвторая строка";
    // The expected stored form of typed: the newline becomes CR LF, and one CR LF is appended at
    // the end.
    const std::string stored = "Ελληνικά “€” — 中文, Größe\r\nвторая строка\r\n";
    const EditCase cases[] = {
        {"table", 0, &TMainFormLayout::TableGrid, "Книги", nullptr, nullptr, &TMainFormLayout::IB_Memo1,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'Книги'"},
        {"field", 0, &TMainFormLayout::TableGrid, "Книги", &TMainFormLayout::IB_Grid2, "Τιμή",
         &TMainFormLayout::IB_Memo2,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'Книги' AND "
         "RDB$FIELD_NAME = 'Τιμή'"},
        {"view", 1, &TMainFormLayout::ViewGrid, "Обзор", nullptr, nullptr, &TMainFormLayout::IB_Memo5,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'Обзор'"},
        {"view field", 1, &TMainFormLayout::ViewGrid, "Обзор", &TMainFormLayout::IB_Grid6, "Название",
         &TMainFormLayout::IB_Memo6,
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'Обзор' AND "
         "RDB$FIELD_NAME = 'Название'"},
        {"procedure", 2, &TMainFormLayout::ProcedureGrid, "Поиск", nullptr, nullptr, &TMainFormLayout::IB_Memo4,
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'Поиск'"},
        {"parameter", 2, &TMainFormLayout::ProcedureGrid, "Поиск", &TMainFormLayout::IB_Grid4, "Запрос",
         &TMainFormLayout::IB_Memo3,
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'Поиск' AND "
         "RDB$PARAMETER_NAME = 'Запрос'"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPage(c.page);
        ClickRow(*(ui.*c.list), c.object);
        if (c.detail)
            ClickRow(*(ui.*c.detail), c.member);
        TIB_Memo& memo = *(ui.*c.memo);
        TypeInto(memo, QString::fromStdString(typed));
        (ui.*c.list)->setFocus(Qt::TabFocusReason);
        Settle();
        EXPECT_EQ(memo.Dataset()->State(), varnel::db::TIB_DatasetState::dssBrowse);
        EXPECT_EQ(Stored(c.stored), stored);
        // After posting, the memo still shows the typed text with a plain newline and no trailing
        // break, not the stored CR LF form.
        EXPECT_EQ(memo.toPlainText().toStdString(), typed);
    }
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

// On-disk structure 12 cannot store a character beyond U+FFFF in a
// description: leaving the memo shows why, names the character, sends
// nothing and keeps the typed text pending.
TEST_F(MainFormUnicodeTest, EmojiIsRefusedAndKept)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    ClickRow(*ui.TableGrid, "Книги");
    const std::string sql = "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'Книги'";
    // The description is read before typing, so the final comparison proves nothing was written.
    const std::string before = Stored(sql);
    TypeInto(*ui.IB_Memo1, QString::fromStdString("Книги 📦"));
    ui.TableGrid->setFocus(Qt::TabFocusReason);
    Settle();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    // The message names the character by its code point and shows it.
    EXPECT_NE(dialogs.Errors[0].find("U+1F4E6 (📦)"), std::string::npos) << dialogs.Errors[0];
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(), "Книги 📦");
    // The memo keeps the text and its dataset stays in edit mode, so the user can change the text
    // and leave again.
    EXPECT_EQ(ui.IB_Memo1->Dataset()->State(), varnel::db::TIB_DatasetState::dssEdit);
    EXPECT_EQ(Stored(sql), before);
}

// ORDERS and CUSTOMERS both have a CUST_ID field, so the pending text must land on ORDERS, whose
// row was current when it was typed.
TEST_F(MainFormPagesTest, ClickingAnotherTablePostsTheFieldUnderTheOldTable)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    ClickRow(*ui.TableGrid, "ORDERS");
    ClickRow(*ui.IB_Grid2, "CUST_ID");
    // There is no focus move here: clicking another table is what posts the field edit.
    TypeInto(*ui.IB_Memo2, "Who ordered");
    ClickRow(*ui.TableGrid, "CUSTOMERS");
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ORDERS' AND "
                     "RDB$FIELD_NAME = 'CUST_ID'"),
              "Who ordered\r\n");
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CUSTOMERS' AND "
                     "RDB$FIELD_NAME = 'CUST_ID'"),
              "Primary key");
    // CUST_ID is the first field of CUSTOMERS and becomes current, so the field memo shows its
    // untouched Primary key.
    EXPECT_EQ(Column(*ui.IB_Grid2, 0).front(), "CUST_ID");
    EXPECT_EQ(ui.IB_Memo2->toPlainText().toStdString(), "Primary key");
    // rfind from position 0 checks that the table memo starts with this text.
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString().rfind("Customers of the shop", 0), 0u);
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormPagesTest, TitleClickResortsTheListAndMarksTheSettings)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    EXPECT_FALSE(form->SettingsChangedFlag());
    // The click lands 10 pixels into the first column's title, halfway down the header.
    QHeaderView* header = ui.TableGrid->horizontalHeader();
    auto clickTitle = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        Settle();
    };
    clickTitle();
    // The first title click reverses the order, shown as OrderingItemNo -1 with odd names first.
    // The second click sets 1 and brings CUSTOMERS back to the top.
    EXPECT_EQ(form->Catalogue().TableQuery.OrderingItemNo(), -1);
    EXPECT_EQ(Column(*ui.TableGrid, 0).front(), "odd names");
    // A new sort order counts as a change to the settings.
    EXPECT_TRUE(form->SettingsChangedFlag());
    clickTitle();
    EXPECT_EQ(form->Catalogue().TableQuery.OrderingItemNo(), 1);
    EXPECT_EQ(Column(*ui.TableGrid, 0).front(), "CUSTOMERS");

    // Disconnect and Connect are no change of the order.
    std::string ini = Path("saved.ini");
    // Save as clears the changed flag, so the checks below see only what disconnecting and
    // connecting do.
    dialogs.AnswerFile(ini);
    Find<QAction>("MenuFileSaveAs")->trigger();
    ASSERT_FALSE(form->SettingsChangedFlag());
    // The first click disconnects. The login answer is queued only after it, for the second click,
    // which connects again.
    Find<QPushButton>("LoginButton")->click();
    dialogs.AnswerLogin("SYSDBA", "");
    Find<QPushButton>("LoginButton")->click();
    EXPECT_EQ(form->ConnectedState(), 1);
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormPagesTest, ContextMenuWritesTheScriptOfTheListItWasOpenedOn)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    ShowPage(1);
    // Rows are chosen on both lists first, so each list has a current object when its menu opens.
    ClickRow(*ui.ViewGrid, "V_ORDERS_CUST");
    ShowPage(0);
    ClickRow(*ui.TableGrid, "O'Reilly");
    for (auto [grid, object] :
         {std::pair{ui.ViewGrid, "V_ORDERS_CUST"}, std::pair{ui.TableGrid, "O'Reilly"}}) {
        // The signal is emitted directly instead of right-clicking. The form must record which
        // grid asked, as PopupComponent shows.
        emit grid->customContextMenuRequested(QPoint(10, 10));
        Settle();
        EXPECT_EQ(form->PopupComponent(), grid);
        EXPECT_TRUE(ui.PopupMenu1->isVisible());
        const std::string file = Path(std::string("DESC_") + object + ".sql");
        dialogs.AnswerFile(file);
        ui.PopupMenuExportSQLScript->trigger();
        // The menu is hidden by hand before the next list opens it.
        ui.PopupMenu1->hide();
        ASSERT_FALSE(dialogs.FileDialogs.empty());
        EXPECT_EQ(dialogs.FileDialogs.back().FileName, std::string("DESC_") + object + ".sql");
        const std::string script = readFile(file);
        // The script names the object in double quotes and holds no procedure comments, so it came
        // from the list the menu was opened on.
        EXPECT_NE(script.find(std::string("\"") + object + "\""), std::string::npos) << script;
        EXPECT_EQ(script.find("COMMENT ON PROCEDURE"), std::string::npos);
    }
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();
}

TEST_F(MainFormPagesTest, AnErrorIsShownAndTheWindowStaysUsable)
{
    StartConnected();
    const TMainFormLayout& ui = Ui();
    // A folder that does not exist makes the HTML export fail.
    dialogs.AnswerFile(Path("missing/folder/doc.html"));
    ui.HTMLExportButton->click();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_NE(dialogs.Errors[0].find("missing/folder/doc.html"), std::string::npos) << dialogs.Errors[0];
    // No override cursor is left set after the failure.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Browsing and editing carry on.
    ClickRow(*ui.TableGrid, "EMPTY_DOC");
    EXPECT_EQ(ui.IB_Memo1->toPlainText().toStdString(), "");
    TypeInto(*ui.IB_Memo1, "Now documented");
    ui.TableGrid->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_EQ(Stored("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EMPTY_DOC'"),
              "Now documented\r\n");
    dialogs.AnswerFile(Path("doc.html"));
    ui.HTMLExportButton->click();
    // The second export adds no error, and its HTML includes the description just posted.
    EXPECT_EQ(dialogs.Errors.size(), 1u) << dialogs.Errors.back();
    EXPECT_NE(readFile(Path("doc.html")).find("Now documented"), std::string::npos);
}

} // namespace
