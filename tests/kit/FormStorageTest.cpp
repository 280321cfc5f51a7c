// Window placement kept in the per-user store: restore in Loaded(), store
// when the component goes, on plain top-level windows in a sandboxed store.
#include "guisupport/UserStoreSandbox.h"
#include "kit/KWFormStorage.h"
#include "support/TestEnv.h"

#include <QSettings>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace varnel::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* Key = "\\Software\\Ostrel\\Varnel";

// The main window's store.
QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Ostrel", "Varnel"); }

// Each test gets a fresh UserStoreSandbox, so the per-user store starts out absent. The
// first-start test depends on this when it checks that Loaded() alone leaves no store file behind.
class FormStorageTest : public ::testing::Test {
protected:
    // The tests read or break the native file at StoreFile(). Remember and Remembered put a value
    // into the same key and read it back, so the tests can check that the component leaves other
    // values alone.
    UserStoreSandbox sandbox;

    // A window at its designed place (30, 40), 300 x 200.
    static std::unique_ptr<QWidget> DesignedWindow()
    {
        // The window is never shown here, so move and resize only set its geometry. The tests
        // compare against (30, 40) to tell a restore that did nothing from a restored position.
        auto w = std::make_unique<QWidget>();
        w->move(30, 40);
        w->resize(300, 200);
        return w;
    }
    // The key and options are set before any Loaded() call. The unique_ptr lets a test call
    // reset() to destroy the component at a chosen moment, which is when it writes the placement.
    // The default option matches the constructor's own default checked below.
    static std::unique_ptr<TKWFormStorage> StorageFor(QWidget& w, TStorageOptions options = {TStorageOption::fsPosition})
    {
        auto s = std::make_unique<TKWFormStorage>(&w);
        s->SetRegistryKey(Key);
        s->SetOptions(options);
        return s;
    }
    // Writes the values straight through QSettings and syncs them, so they are on disk before the
    // component under test opens the store.
    void Put(std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        QSettings s = Store();
        for (const auto& [name, value] : values)
            s.setValue(name, value);
        s.sync();
    }
    // Gives the raw text of the store file, for checks on how a value is written (such as State=0)
    // rather than on what QSettings reads back.
    std::string StoreText() const { return readFile(sandbox.StoreFile().string()); }
};

// A component built with only its window has an empty key. EmptyKeySwitchesTheComponentOff shows
// that this stops both restoring and storing.
TEST_F(FormStorageTest, DefaultsAreThePositionOnly)
{
    QWidget w;
    TKWFormStorage s(&w);
    EXPECT_EQ(s.RegistryKey(), "");
    EXPECT_EQ(s.Options(), TStorageOptions{TStorageOption::fsPosition});
}

// With an empty store, Loaded() leaves the designed place. The move after Loaded() is what
// destruction writes. With only fsPosition set, no Width, Height or State value is created.
TEST_F(FormStorageTest, FirstStartKeepsTheDesignedPlaceAndCreatesLeftAndTopAtExit)
{
    auto w = DesignedWindow();
    auto storage = StorageFor(*w);
    storage->Loaded();
    EXPECT_EQ(w->pos(), QPoint(30, 40));
    EXPECT_FALSE(fs::exists(sandbox.StoreFile())) << "restoring never creates the store";
    w->move(120, 85);
    // Destroying the component is the only store call in this test, and it writes Left and Top.
    storage.reset();
    QSettings s = Store();
    EXPECT_EQ(s.value("Left").toInt(), 120);
    EXPECT_EQ(s.value("Top").toInt(), 85);
    EXPECT_FALSE(s.contains("Width"));
    EXPECT_FALSE(s.contains("Height"));
    EXPECT_FALSE(s.contains("State"));
}

TEST_F(FormStorageTest, StoredPositionIsRestoredBeforeShowAndKeptWhenShown)
{
    Put({{"Left", 210}, {"Top", 160}});
    auto w = DesignedWindow();
    auto storage = StorageFor(*w);
    storage->Loaded();
    EXPECT_EQ(w->pos(), QPoint(210, 160));
    w->show();
    // frameGeometry's top-left must equal the restored position once the window is exposed, so
    // showing it does not move it away from the place Loaded() set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(210, 160));
    EXPECT_EQ(w->size(), QSize(300, 200)) << "the size is not kept by default";
}

// Which values the store holds and where the window ends up.
struct RestoreCase {
    // Used as the test-name suffix by the name generator of the instantiation.
    const char* name;
    // Name/value pairs written to the top level of the store before the component reads it.
    std::vector<std::pair<const char*, QVariant>> values;
    // Where the designed window should end up; (30, 40) means nothing was applied.
    QPoint expected;
};

// Derives from the fixture so every case runs in its own sandboxed store.
class FormStorageRestore : public FormStorageTest, public ::testing::WithParamInterface<RestoreCase> {};

// The inner block destroys the QSettings object after its sync, before the component opens the
// store.
TEST_P(FormStorageRestore, AppliesWhatCanBeReadInOrder)
{
    {
        QSettings s = Store();
        for (const auto& [name, value] : GetParam().values)
            s.setValue(name, value);
        s.sync();
    }
    auto w = DesignedWindow();
    StorageFor(*w)->Loaded();
    EXPECT_EQ(w->pos(), GetParam().expected);
}

// Left is read first and applied on its own. If Left is missing or not a 32-bit integer, the step
// ends before Top is read. A bad Top keeps the Left already applied: Left=77 with Top "high" gives
// (77, 40). 1 << 33 is 8589934592, which does not fit an int. Negative values are applied as they
// are, and other names are skipped.
INSTANTIATE_TEST_SUITE_P(
    Values, FormStorageRestore,
    ::testing::Values(
        RestoreCase{"OnlyLeftRestoresTheLeftEdge", {{"Left", 500}}, {500, 40}},
        RestoreCase{"OnlyTopRestoresNothing", {{"Top", 500}}, {30, 40}},
        RestoreCase{"LeftNotANumberEndsTheStep", {{"Left", "wide"}, {"Top", 90}}, {30, 40}},
        RestoreCase{"LeftAListEndsTheStep", {{"Left", QStringList{"1", "2"}}, {"Top", 90}}, {30, 40}},
        RestoreCase{"TopNotANumberKeepsTheLeftApplied", {{"Left", 77}, {"Top", "high"}}, {77, 40}},
        RestoreCase{"LeftBeyond32BitsEndsTheStep", {{"Left", qlonglong(1) << 33}, {"Top", 90}}, {30, 40}},
        RestoreCase{"NegativeValues", {{"Left", -1200}, {"Top", -3}}, {-1200, -3}},
        RestoreCase{"OtherValuesAreIgnored", {{"SettingsFile", "/tmp/a.ini"}, {"Left", 8}, {"Top", 9}}, {8, 9}}),
    [](const ::testing::TestParamInfo<RestoreCase>& i) { return std::string(i.param.name); });

// The file is written before any QSettings opens the store, so create_directories is needed first.
// "Top= 48" has a blank after the equals sign and still reads as 48.
TEST_F(FormStorageTest, StoreFileWithOtherTextIsReadAsItsValues)
{
    // A hand-edited store: values as plain text, as the native format keeps
    // them.
    fs::create_directories(sandbox.StoreFile().parent_path());
    writeFile(sandbox.StoreFile().string(), "[General]\nSettingsFile=/x.ini\nLeft=64\nTop= 48\n");
    auto w = DesignedWindow();
    StorageFor(*w)->Loaded();
    EXPECT_EQ(w->pos(), QPoint(64, 48));
}

// No clamping to the screen happens on restore, and the off-screen place is written back unchanged
// when the component is destroyed.
TEST_F(FormStorageTest, PositionOffTheScreenIsAppliedUnchanged)
{
    Put({{"Left", -4000}, {"Top", 9000}});
    auto w = DesignedWindow();
    auto storage = StorageFor(*w);
    storage->Loaded();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(-4000, 9000));
    storage.reset();
    EXPECT_EQ(Store().value("Left").toInt(), -4000);
    EXPECT_EQ(Store().value("Top").toInt(), 9000);
}

// With all three options set, destroying the component while the window is maximised writes
// State=1. It keeps the Left, Top, Width and Height that Put stored, not the maximised geometry.
TEST_F(FormStorageTest, MaximisedWindowLeavesTheStoredPlacementUnchanged)
{
    Put({{"Left", 210}, {"Top", 160}, {"Width", 640}, {"Height", 480}});
    auto w = DesignedWindow();
    auto storage = StorageFor(*w, {TStorageOption::fsPosition, TStorageOption::fsSize, TStorageOption::fsState});
    storage->Loaded();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->showMaximized();
    // Gives the window system time to apply the maximised state before isMaximized() is asserted.
    QTest::qWait(20);
    ASSERT_TRUE(w->isMaximized());
    storage.reset();
    QSettings s = Store();
    EXPECT_EQ(s.value("Left").toInt(), 210);
    EXPECT_EQ(s.value("Top").toInt(), 160);
    EXPECT_EQ(s.value("Width").toInt(), 640);
    EXPECT_EQ(s.value("Height").toInt(), 480);
    EXPECT_EQ(s.value("State").toInt(), 1);
}

// An explicit Store() writes State=0 as text. A second component restores position and size from
// it. State=1 alone then makes a third window maximised.
TEST_F(FormStorageTest, SizeAndStateRoundTripWhenAskedFor)
{
    TStorageOptions all{TStorageOption::fsPosition, TStorageOption::fsSize, TStorageOption::fsState};
    {
        auto w = DesignedWindow();
        auto storage = StorageFor(*w, all);
        storage->Loaded();
        w->setGeometry(50, 60, 420, 310);
        // Stores while the component is still alive, so StoreText() can be checked inside the
        // block. The destructor at the block's end runs as well.
        storage->Store();
        EXPECT_NE(StoreText().find("State=0"), std::string::npos) << StoreText();
    }
    auto w = DesignedWindow();
    StorageFor(*w, all)->Loaded();
    EXPECT_EQ(w->pos(), QPoint(50, 60));
    EXPECT_EQ(w->size(), QSize(420, 310));
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);

    Put({{"State", 1}});
    auto maximised = DesignedWindow();
    StorageFor(*maximised, all)->Loaded();
    EXPECT_TRUE(maximised->windowState() & Qt::WindowMaximized);
}

// Only fsPosition is set, so the stored State and size are ignored. With no Left in the store, the
// position stays at the designed place too.
TEST_F(FormStorageTest, StateIsNotReadWithoutItsOption)
{
    Put({{"State", 1}, {"Width", 640}, {"Height", 480}});
    auto w = DesignedWindow();
    StorageFor(*w)->Loaded();
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->size(), QSize(300, 200));
}

// SetStateValue renames the value used for the state both when writing and when reading. While the
// window is maximised, only that value is written, without Left.
TEST_F(FormStorageTest, StateValueTakesTheNameItIsGiven)
{
    TStorageOptions all{TStorageOption::fsPosition, TStorageOption::fsSize, TStorageOption::fsState};
    {
        auto w = DesignedWindow();
        EXPECT_EQ(TKWFormStorage(w.get()).StateValue(), "State");
        // Declared after w, so it is destroyed first, while the window it stores still exists.
        auto storage = StorageFor(*w, all);
        storage->SetStateValue("Maximized");
        w->showMaximized();
        QTest::qWait(20);
    }
    QSettings s = Store();
    EXPECT_EQ(s.value("Maximized").toInt(), 1);
    EXPECT_FALSE(s.contains("State"));
    EXPECT_FALSE(s.contains("Left")) << "nothing but the state while maximised";

    // State=0 under the default name has no effect here, because the component reads Maximized,
    // which the first block set to 1.
    Put({{"State", 0}});
    auto w = DesignedWindow();
    auto storage = StorageFor(*w, all);
    storage->SetStateValue("Maximized");
    storage->Loaded();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized) << "read under its own name";
    storage->SetOptions({});
}

// Without SetRegistryKey, the stored 500/500 is neither applied on Loaded() nor overwritten by the
// move to (1, 2) when the component is destroyed.
TEST_F(FormStorageTest, EmptyKeySwitchesTheComponentOff)
{
    Put({{"Left", 500}, {"Top", 500}});
    auto w = DesignedWindow();
    {
        TKWFormStorage storage(w.get());
        storage.Loaded();
        EXPECT_EQ(w->pos(), QPoint(30, 40));
        w->move(1, 2);
    }
    EXPECT_EQ(Store().value("Left").toInt(), 500);
    EXPECT_EQ(Store().value("Top").toInt(), 500);
}

// The component is created and destroyed at once, without Loaded(). It writes Left as the designed
// 30 and leaves the remembered value of the same key in place.
TEST_F(FormStorageTest, StoreKeepsTheOtherValuesOfTheKey)
{
    sandbox.Remember("/data/doc.ini");
    auto w = DesignedWindow();
    StorageFor(*w).reset();
    EXPECT_EQ(sandbox.Remembered(), std::optional<std::string>("/data/doc.ini"));
    EXPECT_EQ(Store().value("Left").toInt(), 30);
}

// A plain file where the store's folder belongs makes Store() throw a runtime_error whose text
// contains the store file's name.
TEST_F(FormStorageTest, StoreThatCannotBeWrittenRaisesNamingIt)
{
    // A plain file where the store's folder should be.
    writeFile(sandbox.StoreFile().parent_path().string(), "not a folder");
    auto w = DesignedWindow();
    auto storage = StorageFor(*w);
    try {
        storage->Store();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Varnel.conf"), std::string::npos) << e.what();
    }
    // Stored once: the destructor does not try again.
    testing::internal::CaptureStderr();
    storage.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// One registry-style key and the organisation, application and group it should map to.
struct LocationCase {
    const char* name;
    const char* key;
    const char* organisation;
    const char* application;
    const char* group;
};

// LocationOf is static and opens no store, so these cases need no sandbox fixture.
class FormStorageLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(FormStorageLocation, MapsTheRegistryKeyToTheStore)
{
    TKWFormStorage::TStoreLocation l = TKWFormStorage::LocationOf(GetParam().key);
    EXPECT_EQ(l.Organisation.toStdString(), GetParam().organisation);
    EXPECT_EQ(l.Application.toStdString(), GetParam().application);
    EXPECT_EQ(l.Group.toStdString(), GetParam().group);
}

// The leading backslash is optional, and "Software" is matched in any case. Parts after the
// application join with '/' into a group. A key naming only the organisation gives an empty
// application.
INSTANTIATE_TEST_SUITE_P(
    Keys, FormStorageLocation,
    ::testing::Values(LocationCase{"MainWindow", "\\Software\\Ostrel\\Varnel", "Ostrel", "Varnel", ""},
                      LocationCase{"WithoutLeadingBackslash", "Software\\Ostrel\\Varnel", "Ostrel", "Varnel", ""},
                      LocationCase{"SoftwareInAnyCase", "\\SOFTWARE\\Ostrel\\Varnel", "Ostrel", "Varnel", ""},
                      LocationCase{"DeeperKeyIsAGroup", "\\Software\\Ostrel\\Varnel\\Windows\\Main", "Ostrel",
                                   "Varnel", "Windows/Main"},
                      LocationCase{"OrganisationOnly", "\\Software\\Ostrel", "Ostrel", "", ""}),
    [](const ::testing::TestParamInfo<LocationCase>& i) { return std::string(i.param.name); });

// A key one level deeper keeps the values under the group "Windows/Main" of the same store, not at
// its top level. A second component with that key reads (11, 12) back.
TEST_F(FormStorageTest, DeeperKeyKeepsItsValuesInItsGroup)
{
    auto w = DesignedWindow();
    {
        TKWFormStorage storage(w.get());
        storage.SetRegistryKey("\\Software\\Ostrel\\Varnel\\Windows\\Main");
        w->move(11, 12);
    }
    QSettings s = Store();
    EXPECT_FALSE(s.contains("Left"));
    EXPECT_EQ(s.value("Windows/Main/Left").toInt(), 11);
    auto again = DesignedWindow();
    TKWFormStorage storage(again.get());
    storage.SetRegistryKey("\\Software\\Ostrel\\Varnel\\Windows\\Main");
    storage.Loaded();
    EXPECT_EQ(again->pos(), QPoint(11, 12));
}

} // namespace
