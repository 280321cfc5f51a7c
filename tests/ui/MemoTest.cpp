// The data-aware memo: loading on every row change (null empty, lines,
// "Could not load memo"), the first keystroke starting the edit, leaving
// writing the lines with CR LF and running OnExit (which posts through the
// dataset's EditSQL), unchanged text sending nothing, and the auto label.
#include "UiTestUtil.h"
#include "ui/IB_Memo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>

namespace varnel::uitest {
namespace {

using varnel::ui::TIB_AutoLabelKind;
using varnel::ui::TIB_Memo;

// What the memo shows, no-break spaces kept (toPlainText turns them into blanks).
QString Shows(const TIB_Memo& m)
{
    // toRawText keeps no-break spaces, but each line break comes out as U+2029. Those are turned
    // into '\n' so the results compare with literals like "one\n".
    QString t = m.document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return t;
}

// Each test gets a group query on GROUPS, a memo bound to its DESCR column, and a line edit that
// takes the focus away from the memo.
class Memo : public UiDbTest {
protected:
    void SetUp() override
    {
        UiDbTest::SetUp();
        MakeMasterDetail();
        groups_ = GroupQuery();
        source_.SetDataset(groups_.get());
        memo_ = new TIB_Memo(&window_);
        memo_->setGeometry(10, 40, 300, 100);
        memo_->SetDataSource(&source_);
        memo_->SetDataField("DESCR");
        // The main window's MemoExit: check the browse mode of the memo's dataset.
        memo_->OnExit = [this](TIB_Memo& sender) {
            ++exits_;
            sender.DataSource()->Dataset()->CheckBrowseMode();
        };
        // other_ exists only as a place to move the focus to in Leave.
        other_ = new QLineEdit(&window_);
        other_->setGeometry(10, 150, 100, 20);
        window_.resize(400, 200);
        window_.show();
        // Qt delivers focus events only to an active window, so the tests wait until the window is
        // both exposed and active.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    void Enter()
    {
        // An ordinary change of focus, unlike the popup and window-switch reasons that are tested
        // further down, counts as leaving the memo.
        memo_->setFocus(Qt::MouseFocusReason);
        Settle();
        ASSERT_TRUE(memo_->hasFocus());
    }
    void Leave()
    {
        other_->setFocus(Qt::TabFocusReason);
        Settle();
        ASSERT_FALSE(memo_->hasFocus());
    }
    // Reads the committed column directly from the database, giving "<null>" for null.
    std::string Stored(int g = 1) { return Value("SELECT DESCR FROM GROUPS WHERE G = " + std::to_string(g)); }

    std::unique_ptr<TIB_Query> groups_;
    TIB_DataSource source_;
    // window_ is declared after source_ and groups_, so it is destroyed first. It deletes its
    // child memo before the data source and query that the memo refers to.
    QWidget window_;
    TIB_Memo* memo_ = nullptr;
    QLineEdit* other_ = nullptr;
    int exits_ = 0;
};

TEST_F(Memo, LoadsTheColumnOnEveryRowChange)
{
    EXPECT_EQ(memo_->toPlainText(), "");
    // Without an open dataset the memo is read-only and empty.
    EXPECT_TRUE(memo_->isReadOnly()) << "no open dataset";
    groups_->Open();
    EXPECT_EQ(memo_->toPlainText(), "First group");
    EXPECT_FALSE(memo_->isReadOnly());
    groups_->Next();
    EXPECT_EQ(memo_->toPlainText(), "") << "beta has no description";
    groups_->Next();
    // The stored CR LF in "Third\r\ngroup" is shown as a single line break.
    EXPECT_EQ(memo_->toPlainText(), "Third\ngroup");
    EXPECT_FALSE(memo_->Modified());
    EXPECT_FALSE(memo_->document()->isModified());
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    // A change of the column itself is shown too.
    groups_->Edit();
    // "set\r\nby code\r\n" shows as "set\nby code": the final CR LF does not add an empty line.
    groups_->FieldByName("DESCR").SetAsString("set\r\nby code\r\n");
    EXPECT_EQ(memo_->toPlainText(), "set\nby code");
    groups_->Cancel();
    EXPECT_EQ(memo_->toPlainText(), "Third\ngroup");
    groups_->Close();
    EXPECT_EQ(memo_->toPlainText(), "");
    EXPECT_TRUE(memo_->isReadOnly());
    // Edit followed by Cancel sends no UPDATE, so UPD_LOG stays empty.
    EXPECT_EQ(Updates(), 0);
}

// Latin-1, Cyrillic, Greek and CJK letters, a no-break space, typographic
// quotes and the euro sign, as UTF-8.
constexpr const char* kAnyScript =
    "Gr\xc3\xb6\xc3\x9f" "e\xc2\xa0" "caf\xc3\xa9 \xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb8 \xce\xa4\xce\xb9\xce\xbc\xce\xae "
    "\xe2\x80\x9c\xe2\x82\xac\xe2\x80\x9d \xe6\x9b\xb8";

// One typing scenario: `type` drives the keystrokes, `stored` is the value expected in the
// database afterwards (or "<null>"), and `shownAfter` is what the memo holds afterwards.
struct EditCase {
    std::string name;
    std::function<void(TIB_Memo&)> type;
    std::string stored;
    QString shownAfter;
};

class MemoEdit : public Memo, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MemoEdit, LeavingPostsTheLinesEachEndedWithCRLF)
{
    groups_->Open();
    Enter();
    GetParam().type(*memo_);
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssEdit) << "the first keystroke starts the edit";
    EXPECT_TRUE(memo_->Modified());
    Leave();
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    EXPECT_EQ(Updates(), 1);
    // Every line is stored ending with CR LF, including the last one.
    EXPECT_EQ(Stored(), GetParam().stored);
    EXPECT_EQ(Shows(*memo_), GetParam().shownAfter);
    EXPECT_FALSE(memo_->Modified());
    EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Grid, MemoEdit,
    ::testing::Values(
        EditCase{"OneLineGainsCRLF",
                 [](TIB_Memo& m) {
                     // Moving to the end first makes " more" append to the text instead of
                     // replacing it.
                     m.moveCursor(QTextCursor::End);
                     QTest::keyClicks(&m, " more");
                 },
                 "First group more\r\n", "First group more"},
        EditCase{"SeveralLines",
                 [](TIB_Memo& m) {
                     m.selectAll();
                     QTest::keyClicks(&m, "one");
                     QTest::keyClick(&m, Qt::Key_Return);
                     QTest::keyClicks(&m, "two");
                 },
                 "one\r\ntwo\r\n", "one\ntwo"},
        EditCase{"FinalLineBreakIsNoLine",
                 [](TIB_Memo& m) {
                     // "one" plus Return is stored as "one\r\n", not "one\r\n\r\n". The trailing
                     // break does not count as a line, even though the memo keeps showing it.
                     m.selectAll();
                     QTest::keyClicks(&m, "one");
                     QTest::keyClick(&m, Qt::Key_Return);
                 },
                 "one\r\n", "one\n"},
        EditCase{"EmptyLineInside",
                 [](TIB_Memo& m) {
                     m.selectAll();
                     QTest::keyClicks(&m, "a");
                     QTest::keyClick(&m, Qt::Key_Return);
                     QTest::keyClick(&m, Qt::Key_Return);
                     QTest::keyClicks(&m, "b");
                 },
                 "a\r\n\r\nb\r\n", "a\n\nb"},
        EditCase{"AnyScript",
                 [](TIB_Memo& m) {
                     m.selectAll();
                     // Each character goes in as a key event whose text is that character, so
                     // letters with no key code still reach the memo as typed text.
                     for (QChar c : QString::fromUtf8(kAnyScript))
                         QTest::sendKeyEvent(QTest::Click, &m, Qt::Key_unknown, QString(c), Qt::NoModifier);
                 },
                 std::string(kAnyScript) + "\r\n", QString::fromUtf8(kAnyScript)},
        EditCase{"EmptiedMemoStoresNull",
                 [](TIB_Memo& m) {
                     m.selectAll();
                     // Deleting the whole text stores null, not an empty string or a bare CR LF.
                     QTest::keyClick(&m, Qt::Key_Delete);
                 },
                 "<null>", ""}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(Memo, UnchangedTextSendsNothing)
{
    groups_->Open();
    Enter();
    // Entering and leaving without typing still runs OnExit, but no edit is started.
    Leave();
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);

    // Typed and taken back: the edit is cancelled, nothing is sent, even
    // though the stored text has no final line break.
    Enter();
    memo_->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo_, "x");
    ASSERT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    // The Backspace restores the original text. Leaving then cancels the edit instead of writing
    // "First group\r\n", so the stored value keeps having no final line break.
    QTest::keyClick(memo_, Qt::Key_Backspace);
    Leave();
    EXPECT_EQ(exits_, 2);
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    EXPECT_EQ(Updates(), 0);
    EXPECT_EQ(Stored(), "First group");

    // The same on a row without a description.
    groups_->Next();
    Enter();
    QTest::keyClicks(memo_, "y");
    QTest::keyClick(memo_, Qt::Key_Backspace);
    Leave();
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    EXPECT_EQ(Updates(), 0);
    // The null description of row 2 also survives a keystroke that was taken back.
    EXPECT_EQ(Stored(2), "<null>");
}

TEST_F(Memo, EscRevertsThePendingEditAndSendsNothing)
{
    groups_->Open();
    Enter();
    memo_->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo_, " changed");
    QTest::keyClick(memo_, Qt::Key_Return);
    QTest::keyClicks(memo_, "more");
    ASSERT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    // Esc restores the loaded text, cancels the dataset's edit and keeps the focus in the memo.
    QTest::keyClick(memo_, Qt::Key_Escape);
    EXPECT_EQ(memo_->toPlainText(), "First group");
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    EXPECT_FALSE(memo_->Modified());
    EXPECT_TRUE(memo_->hasFocus()) << "the memo stays where it was";
    // Typing again starts a new edit, which posts as usual.
    QTest::keyClicks(memo_, "!");
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    // A second Esc cancels the new edit too, so leaving afterwards sends nothing.
    QTest::keyClick(memo_, Qt::Key_Escape);
    Leave();
    EXPECT_EQ(Updates(), 0);
    EXPECT_EQ(Stored(), "First group");

    // Nothing pending: Esc is left to the parent.
    Enter();
    // Revert returns false when there is nothing to revert.
    EXPECT_FALSE(memo_->Revert());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(memo_, &esc);
    // A key event that is not accepted travels on to the parent widget.
    EXPECT_FALSE(esc.isAccepted());
}

TEST_F(Memo, PopupOrOtherWindowTakingTheFocusIsNoExit)
{
    groups_->Open();
    Enter();
    memo_->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo_, "?");
    // FocusOut events with these reasons are sent straight to the memo. Neither one counts as
    // leaving: OnExit does not run and the edit stays pending.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(memo_, &out);
    }
    EXPECT_EQ(exits_, 0);
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    EXPECT_TRUE(memo_->Modified());
    Leave();
    EXPECT_EQ(exits_, 1);
    // Only the real Leave posts the edit, with the text ending in CR LF.
    EXPECT_EQ(Stored(), "First group?\r\n");
}

TEST_F(Memo, LeavingWritesTheColumnOnlyWhileTheDatasetEdits)
{
    // Without OnExit, nothing calls CheckBrowseMode. Leaving only writes the field, and the
    // dataset stays in edit mode until it is posted.
    memo_->OnExit = nullptr;
    groups_->Open();
    Enter();
    memo_->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo_, "!");
    Leave();
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    EXPECT_EQ(groups_->FieldByName("DESCR").AsString(), "First group!\r\n");
    EXPECT_EQ(Updates(), 0);
    groups_->CheckBrowseMode();
    EXPECT_EQ(Updates(), 1);
    EXPECT_EQ(Stored(), "First group!\r\n");
}

TEST_F(Memo, UpdateDataWritesWithoutLeaving)
{
    groups_->Open();
    Enter();
    memo_->selectAll();
    QTest::keyClicks(memo_, "posted while focused");
    // Post picks up the memo's text even while the memo still has the focus.
    groups_->Post();
    EXPECT_EQ(Stored(), "posted while focused\r\n");
    EXPECT_TRUE(memo_->hasFocus());
    // Moving on posts too: the next row's edit goes to the next row.
    groups_->Next();
    memo_->selectAll();
    QTest::keyClicks(memo_, "second");
    // Moving from row 2 to row 3 posts row 2's edit, and the memo then loads row 3's text.
    groups_->Next();
    EXPECT_EQ(Stored(2), "second\r\n");
    EXPECT_EQ(memo_->toPlainText(), "Third\ngroup");
    EXPECT_EQ(Updates(), 2);
}

TEST_F(Memo, FailedPostKeepsTheEditAndTheText)
{
    groups_->Open();
    // The row disappears from the database while the query still shows it, so the EditSQL's UPDATE
    // finds nothing to update.
    Exec("DELETE FROM GROUPS WHERE G = 1");
    Enter();
    memo_->selectAll();
    QTest::keyClicks(memo_, "orphan");
    Leave();
    ASSERT_EQ(errors_.size(), 1u);
    // The failure reaches errors_ through the session's show-exception hook.
    EXPECT_NE(errors_[0].find("Record was not located to update"), std::string::npos) << errors_[0];
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssEdit);
    EXPECT_EQ(memo_->toPlainText(), "orphan");
    EXPECT_EQ(exits_, 1);
    // Cancel throws away the failed edit and reloads the text that was buffered for the row.
    groups_->Cancel();
    EXPECT_EQ(memo_->toPlainText(), "First group");
}

TEST_F(Memo, UnreadableTextShowsCouldNotLoadMemo)
{
    // The group list on a connection of its own, every row buffered; then
    // that connection is shut down from ours, so reading a description
    // that is not loaded yet fails on the server.
    std::unique_ptr<TIB_Transaction> victimTr;
    // A second connection, which gets shut down below without disturbing the fixture's own
    // connection.
    auto victim = Connect("Victim", "UTF8", victimTr);
    auto groups = GroupQuery();
    groups->SetIB_Connection(victim.get());
    groups->SetIB_Transaction(victimTr.get());
    TIB_DataSource source;
    source.SetDataset(groups.get());
    memo_->SetDataSource(&source);
    groups->Open();
    // FetchAll buffers every row, but a description is read only when its row is shown.
    groups->FetchAll();
    ASSERT_EQ(memo_->toPlainText(), "First group");
    std::string id;
    {
        TIB_Statement s(session_);
        s.SetIB_Connection(victim.get());
        s.SetIB_Transaction(victimTr.get());
        s.SetSQLText("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        s.Execute();
        // CURRENT_CONNECTION gives the attachment id of the victim connection.
        id = s.Fields().Columns(0).AsString();
    }
    // Deleting the row from MON$ATTACHMENTS, through our connection, ends the victim's attachment
    // on the server.
    Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);

    // Moving to gamma needs its description from the server, and that read fails.
    groups->Last();
    EXPECT_EQ(groups->FieldByName("NAME").AsString(), "gamma");
    EXPECT_EQ(memo_->toPlainText(), "Could not load memo");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("ISC ERROR CODE:"), std::string::npos) << errors_[0];
    EXPECT_FALSE(memo_->Modified());
    EXPECT_FALSE(memo_->document()->isModified());
    EXPECT_FALSE(memo_->isReadOnly()) << "the memo stays usable";
    // Untouched, leaving it sends nothing and the edit state never began.
    Enter();
    Leave();
    EXPECT_EQ(groups->State(), TIB_DatasetState::dssBrowse);
    // Rows whose text needs no server still show.
    groups->Prior();
    EXPECT_EQ(memo_->toPlainText(), "");
    groups->First();
    EXPECT_EQ(memo_->toPlainText(), "First group") << "already loaded";
    EXPECT_EQ(errors_.size(), 1u);
    // Rebinds the memo to the fixture's source before the local source and query go out of scope,
    // since the memo outlives this test body.
    memo_->SetDataSource(&source_);
}

TEST_F(Memo, RefusedEditUndoesTheKeystroke)
{
    // With AutoEdit off, a keystroke cannot start an edit, so the typed character is taken back.
    source_.SetAutoEdit(false);
    groups_->Open();
    Enter();
    memo_->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo_, "x");
    EXPECT_EQ(memo_->toPlainText(), "First group");
    EXPECT_EQ(groups_->State(), TIB_DatasetState::dssBrowse);
    EXPECT_FALSE(memo_->Modified());
    Leave();
    EXPECT_EQ(Updates(), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Memo, ReadOnlyWithoutARowOrAWritableColumn)
{
    // No group has G < 0, so the query opens with no rows.
    auto empty = Query({"SELECT G, DESCR FROM GROUPS WHERE G < 0"}, "Empty");
    empty->SetEditSQL({"UPDATE GROUPS SET DESCR = :DESCR WHERE G = :G"});
    TIB_DataSource emptySource;
    emptySource.SetDataset(empty.get());
    memo_->SetDataSource(&emptySource);
    empty->Open();
    EXPECT_TRUE(memo_->isReadOnly()) << "no current row";

    // NAME is not a parameter of the EditSQL: not writable.
    memo_->SetDataSource(&source_);
    // NAME is in the SELECT but is not a parameter of the EditSQL.
    memo_->SetDataField("NAME");
    groups_->Open();
    EXPECT_EQ(memo_->toPlainText(), "alpha");
    EXPECT_TRUE(memo_->isReadOnly());
    memo_->SetDataField("DESCR");
    EXPECT_FALSE(memo_->isReadOnly());
    EXPECT_EQ(memo_->toPlainText(), "First group");
}

TEST_F(Memo, AutoLabelAboveTheMemo)
{
    EXPECT_EQ(memo_->AutoLabel().Label(), nullptr) << "albNone";
    memo_->AutoLabel().SetKind(TIB_AutoLabelKind::albTop);
    memo_->AutoLabel().SetCaption("Table description");
    QLabel* label = memo_->AutoLabel().Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &window_);
    EXPECT_EQ(label->text(), "Table description");
    EXPECT_EQ(label->buddy(), memo_);
    // The label's bottom edge sits one pixel above the memo's top, so there is no gap between
    // them.
    EXPECT_EQ(label->geometry().bottom() + 1, memo_->geometry().top());
    EXPECT_EQ(label->x(), memo_->x());
    EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
    EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
    EXPECT_TRUE(label->isVisible());

    memo_->move(50, 80);
    EXPECT_EQ(label->geometry().bottom() + 1, 80);
    EXPECT_EQ(label->x(), 50);
    memo_->AutoLabel().SetMargin(4);
    // The margin shifts a top label to the right: 50 + 4 = 54.
    EXPECT_EQ(label->x(), 54);
    memo_->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    memo_->setEnabled(true);
    memo_->hide();
    EXPECT_FALSE(label->isVisible());
    memo_->show();
    EXPECT_TRUE(label->isVisible());

    memo_->AutoLabel().SetKind(TIB_AutoLabelKind::albLeft);
    label = memo_->AutoLabel().Label();
    ASSERT_NE(label, nullptr);
    // A left label ends the margin (4) short of the memo's left edge.
    EXPECT_EQ(label->geometry().right() + 1 + 4, memo_->x());
    EXPECT_EQ(label->y(), memo_->y());
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);

    memo_->AutoLabel().SetKind(TIB_AutoLabelKind::albNone);
    // Switching back to albNone removes the label.
    EXPECT_EQ(memo_->AutoLabel().Label(), nullptr);
}

TEST_F(Memo, AutoLabelFollowsTheMemoIntoItsParent)
{
    TIB_Memo memo;
    memo.AutoLabel().SetKind(TIB_AutoLabelKind::albTop);
    memo.AutoLabel().SetCaption("Field description");
    // The label is created on the memo's parent, so there is none yet.
    EXPECT_EQ(memo.AutoLabel().Label(), nullptr) << "no parent yet";
    QWidget page;
    memo.setParent(&page);
    memo.setGeometry(5, 30, 100, 50);
    page.show(); // a hidden page sends the memo's move when it is shown
    Settle();
    QLabel* label = memo.AutoLabel().Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &page);
    EXPECT_EQ(label->text(), "Field description");
    EXPECT_EQ(label->geometry().bottom() + 1, 30);
    // memo is declared before page, so page is destroyed first and would delete its child memo
    // before memo's own destructor runs. Detaching the memo here prevents that.
    memo.setParent(nullptr);
}

} // namespace
} // namespace varnel::uitest
