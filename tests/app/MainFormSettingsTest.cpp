// Loading and saving the documentation settings through the main window.
#include "MainFormTestBase.h"
#include "settings/ProfileFile.h"
#include "settings/ScratchMount.h"
#include "settings/SettingsValues.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <set>

using namespace varnel::test;
namespace fs = std::filesystem;

namespace {

// A setting counts as widget-held when its Holder has no dot and is not SaveDialog. Such a holder
// is used below as an object name passed to findChild.
bool IsWidgetHeld(const SettingInfo& i)
{
    return std::string(i.Holder).find('.') == std::string::npos && std::string(i.Holder) != "SaveDialog";
}

// Gives every setting a value unlike both of its defaults, as a user would
// through the controls (and the seams for the connection's parameters and
// the sort orders).
void ChangeEverything(MainFormTest& t, TMainForm& form)
{
    // Each widget-held setting is found by name and changed by its kind. A line edit gets text
    // containing its Id, markup and non-ASCII characters. A plain text edit gets several lines
    // with a blank one and indentation. A check box is toggled, and a group box gets button 1
    // checked. A holder that matches none of these casts, including a null one, is left alone.
    for (const SettingInfo& i : SettingsTable()) {
        QWidget* w = form.findChild<QWidget*>(QString::fromLatin1(i.Holder));
        std::string n = std::to_string(int(i.Id));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(QString::fromStdString("t" + n + " <b>\xc3\xa4\xc2\xa0 \xd0\x96 \xe2\x82\xac</b>"));
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setPlainText(QString::fromStdString("line " + n + "\n\n  indented\xc2\xa0 \xe6\x9b\xb8\nlast"));
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            c->setChecked(!c->isChecked());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->findChild<QButtonGroup*>()->button(1)->setChecked(true);
    }
    form.LoginParams().SetUsername("ANNA");
    form.LoginParams().SetSQLRole("READER");
    // -1 and 0 are chosen to differ from both defaults for these lists.
    form.ListOrdering().SetOrderingItemNo(TObjectList::Tables, -1);
    form.ListOrdering().SetOrderingItemNo(TObjectList::Procedures, 0);
    form.ListOrdering().SetOrderingItemNo(TObjectList::Views, -1);
}

// Records every setting's text form, so the saved and loaded states can be compared key by key.
std::map<Setting, std::string> Snapshot(const SettingsAccessor& s)
{
    std::map<Setting, std::string> m;
    for (const SettingInfo& i : SettingsTable())
        m[i.Id] = s.Text(i.Id);
    return m;
}

TEST_F(MainFormTest, SaveThenLoadRestoresAll81Values)
{
    Start();
    ChangeEverything(*this, *form);
    std::string htmlDir = (dir / "docs").string() + "/";
    // Setting the HTML dialog's file name makes Settings_HTMLDir follow its folder, here htmlDir
    // with its trailing slash.
    form->SaveDialog.FileName = htmlDir + "manual.html"; // as an HTML export leaves it
    std::map<Setting, std::string> saved = Snapshot(Settings());
    // The 9 is the Id that ChangeEverything put into HTML_Footer's memo. Its text is read back
    // with CRLF line ends and a closing CRLF.
    EXPECT_EQ(saved[Setting::HTML_Footer], "line 9\r\n\r\n  indented\xc2\xa0 \xe6\x9b\xb8\r\nlast\r\n");
    EXPECT_EQ(saved[Setting::Settings_HTMLDir], htmlDir);

    std::string file = Path("all.ini");
    dialogs.AnswerFile(file);
    form->Ui().MenuFileSaveAs->trigger();
    ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors[0];
    // A successful Save As clears the changed flag.
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_EQ(ReadProfileString(file, "Settings", "HTMLDir", "?"), htmlDir);

    // The next start loads the remembered file.
    End();
    // Restarting loads the file the store remembers from the Save As.
    Start();
    EXPECT_EQ(form->SettingsFile(), file);
    EXPECT_FALSE(form->SettingsChangedFlag());
    std::map<Setting, std::string> loaded = Snapshot(Settings());
    for (const SettingInfo& i : SettingsTable()) {
        // HTMLDir is left out of the comparison because loading does not restore it into the
        // setting, as checked below.
        if (i.Id != Setting::Settings_HTMLDir) {
            EXPECT_EQ(loaded[i.Id], saved[i.Id]) << SettingName(i.Id);
        }
    }
    // The export folder comes back as the HTML dialog's initial folder;
    // the setting itself follows the file chosen in this run.
    EXPECT_EQ(form->SaveDialog.InitialDir, htmlDir);
    EXPECT_EQ(Settings().Text(Setting::Settings_HTMLDir), "");
    form->Ui().MenuFileSave->trigger();
    // Save writes the now-empty HTMLDir, replacing the folder written by the earlier Save As.
    EXPECT_EQ(ReadProfileString(file, "Settings", "HTMLDir", "?"), "");
}

TEST_F(MainFormTest, SaveAsUsesTheSettingsSaveDialog)
{
    Start();
    // A cancelled first dialog leaves no settings file and Save disabled. That first dialog is why
    // the checked dialog below is at index 1.
    dialogs.CancelFile();
    form->Ui().MenuFileSaveAs->trigger();
    EXPECT_EQ(form->SettingsFile(), "");
    EXPECT_FALSE(form->Ui().MenuFileSave->isEnabled());

    std::string file = Path("saved.ini");
    Edit("TOCAfterItemEdit")->setText("</li><!-- x -->");
    dialogs.AnswerFile(file);
    form->Ui().MenuFileSaveAs->trigger();
    ASSERT_EQ(dialogs.FileDialogs.size(), 2u);
    const TFileDialog& d = dialogs.FileDialogs[1];
    EXPECT_EQ(d.Name, "INISaveDialog");
    EXPECT_EQ(d.Kind, TFileDialogKind::Save);
    EXPECT_EQ(d.Title, "Save HTML Settings");
    ASSERT_EQ(d.Filters.size(), 2u);
    EXPECT_EQ(d.Filters[0].Description, "INI files (*.ini)");
    EXPECT_EQ(d.Filters[0].Pattern, "*.ini");
    EXPECT_EQ(d.Filters[1].Description, "All files (*.*)");
    EXPECT_EQ(d.Filters[1].Pattern, "*.*");
    EXPECT_EQ(d.DefaultExt, ".ini");
    EXPECT_TRUE(d.OverwritePrompt);
    EXPECT_EQ(form->SettingsFile(), file);
    EXPECT_EQ(Caption(), "Varnel -- " + file);
    EXPECT_TRUE(form->Ui().MenuFileSave->isEnabled());
    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_EQ(ReadProfileString(file, "TOC", "AfterItem", ""), "</li><!-- x -->");
    // HTML_Header was never edited, so the saved file holds its form default.
    EXPECT_EQ(SettingsValues::FromFile(file).Text(Setting::HTML_Header), InfoOf(Setting::HTML_Header).FormDefault);
}

TEST_F(MainFormTest, LoadAppliesFileAndClearsChangedFlag)
{
    std::string file = Path("load.ini");
    // The values cover each parsing case checked below: SystemData=2, the word "true" for two
    // booleans, the hex form 0x1, and a <CRLF> token. Keys that are absent get each setting's
    // missing-key value.
    writeFile(file, "[Settings]\nDatabase=server:/db.fdb\nSQLRole=RDB$ADMIN\nHTMLDir=/out/\nSystemData=2\n"
                    "TableSortOrder=-1\n[HTML]\nHeader=<html><CRLF>\n[Tables]\nIncludeInHTML=true\n"
                    "[Views]\nIncludeSource=0x1\n[TOC]\nCreateTOC=true\nPosition=1\n");
    Start();
    Edit("TablesCaptionEdit")->setText("edited");
    ASSERT_TRUE(form->SettingsChangedFlag());
    dialogs.AnswerFile(file);
    form->Ui().MenuFileLoad->trigger();
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    const TFileDialog& d = dialogs.FileDialogs[0];
    EXPECT_EQ(d.Name, "INIOpenDialog");
    EXPECT_EQ(d.Kind, TFileDialogKind::Open);
    EXPECT_EQ(d.Title, "Load HTML Settings");
    EXPECT_EQ(d.DefaultExt, ".ini");
    EXPECT_TRUE(d.AcceptMissingFile);
    ASSERT_EQ(d.Filters.size(), 2u);
    EXPECT_EQ(d.Filters[0].Description, "INI files (*.ini)");

    EXPECT_FALSE(form->SettingsChangedFlag());
    EXPECT_EQ(form->SettingsFile(), file);
    EXPECT_EQ(Caption(), "Varnel -- " + file);
    EXPECT_TRUE(form->Ui().MenuFileSave->isEnabled());
    EXPECT_TRUE(form->Ui().LoginButton->isEnabled());
    EXPECT_EQ(form->Ui().DbPathEdit->text().toStdString(), "server:/db.fdb");
    // The file has no DbUsername, so the username is emptied rather than kept.
    EXPECT_EQ(form->LoginParams().Username(), "");
    EXPECT_EQ(form->LoginParams().SQLRole(), "RDB$ADMIN");
    EXPECT_EQ(form->SaveDialog.InitialDir, "/out/");
    EXPECT_TRUE(form->Ui().SystemDataCheckBox->isChecked());        // "2"
    EXPECT_EQ(form->ListOrdering().OrderingItemNo(TObjectList::Tables), -1);
    // The file has no key for the Views ordering, so it reads as 1.
    EXPECT_EQ(form->ListOrdering().OrderingItemNo(TObjectList::Views), 1);
    EXPECT_TRUE(Check("IncludeTablesCheckBox")->isChecked());       // "true": missing-key value true
    EXPECT_TRUE(Check("ViewSourceCheckBox")->isChecked());          // "0x1"
    EXPECT_FALSE(Check("TOCCheckBox")->isChecked());                // "true": missing-key value false
    EXPECT_TRUE(Check("IncludeProceduresCheckBox")->isChecked());   // missing key
    EXPECT_FALSE(Check("ProcedureSourceCheckBox")->isChecked());
    EXPECT_EQ(Settings().Int(Setting::TOC_Position), 1);
    // The <CRLF> token in the file becomes a real CRLF.
    EXPECT_EQ(Settings().Text(Setting::HTML_Header), "<html>\r\n");
    EXPECT_EQ(Memo("EndTagMemo")->toPlainText().toStdString(), "");
    EXPECT_EQ(Edit("NotNullColumnTextEdit")->text().toStdString(), "X");
    // The earlier edit is overwritten by the missing key's empty value, and the changed flag was
    // already cleared above.
    EXPECT_EQ(Edit("TablesCaptionEdit")->text().toStdString(), "");
}

TEST_F(MainFormTest, FileWithoutHtmlSectionEmptiesHeaderAndFooter)
{
    std::string file = Path("nohtml.ini");
    // A default file is saved and then cut from "[HTML]" up to "[Tables]". This relies on Save
    // writing the HTML section just before the Tables section.
    SettingsValues().Save(file);
    std::string text = readFile(file);
    writeFile(file, text.substr(0, text.find("[HTML]")) + text.substr(text.find("[Tables]")));
    Start();
    dialogs.AnswerFile(file);
    form->Ui().MenuFileLoad->trigger();
    EXPECT_EQ(Memo("HeaderMemo")->toPlainText().toStdString(), "");
    EXPECT_EQ(Memo("EndTagMemo")->toPlainText().toStdString(), "");
    // With the whole section missing, header and footer become empty while other sections keep
    // their defaults.
    EXPECT_EQ(Edit("TablesBeforeCaptionEdit")->text().toStdString(), "<h1 style=\"page-break-before:always\">");
}

TEST_F(MainFormTest, SaveKeepsForeignContentOfHandEditedFile)
{
    std::string file = Path("hand.ini");
    // The hand-written file has comments, a foreign section, a foreign key and a key in upper
    // case, all of which Save must keep.
    writeFile(file, "; my notes\r\n[Extra]\r\nKeep=me\r\n[TOC]\r\n; position below\r\nPOSITION=1\r\nOwn=1\r\n");
    store.Remember(file);
    Start();
    Edit("TOCBeforeItemEdit")->setText("<li>*");
    form->Ui().MenuFileSave->trigger();
    std::string text = readFile(file);
    // rfind with start 0 checks that the text begins with the kept lines. POSITION is rewritten as
    // Position in place, and the missing TOC keys are added after Own.
    EXPECT_EQ(text.rfind("; my notes\r\n[Extra]\r\nKeep=me\r\n[TOC]\r\n; position below\r\nPosition=1\r\nOwn=1\r\n"
                         "CreateTOC=0\r\nBegin=",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("BeforeItem=<li>*\r\n"), std::string::npos);
    // Sections absent from the file are appended with their keys.
    EXPECT_NE(text.find("[Settings]\r\nDatabase=\r\nDbUsername=\r\n"), std::string::npos);
}

TEST_F(MainFormTest, MemosHoldLinesWithCrLf)
{
    Start();
    Memo("TOCEndMemo")->setPlainText("no break");
    // A memo holds whole lines, so text without a final break still gets a closing CRLF, and empty
    // text stays empty.
    EXPECT_EQ(Settings().Text(Setting::TOC_End), "no break\r\n");
    Memo("TOCEndMemo")->setPlainText("");
    EXPECT_EQ(Settings().Text(Setting::TOC_End), "");
    std::string file = Path("memo.ini");
    writeFile(file, "[TOC]\r\nEnd=a<CRLF><CRLF>b\rc<CRLF>\r\nPosition=-1\r\n");
    dialogs.AnswerFile(file);
    form->Ui().MenuFileLoad->trigger();
    // A lone CR in the file is also read as a line break.
    EXPECT_EQ(Settings().Text(Setting::TOC_End), "a\r\n\r\nb\r\nc\r\n");
    // A position outside the group's items leaves none chosen.
    EXPECT_EQ(Settings().Int(Setting::TOC_Position), -1);
    auto* group = Find<QGroupBox>("TOCPositionRadioGroup")->findChild<QButtonGroup*>();
    EXPECT_EQ(group->checkedButton(), nullptr);
}

// Settings whose edits do not ask for saving on close.
const std::set<std::string> NotMarking = {
    "Settings_Database",       "Tables_IncludeInHTML",    "Views_IncludeInHTML",  "Procedures_IncludeInHTML",
    "Views_IncludeSource",     "Procedures_IncludeSource", "Views_BeforeSource",  "Views_AfterSource",
    "Procedures_BeforeSource", "Procedures_AfterSource"};

// Builds "Section_Key", which is the form of the NotMarking entries and of the parameterised test
// names.
std::string Ident(Setting s) { return std::string(InfoOf(s).Section) + "_" + InfoOf(s).Key; }

} // namespace

// Lets gtest print a Setting parameter by its name.
void PrintTo(Setting s, std::ostream* os) { *os << SettingName(s); }

namespace {

std::vector<Setting> WidgetHeld()
{
    std::vector<Setting> v;
    for (const SettingInfo& i : SettingsTable())
        if (IsWidgetHeld(i))
            v.push_back(i.Id);
    return v;
}

class MarksChange : public MainFormTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(MarksChange, WhenUserEditsControl)
{
    Start();
    const SettingInfo& info = InfoOf(GetParam());
    QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(info.Holder));
    ASSERT_NE(w, nullptr);
    const std::string before = Settings().Text(info.Id);
    // Button 1 differs from the default choice, so clicking it changes the value. This matches
    // what ChangeEverything relies on.
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->findChild<QButtonGroup*>()->button(1)->click();
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->click();
    } else {
        // The HTML settings page is shown first so the widget can take focus and receive the typed
        // key.
        form->Ui().MainPageControl->setCurrentWidget(form->Ui().HTMLSettingsPage);
        w->setFocus();
        QTest::keyClicks(w, "z");
    }
    // The ASSERT makes sure the edit really changed the value, so the flag check below means
    // something.
    ASSERT_NE(Settings().Text(info.Id), before);
    bool marks = NotMarking.count(Ident(info.Id)) == 0;
    EXPECT_EQ(form->SettingsChangedFlag(), marks);
    // Closing asks exactly when the edit marked a change.
    if (marks)
        dialogs.AnswerMessage(TMsgResult::No);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.Messages.size(), marks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(MainForm, MarksChange, ::testing::ValuesIn(WidgetHeld()),
                         [](const auto& i) { return Ident(i.param); });

TEST_F(MainFormTest, TogglingOnlyIncludeViewsClosesWithoutAsking)
{
    Start();
    // After three clicks the box holds the opposite of its start. The expectation below shows it
    // started checked.
    Check("IncludeViewsCheckBox")->click();
    Check("IncludeViewsCheckBox")->click();
    Check("IncludeViewsCheckBox")->click();
    EXPECT_FALSE(Settings().Bool(Setting::Views_IncludeInHTML));
    EXPECT_TRUE(form->close());
    // Views_IncludeInHTML is in NotMarking, so even the changed value does not prompt on close.
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(MainFormTest, FailedSaveAsKeepsStateAndReports)
{
    std::string current = Path("current.ini");
    writeFile(current, "[Tables]\r\nCaption=Old\r\n");
    store.Remember(current);
    Start();
    Edit("TablesCaptionEdit")->setText("New");
    // Writing to /dev/full fails for lack of space, and a file in a missing folder cannot be
    // created. Each target must give exactly one error, so Errors is cleared after each pass.
    for (std::string target : {std::string("/dev/full"), Path("missing/folder.ini")}) {
        dialogs.AnswerFile(target);
        form->Ui().MenuFileSaveAs->trigger();
        ASSERT_EQ(dialogs.Errors.size(), 1u) << target;
        EXPECT_EQ(dialogs.Errors[0], "In " + target + " kann nicht geschrieben werden");
        dialogs.Errors.clear();
        EXPECT_EQ(form->SettingsFile(), current);
        EXPECT_TRUE(form->SettingsChangedFlag());
        EXPECT_EQ(Caption(), "Varnel -- " + current);
    }
    // Neither failed attempt touched the current file.
    EXPECT_EQ(readFile(current), "[Tables]\r\nCaption=Old\r\n");
}

TEST_F(MainFormTest, FailedSaveOfReadOnlyCurrentFileKeepsStateAndReports)
{
    fs::create_directories(dir / "src");
    writeFile(dir / "src" / "s.ini", "[Tables]\r\nCaption=Old\r\n");
    // The read-only bind lives as long as ro. The test is skipped where mounting is not possible.
    ScratchMount ro = ScratchMount::ReadOnlyBind(dir / "src", dir / "ro");
    if (!ro.Active())
        GTEST_SKIP() << "cannot mount here";
    std::string current = (dir / "ro" / "s.ini").string();
    store.Remember(current);
    Start();
    ASSERT_EQ(form->SettingsFile(), current);
    Edit("TablesCaptionEdit")->setText("New");
    form->Ui().MenuFileSave->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(dialogs.Errors[0], "In " + current + " kann nicht geschrieben werden");
    EXPECT_EQ(form->SettingsFile(), current);
    EXPECT_TRUE(form->SettingsChangedFlag());
    // The failed Save left the read-only file unchanged and the changed flag still set.
    EXPECT_EQ(readFile(current), "[Tables]\r\nCaption=Old\r\n");
    End(); // before the mount goes
}

TEST_F(MainFormTest, LoadWhileConnectedStopsAfterThePathField)
{
    std::string a = Path("a.ini"), b = Path("b.ini");
    writeFile(a, "[Settings]\r\nDatabase=/a.fdb\r\nDbUsername=AUSER\r\nSQLRole=RA\r\nHTMLDir=/a/\r\n"
                 "[Tables]\r\nCaption=A caption\r\n");
    writeFile(b, "[Settings]\r\nDatabase=/b.fdb\r\nDbUsername=BUSER\r\nSQLRole=RB\r\nHTMLDir=/b/\r\nSystemData=1\r\n"
                 "[Tables]\r\nCaption=B caption\r\n");
    store.Remember(a);
    Start();
    Edit("TOCBeforeItemEdit")->setText("<li>+");
    // A connected login makes Load stop after applying the database path and report an error.
    login->Connected = true;
    dialogs.AnswerFile(b);
    form->Ui().MenuFileLoad->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(dialogs.Errors[0], "Cannot change while connected");
    EXPECT_EQ(form->Ui().DbPathEdit->text().toStdString(), "/b.fdb");
    // Everything after the path field stays as file a set it: username, role, export folder,
    // system data and captions. The settings file, the caption and the changed flag also stay as
    // before.
    EXPECT_EQ(form->LoginParams().Username(), "AUSER");
    EXPECT_EQ(form->LoginParams().SQLRole(), "RA");
    EXPECT_EQ(form->SaveDialog.InitialDir, "/a/");
    EXPECT_FALSE(form->Ui().SystemDataCheckBox->isChecked());
    EXPECT_EQ(Edit("TablesCaptionEdit")->text().toStdString(), "A caption");
    EXPECT_EQ(form->SettingsFile(), a);
    EXPECT_EQ(Caption(), "Varnel -- " + a);
    EXPECT_TRUE(form->SettingsChangedFlag());
}

TEST_F(MainFormTest, LoadWhileConnectedDoesNotEnableSave)
{
    std::string b = Path("b.ini");
    writeFile(b, "[Settings]\r\nDatabase=/b.fdb\r\n");
    Start();
    login->Connected = true;
    dialogs.AnswerFile(b);
    form->Ui().MenuFileLoad->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    // With no file before the failed load, Save stays disabled and the caption shows no file name.
    EXPECT_FALSE(form->Ui().MenuFileSave->isEnabled());
    EXPECT_EQ(form->SettingsFile(), "");
    EXPECT_EQ(Caption(), "Varnel");
    EXPECT_FALSE(form->SettingsChangedFlag());
}

TEST_F(MainFormTest, ShowSystemDataMarksChange)
{
    Start();
    // Unlike the entries in NotMarking, this check box marks a change, and the click turns system
    // data on.
    form->Ui().SystemDataCheckBox->click();
    EXPECT_TRUE(form->SettingsChangedFlag());
    EXPECT_TRUE(Settings().Bool(Setting::Settings_SystemData));
}

} // namespace
