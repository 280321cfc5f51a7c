// The controls of the main window: pages, menus, bars and the settings
// editors with their kinds, fonts and scroll bars.
#include "MainFormTestBase.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>

#include <map>
#include <set>

using namespace varnel::test;

namespace {

std::vector<std::string> TabTitles(const QTabWidget* t)
{
    std::vector<std::string> v;
    for (int i = 0; i < t->count(); ++i)
        v.push_back(t->tabText(i).toStdString());
    return v;
}

// A separator action is listed as "-", so the expected lists show where the menu's dividers fall.
std::vector<std::string> MenuTexts(const QMenu* m)
{
    std::vector<std::string> v;
    for (QAction* a : m->actions())
        v.push_back(a->isSeparator() ? "-" : Plain(a->text()));
    return v;
}

TEST_F(MainFormTest, FrameHoldsBarsPagesAndMenus)
{
    Start();
    const TMainFormLayout& ui = form->Ui();
    EXPECT_EQ(form->size(), QSize(693, 614));
    EXPECT_EQ(TabTitles(ui.MainPageControl),
              (std::vector<std::string>{"Tables", "Views", "Procedures", "HTML settings"}));
    // Tables is the page shown first.
    EXPECT_EQ(ui.MainPageControl->currentIndex(), 0);
    EXPECT_EQ(TabTitles(ui.HTMLSettingsPageControl),
              (std::vector<std::string>{"Header", "Tables", "Views", "Procedures", "End", "Table of Contents"}));

    auto* label = Find<QLabel>("DbPathLabel");
    EXPECT_EQ(Plain(label->text()), "Database:");
    EXPECT_EQ(ui.DbPathCombo->width(), 281);
    // DbPathEdit lives inside DbPathCombo, so setting its text, as the other tests do, fills the
    // combo.
    EXPECT_TRUE(ui.DbPathCombo->isAncestorOf(ui.DbPathEdit)) << "the combo's own line edit";
    EXPECT_TRUE(ui.LoginButton->isDefault());
    EXPECT_EQ(Plain(ui.SystemDataCheckBox->text()), "Show system data");
    EXPECT_EQ(Plain(ui.HTMLExportButton->text()), "HTML export...");
    EXPECT_EQ(Plain(ui.XMLExportButton->text()), "XML export...");
    EXPECT_EQ(Plain(ui.ScriptExportButton->text()), "SQL export...");
    // Positions are mapped into form coordinates so widgets with different parents can be
    // compared. The path edit sits above the page control, and the export buttons sit below it.
    EXPECT_LT(ui.DbPathEdit->mapTo(form.get(), QPoint()).y(), ui.MainPageControl->mapTo(form.get(), QPoint()).y());
    EXPECT_GT(ui.HTMLExportButton->mapTo(form.get(), QPoint()).y(),
              ui.MainPageControl->mapTo(form.get(), QPoint()).y());

    QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(Plain(menus[0]->text()), "File");
    // Recent settings is the last entry above the separator that parts Quit from the settings
    // commands.
    EXPECT_EQ(MenuTexts(menus[0]->menu()),
              (std::vector<std::string>{"Load settings...", "Save settings", "Save settings as...", "Recent settings",
                                        "-", "Quit"}));
    EXPECT_EQ(Plain(menus[1]->text()), "View");
    EXPECT_EQ(MenuTexts(menus[1]->menu()), (std::vector<std::string>{"Refresh lists", "Filter list"}));
    EXPECT_EQ(Plain(menus[2]->text()), "Info");
    EXPECT_EQ(MenuTexts(menus[2]->menu()), (std::vector<std::string>{"About Varnel..."}));
    // Object names matter here: other tests find this action by the name MenuFileSaveAs.
    EXPECT_EQ(ui.MenuFileSaveAs->objectName().toStdString(), "MenuFileSaveAs");
}

// The page of the settings page control that holds a widget.
std::string SettingsPageOf(const TMainFormLayout& ui, const QWidget* w)
{
    // The first page that contains w wins. A widget on no page yields "", and so does a null w,
    // since isAncestorOf of null is false.
    for (int i = 0; i < ui.HTMLSettingsPageControl->count(); ++i)
        if (ui.HTMLSettingsPageControl->widget(i)->isAncestorOf(w))
            return ui.HTMLSettingsPageControl->tabText(i).toStdString();
    return "";
}

TEST_F(MainFormTest, EverySettingHasItsControlOnItsPage)
{
    Start();
    // Maps a section to its tab title. A section missing here makes at() throw, which fails the
    // test.
    const std::map<std::string, std::string> pageOfSection = {
        {"Tables", "Tables"}, {"Views", "Views"}, {"Procedures", "Procedures"}, {"TOC", "Table of Contents"}};
    int controls = 0;
    for (const SettingInfo& i : SettingsTable()) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(i.Holder));
        // Settings-section entries are checked before the null check, so their holder need not
        // exist; it only must not sit on a settings page.
        if (std::string(i.Section) == "Settings") {
            EXPECT_EQ(SettingsPageOf(form->Ui(), w), "") << i.Holder;
            continue;
        }
        ASSERT_NE(w, nullptr) << i.Holder;
        ++controls;
        // HTML_Header and HTML_Footer are placed on the Header and End pages by id. Every other
        // setting's page follows from its section.
        std::string page = i.Id == Setting::HTML_Header   ? "Header"
                           : i.Id == Setting::HTML_Footer ? "End"
                                                          : pageOfSection.at(i.Section);
        EXPECT_EQ(SettingsPageOf(form->Ui(), w), page) << i.Holder;
        // Each kind of setting has one widget class. An Integer setting is a group box, such as
        // TOCPositionRadioGroup.
        switch (i.Type) {
        case SettingType::Text: EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr) << i.Holder; break;
        case SettingType::MultiLine: EXPECT_NE(qobject_cast<QPlainTextEdit*>(w), nullptr) << i.Holder; break;
        case SettingType::Boolean: EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr) << i.Holder; break;
        case SettingType::Integer: EXPECT_NE(qobject_cast<QGroupBox*>(w), nullptr) << i.Holder; break;
        }
    }
    // 73 settings outside the Settings section, each with its control.
    EXPECT_EQ(controls, 73);
}

TEST_F(MainFormTest, TemplateMemosAreFixedPitchWithScrollBarSourceMemosPlain)
{
    Start();
    const std::set<std::string> sourceMemos = {"ViewSourceStartMemo", "ViewSourceEndMemo", "SourceStartMemo",
                                               "SourceEndMemo"};
    int templates = 0;
    for (const SettingInfo& i : SettingsTable()) {
        if (i.Type != SettingType::MultiLine)
            continue;
        QPlainTextEdit* m = Memo(i.Holder);
        // The four source memos keep the default font and show no scroll bars. Every other
        // multi-line setting, ten in all, is a template memo in fixed-pitch Courier with its
        // vertical bar always on.
        if (sourceMemos.count(i.Holder)) {
            EXPECT_NE(m->font().family().toStdString(), "Courier") << i.Holder;
            EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << i.Holder;
            EXPECT_EQ(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << i.Holder;
        } else {
            ++templates;
            EXPECT_EQ(m->font().family().toStdString(), "Courier") << i.Holder;
            EXPECT_TRUE(m->font().fixedPitch()) << i.Holder;
            EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << i.Holder;
        }
    }
    EXPECT_EQ(templates, 10);
}

TEST_F(MainFormTest, CheckBoxesAndPositionGroup)
{
    Start();
    struct Box {
        const char* name;
        const char* text;
        bool bold;
    };
    // The four include and contents boxes are bold; the two source boxes are not.
    for (const Box& b : {Box{"IncludeTablesCheckBox", "Include tables in HTML output", true},
                         Box{"IncludeViewsCheckBox", "Include views in HTML output", true},
                         Box{"IncludeProceduresCheckBox", "Include procedures in HTML output", true},
                         Box{"TOCCheckBox", "Create table of contents", true},
                         Box{"ViewSourceCheckBox", "Include view source", false},
                         Box{"ProcedureSourceCheckBox", "Include procedure source", false}}) {
        // The box text is compared raw, without Plain.
        QCheckBox* c = Check(b.name);
        EXPECT_EQ(c->text().toStdString(), b.text);
        EXPECT_EQ(c->font().bold(), b.bold) << b.name;
    }
    auto* group = Find<QGroupBox>("TOCPositionRadioGroup");
    EXPECT_EQ(group->title().toStdString(), "Position");
    // The radio buttons belong to a QButtonGroup inside the group box. Id 0 is After header, and
    // it starts checked.
    QButtonGroup* buttons = group->findChild<QButtonGroup*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->buttons().size(), 2);
    EXPECT_EQ(buttons->button(0)->text().toStdString(), "After header");
    EXPECT_EQ(buttons->button(1)->text().toStdString(), "Before end");
    EXPECT_EQ(buttons->checkedId(), 0);
}

TEST_F(MainFormTest, SettingsEditorsHaveTheirCaptions)
{
    Start();
    // The caption of an edit is the label of its form row.
    auto captionOf = [&](const char* name) {
        QLineEdit* e = Edit(name);
        // The caption is the raw text of the first label whose buddy is the edit, so a mnemonic
        // ampersand stays. No such label gives an empty string.
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->buddy() == e)
                return l->text().toStdString();
        return std::string();
    };
    EXPECT_EQ(captionOf("TablesBeforeCaptionEdit"), "Before caption");
    EXPECT_EQ(captionOf("BeforeViewDescEdit"), "Before view description");
    EXPECT_EQ(captionOf("AfterProcNameEdit"), "After proc. name");
    EXPECT_EQ(captionOf("NotNullColumnTextEdit"), "Text");
    EXPECT_EQ(captionOf("TOCItemBlockStartEdit"), "Start of item block");
    // The raw caption keeps its ampersand, while FrameHoldsBarsPagesAndMenus compares Plain of the
    // same label to Database:.
    EXPECT_EQ(captionOf("DbPathEdit"), "&Database:");
}

} // namespace
