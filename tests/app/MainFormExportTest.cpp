// The four export commands of the main window on a real database: each
// dialog, the documents it writes (the exporters' golden files), Cancel
// touching no file, the one-object script's proposed name, errors shown
// by the top-level display, and [Settings] HTMLDir following the HTML
// dialog.
#include "app/MainForm.h"
#include "catalogue/Catalogue.h"
#include "export/ExportTestUtil.h"
#include "guisupport/ScriptedDialogs.h"
#include "guisupport/UserStoreSandbox.h"
#include "settings/DocSettings.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace varnel::test;
using varnel::exporttest::ExpectGolden;

namespace {

// Each test starts logged in as SYSDBA on its own TestDatabase. A test queues every dialog answer
// in dialogs before the click that needs it, and TearDown fails the test if any queued answer was
// never taken.
class MainFormExportTest : public ::testing::Test {
protected:
    UserStoreSandbox store;
    // The folder each export is pointed at. Files() lists it, so an empty listing proves a command
    // wrote nothing.
    TempDir dir;
    // Hands the queued answers to the form's file and login prompts in order, and records each
    // file dialog opened (FileDialogs) and each error shown (Errors).
    ScriptedDialogs dialogs;
    TestDatabase db;
    std::unique_ptr<TMainForm> form;

    // SOURCE_DATE_EPOCH is set before the form exists, so any document stamped through that
    // convention carries the same time on every run, as the golden comparisons need.
    void SetUp() override
    {
        ::setenv("SOURCE_DATE_EPOCH", "1078617600", 1);
        // The form gets dialogs, so its prompts take the scripted answers instead of waiting for a
        // user.
        form = std::make_unique<TMainForm>(dialogs);
        form->show();
        form->findChild<QLineEdit*>("DbPathEdit")->setText(QString::fromLatin1(db.path()));
        // The login answer must be queued before LoginButton is clicked, since that click is what
        // asks for it.
        dialogs.AnswerLogin("SYSDBA", "");
        Click("LoginButton");
        // Every test needs ConnectedState 1. On failure, the last error shown tells why.
        ASSERT_EQ(form->ConnectedState(), 1) << (dialogs.Errors.empty() ? "" : dialogs.Errors.back());
    }
    void TearDown() override
    {
        // The form is destroyed while SOURCE_DATE_EPOCH is still set and before the
        // leftover-answer check, so whatever it does on the way out still sees the test's
        // environment.
        form.reset();
        ::unsetenv("SOURCE_DATE_EPOCH");
        EXPECT_TRUE(dialogs.AllAnswered()) << "answers left over";
    }
    // Buttons are found by object name and clicked, so each command runs from the same clicked
    // signal a user triggers.
    void Click(const char* button) { form->findChild<QPushButton*>(button)->click(); }
    void Popup(TObjectList list)
    {
        // Runs the context menu's one-object export for the current row of the given list without
        // opening the menu.
        form->Guard([&] { form->PopupMenuExportSQLScriptClick(list); });
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Read(const std::string& name) const { return readFile(dir / name); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MainFormExportTest, EachCommandWritesItsDocument)
{
    dialogs.AnswerFile(Path("defaults.html"));
    Click("HTMLExportButton");
    dialogs.AnswerFile(Path("catalogue.xml"));
    Click("XMLExportButton");
    dialogs.AnswerFile(Path("descriptions.sql"));
    Click("ScriptExportButton");
    // gtest evaluates the streamed message only when the check fails, so Errors.front() is read
    // only when Errors is not empty.
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front();

    ASSERT_EQ(dialogs.FileDialogs.size(), 3u);
    EXPECT_EQ(dialogs.FileDialogs[0].Name, "SaveDialog");
    EXPECT_EQ(dialogs.FileDialogs[0].Title, "Save Database Documentation as");
    EXPECT_EQ(dialogs.FileDialogs[1].Name, "XMLSaveDialog");
    EXPECT_EQ(dialogs.FileDialogs[2].Name, "DescriptionExportDialog");
    ExpectGolden("defaults.html", Read("defaults.html"), db.path());
    ExpectGolden("catalogue.xml", Read("catalogue.xml"), db.path());
    ExpectGolden("descriptions.sql", Read("descriptions.sql"), db.path());
}

TEST_F(MainFormExportTest, CancelInEveryDialogTouchesNoFile)
{
    dialogs.CancelFile();
    Click("HTMLExportButton");
    dialogs.CancelFile();
    Click("XMLExportButton");
    dialogs.CancelFile();
    Click("ScriptExportButton");
    // Makes ORDERS the current table so the Tables popup below has an object whose name it can
    // propose.
    form->Catalogue().TableQuery.Locate("RDB$RELATION_NAME", {std::string("ORDERS")});
    dialogs.CancelFile();
    Popup(TObjectList::Tables);
    EXPECT_EQ(dialogs.FileDialogs.size(), 4u);
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_TRUE(Files().empty());
    // A cancelled HTML dialog chose no folder.
    EXPECT_EQ(form->Settings().Text(Setting::Settings_HTMLDir), "");
}

TEST_F(MainFormExportTest, ObjectScriptProposesItsNameAndWritesOnlyThatObject)
{
    // The popup scripts the current row, so P_ORDERS must be current before it runs.
    ASSERT_TRUE(form->Catalogue().ProcedureQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_ORDERS")}));
    dialogs.CancelFile();
    Popup(TObjectList::Procedures);
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.FileDialogs[0].Name, "DescriptionExportDialog");
    // The proposed name is DESC_ plus the object name plus .sql, so P_ORDERS gives
    // DESC_P_ORDERS.sql.
    EXPECT_EQ(dialogs.FileDialogs[0].FileName, "DESC_P_ORDERS.sql");
    // The dialog keeps the proposed name for the whole script too.
    dialogs.CancelFile();
    Click("ScriptExportButton");
    // Even after a cancel, the whole-database export opens with the name the popup last proposed.
    EXPECT_EQ(dialogs.FileDialogs[1].FileName, "DESC_P_ORDERS.sql");
    EXPECT_TRUE(Files().empty());

    dialogs.AnswerFile(Path("DESC_P_ORDERS.sql"));
    Popup(TObjectList::Procedures);
    // Each statement ends in CR LF, and the script ends with COMMIT and an empty line. Only CUST
    // and AMOUNT of P_ORDERS' parameters appear.
    EXPECT_EQ(Read("DESC_P_ORDERS.sql"),
              "COMMENT ON PROCEDURE \"P_ORDERS\" IS _UTF8 'Orders of one customer above an amount';\r\n"
              "COMMENT ON PROCEDURE PARAMETER \"P_ORDERS\".\"CUST\" IS _UTF8 'Customer id';\r\n"
              "COMMENT ON PROCEDURE PARAMETER \"P_ORDERS\".\"AMOUNT\" IS _UTF8 'Order amount';\r\n"
              "COMMIT;\r\n\r\n");

    ASSERT_TRUE(form->Catalogue().ViewQuery.Locate("RDB$RELATION_NAME", {std::string("V_ORDERS_CUST")}));
    dialogs.AnswerFile(Path("view.sql"));
    // The file is written where the answer points (view.sql), not under the proposed
    // DESC_V_ORDERS_CUST.sql. The apostrophe of customer's is doubled inside the SQL literal.
    Popup(TObjectList::Views);
    EXPECT_EQ(dialogs.FileDialogs.back().FileName, "DESC_V_ORDERS_CUST.sql");
    EXPECT_EQ(Read("view.sql"), "COMMENT ON VIEW \"V_ORDERS_CUST\" IS _UTF8 'Orders with the customer''s name';\r\n"
                                "COMMENT ON COLUMN \"V_ORDERS_CUST\".\"NAME\" IS _UTF8 'From CUSTOMERS';\r\n"
                                "COMMIT;\r\n\r\n");
    // The browse lists stay where the user put them.
    EXPECT_EQ(form->Catalogue().ProcedureQuery.FieldByName("RDB$PROCEDURE_NAME").AsString(), "P_ORDERS");
    EXPECT_EQ(form->Catalogue().ViewQuery.FieldByName("RDB$RELATION_NAME").AsString(), "V_ORDERS_CUST");
}

TEST_F(MainFormExportTest, ErrorsAreShownAndTheNextExportIsComplete)
{
    // A file in a folder that does not exist, so each command fails to create its output.
    const std::string missing = Path("no/such/doc");
    dialogs.AnswerFile(missing + ".xml");
    Click("XMLExportButton");
    dialogs.AnswerFile(missing + ".html");
    Click("HTMLExportButton");
    dialogs.AnswerFile(missing + ".sql");
    Click("ScriptExportButton");
    // Each failure shows its own error and the next command still runs: three clicks give three
    // messages.
    ASSERT_EQ(dialogs.Errors.size(), 3u);
    // The XML writer's message says open, where the HTML and SQL writers say create.
    EXPECT_EQ(dialogs.Errors[0], "Could not open file " + missing + ".xml");
    EXPECT_EQ(dialogs.Errors[1], "Could not create file " + missing + ".html");
    EXPECT_EQ(dialogs.Errors[2], "Could not create file " + missing + ".sql");
    EXPECT_TRUE(Files().empty());

    // A failed export leaves nothing that spoils the next one, whose output still matches the
    // golden file.
    dialogs.AnswerFile(Path("catalogue.xml"));
    Click("XMLExportButton");
    ExpectGolden("catalogue.xml", Read("catalogue.xml"), db.path());
}

// The HTML dialog opens in [Settings] HTMLDir, and the folder of the file
// chosen there is what the setting then holds.
TEST_F(MainFormExportTest, HTMLDirFollowsTheHTMLDialog)
{
    // HTMLDir points at a folder that is never created, and Database at the test database, so the
    // loaded settings still log in.
    SettingsValues values;
    values.SetText(Setting::Settings_HTMLDir, "/srv/docs/");
    values.SetText(Setting::Settings_Database, db.path());
    values.Save(Path("settings.ini"));
    // Clicking the login button while connected disconnects, so the settings load onto a closed
    // connection.
    form->Guard([&] { form->LoginButtonClick(); }); // disconnect: the user name may change
    form->LoadSettings(Path("settings.ini"));
    dialogs.AnswerLogin("SYSDBA", "");
    Click("LoginButton");
    ASSERT_EQ(form->ConnectedState(), 1);

    std::filesystem::create_directory(dir / "out");
    dialogs.AnswerFile(Path("out/manual.html"));
    Click("HTMLExportButton");
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    // The dialog starts in the loaded HTMLDir even though that folder does not exist.
    EXPECT_EQ(dialogs.FileDialogs[0].InitialDir, "/srv/docs/");
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "manual.html"));
    // Afterwards the setting holds the chosen file's folder with a trailing slash:
    // dir/out/manual.html gives dir/out/.
    EXPECT_EQ(form->Settings().Text(Setting::Settings_HTMLDir), Path("out") + "/");
}

} // namespace
