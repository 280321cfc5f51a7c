// Start-up, the path field, the caption and shut-down of the main window.
#include "MainFormTestBase.h"

#include <QTest>
#include <filesystem>

using namespace varnel::test;
namespace fs = std::filesystem;

namespace {

// On a first start nothing is loaded. Every setting must hold its form default, and every action
// that needs a file is disabled. Save As stays enabled because it can create a file.
TEST_F(MainFormTest, FirstStartShowsFormDefaultsWithoutFile)
{
    Start();
    EXPECT_EQ(Caption(), "Varnel");
    EXPECT_EQ(Plain(form->Ui().LoginButton->text()), "Connect...");
    EXPECT_FALSE(form->Ui().LoginButton->isEnabled());
    EXPECT_FALSE(form->Ui().MenuFileSave->isEnabled());
    EXPECT_TRUE(form->Ui().MenuFileSaveAs->isEnabled());
    EXPECT_FALSE(form->Ui().HTMLExportButton->isEnabled());
    EXPECT_FALSE(form->Ui().XMLExportButton->isEnabled());
    EXPECT_FALSE(form->Ui().ScriptExportButton->isEnabled());
    EXPECT_EQ(form->SettingsFile(), "");
    EXPECT_FALSE(form->SettingsChangedFlag());
    // Each entry of the settings table is checked by id, and the streamed name shows which setting
    // failed.
    for (const SettingInfo& i : SettingsTable())
        EXPECT_EQ(Settings().Text(i.Id), i.FormDefault) << SettingName(i.Id);
    EXPECT_EQ(Memo("HeaderMemo")->toPlainText().size(), 854 - 33);
    End();
    // An empty string, not std::nullopt, means that shut-down wrote the store and recorded that no
    // file was open.
    EXPECT_EQ(store.Remembered(), std::optional<std::string>(""));
}

// A remembered file that exists is loaded at start. Its values reach the controls and the login
// parameters, and both file dialogs start at that file, so the form counts as unchanged and can be
// saved straight back.
TEST_F(MainFormTest, RememberedFileIsLoadedAtStart)
{
    std::string file = Path("remembered.ini");
    // Only some keys are given. Every key left out takes its missing-key value, which may differ
    // from its form default.
    writeFile(file, "[Settings]\r\nDatabase=/data/my.fdb\r\nDbUsername=ANNA\r\nSystemData=1\r\n"
                    "[Tables]\r\nCaption=Alle Tabellen\r\n");
    store.Remember(file);
    Start();
    EXPECT_EQ(Caption(), "Varnel -- " + file);
    EXPECT_EQ(form->SettingsFile(), file);
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_TRUE(form->Ui().LoginButton->isEnabled());
    EXPECT_TRUE(form->Ui().MenuFileSave->isEnabled());
    // Database is not a marked setting; it goes straight into the path field, and that is what
    // enables Connect.
    EXPECT_EQ(form->Ui().DbPathEdit->text().toStdString(), "/data/my.fdb");
    EXPECT_TRUE(form->Ui().SystemDataCheckBox->isChecked());
    EXPECT_EQ(form->LoginParams().Username(), "ANNA");
    EXPECT_EQ(Edit("TablesCaptionEdit")->text().toStdString(), "Alle Tabellen");
    // Missing keys took their missing-key values.
    EXPECT_EQ(Memo("HeaderMemo")->toPlainText().toStdString(), "");
    EXPECT_EQ(Settings().Text(Setting::Tables_NotNullColumnText), "X");
    EXPECT_EQ(form->INIOpenDialog.FileName, file);
    EXPECT_EQ(form->INISaveDialog.FileName, file);
    End();
    EXPECT_EQ(store.Remembered(), std::optional<std::string>(file));
}

// The remembered name points to a file that does not exist. The start must look like a first
// start, must not create the file, and shut-down replaces the remembered name with an empty one.
TEST_F(MainFormTest, DeletedRememberedFileStartsLikeFirstStartAndIsForgotten)
{
    std::string file = Path("deleted.ini");
    store.Remember(file);
    Start();
    EXPECT_EQ(Caption(), "Varnel");
    EXPECT_FALSE(form->Ui().LoginButton->isEnabled());
    EXPECT_FALSE(form->Ui().MenuFileSave->isEnabled());
    EXPECT_EQ(form->SettingsFile(), "");
    EXPECT_EQ(Settings().Text(Setting::HTML_Header), InfoOf(Setting::HTML_Header).FormDefault);
    EXPECT_EQ(form->INIOpenDialog.FileName, "");
    EXPECT_FALSE(fs::exists(file));
    End();
    EXPECT_EQ(store.Remembered(), std::optional<std::string>(""));
}

// In QSettings' INI format an unquoted comma turns the value into a list. So the stored value is
// not a single string, and it must be ignored without an error dialog.
TEST_F(MainFormTest, StoreValueThatIsNoStringIsIgnored)
{
    std::string file = Path("a.ini");
    writeFile(file, "[Settings]\r\nDatabase=x\r\n");
    // The sandbox's store folder may not exist yet, so it is created before the store file is
    // written by hand.
    fs::create_directories(store.StoreFile().parent_path());
    writeFile(store.StoreFile(), "[General]\nSettingsFile=" + file + ", " + file + "\n");
    Start();
    EXPECT_EQ(form->SettingsFile(), "");
    EXPECT_EQ(Caption(), "Varnel");
    EXPECT_TRUE(dialogs.Errors.empty());
}

// A remembered path that names a folder is not loaded as a settings file.
TEST_F(MainFormTest, RememberedFolderIsNoSettingsFile)
{
    store.Remember(dir.path().string());
    Start();
    EXPECT_EQ(form->SettingsFile(), "");
}

// Connect follows whether the path field is empty. It is enabled after "db" and still after one
// backspace leaves "d", and disabled once the second backspace empties the field.
TEST_F(MainFormTest, TypingIntoPathFieldEnablesConnect)
{
    Start();
    QLineEdit* path = form->Ui().DbPathEdit;
    path->setFocus();
    QTest::keyClicks(path, "db");
    EXPECT_EQ(path->text().toStdString(), "db");
    EXPECT_TRUE(form->Ui().LoginButton->isEnabled());
    QTest::keyClick(path, Qt::Key_Backspace);
    EXPECT_TRUE(form->Ui().LoginButton->isEnabled());
    QTest::keyClick(path, Qt::Key_Backspace);
    EXPECT_FALSE(form->Ui().LoginButton->isEnabled());
    // The path is not one of the settings that mark a change.
    EXPECT_FALSE(form->SettingsChangedFlag());
}

// Save As and Load both move the caption to the chosen file. A cancelled Load leaves both the file
// and the caption as they were.
TEST_F(MainFormTest, CaptionFollowsTheCurrentFile)
{
    Start();
    std::string a = Path("a.ini"), b = Path("b.ini");
    // Each scripted answer serves the next file dialog. TearDown fails the test if any answer is
    // left unused.
    dialogs.AnswerFile(a);
    form->Ui().MenuFileSaveAs->trigger();
    EXPECT_EQ(Caption(), "Varnel -- " + a);
    dialogs.AnswerFile(b);
    form->Ui().MenuFileLoad->trigger(); // a file that does not exist loads too
    EXPECT_EQ(Caption(), "Varnel -- " + b);
    EXPECT_EQ(form->SettingsFile(), b);
    // Loading a file that does not exist takes its name but does not create it.
    EXPECT_FALSE(fs::exists(b));
    dialogs.CancelFile();
    form->Ui().MenuFileLoad->trigger();
    EXPECT_EQ(Caption(), "Varnel -- " + b);
    End();
    // Shut-down remembers the last file in use, not the first one chosen.
    EXPECT_EQ(store.Remembered(), std::optional<std::string>(b));
}

} // namespace
