// The main window's position, size and maximised state kept in the
// per-user store across runs, its minimum size, and the fetch progress
// dialog installed as the session's hook by the window.
#include "MainFormTestBase.h"

#include "db/IB_Session.h"
#include "db/IB_Statement.h"
#include "kit/KWFormStorage.h"
#include "ui/dlgCancelQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTest>

using namespace varnel::test;
using namespace varnel::db;

namespace {

// Opens the per-user native settings store under fixed organisation and application names. Each
// test reads and writes the placement keys through a fresh object, so values another object has
// synced are visible.
QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Ostrel", "Varnel"); }

// Both keys are removed before either is written, so an empty optional leaves that key absent
// rather than stale. For example, PutPosition(300, std::nullopt) leaves only Left=300. The sync
// flushes the values before the form starts and reads them.
void PutPosition(std::optional<int> left, std::optional<int> top)
{
    QSettings s = Store();
    s.remove("Left");
    s.remove("Top");
    if (left)
        s.setValue("Left", *left);
    if (top)
        s.setValue("Top", *top);
    s.sync();
}

class MainFormPlacementTest : public MainFormTest {
protected:
    // Waits until the window is exposed, because the frame geometry and size read by the checks
    // are settled only once the window is mapped. The ASSERT stops the test if the window never
    // appears.
    void StartShown()
    {
        Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QPoint Where() const { return form->frameGeometry().topLeft(); }
};

// With no stored Left key the form opens at its designed size. End writes all five placement keys,
// with Maximized as 0 and no State key. A second start then reads them back.
TEST_F(MainFormPlacementTest, FirstStartCreatesThePlacementAtExit)
{
    StartShown();
    EXPECT_FALSE(Store().contains("Left"));
    EXPECT_EQ(form->size(), QSize(693, 614)) << "the designed size";
    form->move(140, 95);
    form->resize(760, 580);
    End();
    QSettings s = Store();
    EXPECT_EQ(s.value("Left").toInt(), 140);
    EXPECT_EQ(s.value("Top").toInt(), 95);
    EXPECT_EQ(s.value("Width").toInt(), 760);
    EXPECT_EQ(s.value("Height").toInt(), 580);
    EXPECT_EQ(s.value("Maximized").toInt(), 0);
    EXPECT_FALSE(s.contains("State"));
    EXPECT_EQ(store.Remembered(), std::optional<std::string>("")) << "beside the settings file's value";

    StartShown();
    EXPECT_EQ(Where(), QPoint(140, 95)) << "the next start opens there";
    EXPECT_EQ(form->size(), QSize(760, 580)) << "at that size";
    EXPECT_FALSE(form->isMaximized());
}

// Only Left is stored, so the restored x moves by 230 while y stays at the designed top. For
// example, a designed corner of (100, 80) becomes (330, 80).
TEST_F(MainFormPlacementTest, OnlyLeftPresentRestoresOnlyTheLeftEdge)
{
    StartShown();
    QPoint designed = Where();
    End();
    PutPosition(designed.x() + 230, std::nullopt);
    StartShown();
    EXPECT_EQ(Where(), QPoint(designed.x() + 230, designed.y()));
}

TEST_F(MainFormPlacementTest, QuittingMaximisedKeepsTheStateAndTheNormalPlacement)
{
    PutPosition(180, 130);
    {
        QSettings s = Store();
        s.setValue("Width", 700);
        s.setValue("Height", 560);
        s.sync();
    }
    StartShown();
    EXPECT_EQ(Where(), QPoint(180, 130));
    const QSize normal = form->size();
    EXPECT_EQ(normal, QSize(700, 560));
    // The short wait lets the maximise take effect before the state is asserted and before End
    // stores it.
    form->showMaximized();
    QTest::qWait(20);
    ASSERT_TRUE(form->isMaximized());
    End();
    QSettings s = Store();
    EXPECT_EQ(s.value("Left").toInt(), 180);
    EXPECT_EQ(s.value("Top").toInt(), 130);
    EXPECT_EQ(s.value("Width").toInt(), normal.width()) << "the normal size, not the maximised one";
    EXPECT_EQ(s.value("Height").toInt(), normal.height());
    EXPECT_EQ(s.value("Maximized").toInt(), 1);

    StartShown();
    EXPECT_TRUE(form->isMaximized()) << "the state is kept";
    // Leaving the maximised state shows the stored normal geometry, which was kept underneath it.
    form->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(Where(), QPoint(180, 130)) << "and the normal placement under it";
    EXPECT_EQ(form->size(), normal);
}

// A stored 200x100 is below the minimum size, so the window opens at exactly the minimum.
TEST_F(MainFormPlacementTest, WindowHasAMinimumSizeAndAStoredSizeBelowItIsRaised)
{
    {
        QSettings s = Store();
        s.setValue("Width", 200);
        s.setValue("Height", 100);
        s.sync();
    }
    StartShown();
    EXPECT_EQ(form->minimumSize(), QSize(MainFormMinWidth, MainFormMinHeight));
    EXPECT_EQ(form->size(), QSize(MainFormMinWidth, MainFormMinHeight));
    // At the minimum size the top bar and the bottom bar are whole.
    for (QWidget* w : std::initializer_list<QWidget*>{form->Ui().DbPathCombo, form->Ui().LoginButton,
                                                      form->Ui().SystemDataCheckBox, form->Ui().ScriptExportButton}) {
        // mapTo gives the widget's corner in form coordinates, so nested widgets can be tested for
        // containment against form->rect().
        const QRect r(w->mapTo(form.get(), QPoint()), w->size());
        EXPECT_TRUE(form->rect().contains(r)) << w->objectName().toStdString();
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
}

// Where Qt cannot place a window (Wayland) only the size and state are kept.
TEST(MainFormPlacement, PositionIsLeftOutOnWayland)
{
    const TStorageOptions all{TStorageOption::fsPosition, TStorageOption::fsSize, TStorageOption::fsState};
    const TStorageOptions noPosition{TStorageOption::fsSize, TStorageOption::fsState};
    struct Platform {
        const char* name;
        TStorageOptions expected;
    };
    // PlaceableOptions takes the platform name as a string. Only the two wayland names lose
    // fsPosition; the other names keep all three options.
    for (const Platform& p : {Platform{"wayland", noPosition}, Platform{"wayland-egl", noPosition},
                              Platform{"xcb", all}, Platform{"offscreen", all}, Platform{"windows", all}})
        EXPECT_EQ(TKWFormStorage::PlaceableOptions(all, QString::fromLatin1(p.name)), p.expected) << p.name;
}

TEST_F(MainFormPlacementTest, PositionOffTheScreenIsAppliedUnchanged)
{
    // The position lies far outside any screen. The check below expects it to be applied as
    // stored, not pulled back onto the screen.
    PutPosition(-2500, 6000);
    StartShown();
    EXPECT_FALSE(form->screen()->geometry().intersects(form->frameGeometry()));
    EXPECT_EQ(Where(), QPoint(-2500, 6000));
}

// The fetch progress dialog of a statement on the window's session.
varnel::ui::TdlgCancelQuery* VisibleFetchDialog()
{
    // Only visible dialogs count, so once the dialog is hidden after a confirmed cancel, this
    // returns nullptr.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<varnel::ui::TdlgCancelQuery*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

TEST_F(MainFormPlacementTest, WindowInstallsTheFetchDialogWithItsConfirmation)
{
    Start();
    // The window installs its fetch hook on the shared default session during Start; the ASSERT
    // checks that the hook is set.
    std::shared_ptr<TIB_Session> session = TIB_Session::Default();
    ASSERT_TRUE(session->OnFetchProgress);
    TIB_Statement query;
    bool abort = false;
    // csInit opens the dialog, and the csRefresh with row 15 sets its label to "Row# 15".
    session->OnFetchProgress(query, TIB_CallbackStatus::csInit, 0, abort);
    session->OnFetchProgress(query, TIB_CallbackStatus::csRefresh, 15, abort);
    varnel::ui::TdlgCancelQuery* d = VisibleFetchDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lbRowNum->text(), "Row# 15");
    EXPECT_EQ(d->windowTitle(), "Varnel");

    // The Ok answer is queued before the click, so the cancel button's confirmation accepts. The
    // dialog hides, and the next refresh reports abort as true.
    dialogs.AnswerMessage(TMsgResult::Ok);
    d->CancelBtn->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Are you sure you want to abort?");
    EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(VisibleFetchDialog(), nullptr);
    session->OnFetchProgress(query, TIB_CallbackStatus::csRefresh, 20, abort);
    EXPECT_TRUE(abort);
    // csFinal ends the fetch sequence before the window is closed.
    session->OnFetchProgress(query, TIB_CallbackStatus::csFinal, 20, abort);

    End();
    EXPECT_FALSE(session->OnFetchProgress) << "the hook goes with the window";
}

} // namespace
