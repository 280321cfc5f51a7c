// The "HTML settings" page: six pages of template editors. Only layout; the
// binding to the settings is SettingsBinding.cpp.
#include "app/MainFormLayout.h"
#include "kit/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace {

using TRow = std::pair<const char*, const char*>; // label, control name

// A titled block of a Columns row: the heading is shown in bold above a form of label and
// object-name rows. Rows is an initializer_list, so its array lives only until the end of the full
// expression that built it. A TColumnGroup must therefore be used within the Columns call it is
// passed to, as every call here does.
struct TColumnGroup {
    const char* Heading;
    std::initializer_list<TRow> Rows;
};

// The Template look is used by the whole-page memos and by the table, parameter and
// table-of-contents templates. The Source look is used only by the short "Before source" and
// "After source" memos of the Views and Procedures pages.
enum class TMemoKind {
    Template, // fixed-pitch Courier, vertical scroll bar
    Source    // default font, no scroll bar
};

// Besides the Courier family, the font carries the TypeWriter hint and fixed pitch. Where Courier
// is missing, Qt can still pick a monospaced font, so the columns of a template keep lining up.
QFont TemplateFont()
{
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// Bold is set on a copy of the label's own font, so the heading keeps the family and size the
// label inherits from the page.
QLabel* BoldLabel(const char* Text, QWidget* Parent)
{
    auto* l = new QLabel(ToQString(Text), Parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The memo is created without a layout, and the caller adds it to one. Its object name is what the
// settings binding looks up among the window's children, and that lookup raises std::logic_error
// when a control is missing. A renamed memo therefore has to be renamed in the binding as well.
QPlainTextEdit* MakeMemo(const char* Name, TMemoKind Kind, QWidget* Parent)
{
    auto* m = new QPlainTextEdit(Parent);
    m->setObjectName(ToQString(Name));
    if (Kind == TMemoKind::Template) {
        m->setFont(TemplateFont());
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return m;
}

// One settings page, its controls stacked from top to bottom inside a
// scroll area, so every page stays usable at the designed window size.
class TPageBuilder {
public:
    // The scroll area, not the inner page, carries Name and is the tab. setWidgetResizable lets
    // the page take the scroll area's full width, so the line edits widen with the window, and a
    // scroll bar appears only when the page is taller than the tab. The page owns every control
    // added later, while FColumn stacks them.
    TPageBuilder(QTabWidget* Pages, const char* Title, const char* Name)
    {
        auto* scroll = new QScrollArea(Pages);
        scroll->setObjectName(ToQString(Name));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        FPage = new QWidget(scroll);
        FColumn = new QVBoxLayout(FPage);
        FColumn->setContentsMargins(8, 8, 8, 8);
        scroll->setWidget(FPage);
        Pages->addTab(scroll, ToQString(Title));
    }
    // The stretch is added when the builder goes out of scope, so it lands below the last control
    // and pushes every control to the top. This is why each page's builder lives in its own block
    // in BuildHTMLSettingsPages.
    ~TPageBuilder() { FColumn->addStretch(1); }

    // Bold is passed only for the box that heads its page, the "Include … in HTML output" and
    // "Create table of contents" boxes.
    QCheckBox* Check(const char* Name, const char* Text, bool Bold)
    {
        auto* c = new QCheckBox(ToQString(Text), FPage);
        c->setObjectName(ToQString(Name));
        if (Bold) {
            QFont f = c->font();
            f.setBold(true);
            c->setFont(f);
        }
        FColumn->addWidget(c);
        return c;
    }

    // One form holds all the rows, so the labels of a call share one column. AllNonFixedFieldsGrow
    // makes every edit take the remaining width, whatever the style's default growth policy is.
    // The form has no parent until FColumn takes it; the edits are parented to FPage.
    void Edits(std::initializer_list<TRow> Rows)
    {
        auto* form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (const TRow& r : Rows) {
            auto* e = new QLineEdit(FPage);
            e->setObjectName(ToQString(r.second));
            form->addRow(ToQString(r.first), e);
        }
        FColumn->addLayout(form);
    }

    // The label sits above the memo, not beside it. The fixed height, for example 96 for a field
    // table start and 48 for its end, keeps the memo from absorbing the page's spare room, which
    // the destructor's stretch takes instead.
    void Memo(const char* Label, const char* Name, TMemoKind Kind, int Height)
    {
        FColumn->addWidget(new QLabel(ToQString(Label), FPage));
        QPlainTextEdit* m = MakeMemo(Name, Kind, FPage);
        m->setFixedHeight(Height);
        FColumn->addWidget(m);
    }

    // Each group goes in with stretch factor 1, so the four groups of a page share the width
    // equally. The stretch under each form keeps a two-row group aligned to the top beside the
    // three-row "NOT NULL column" group.
    void Columns(std::initializer_list<TColumnGroup> Groups)
    {
        auto* row = new QHBoxLayout;
        for (const TColumnGroup& g : Groups) {
            auto* box = new QVBoxLayout;
            box->addWidget(BoldLabel(g.Heading, FPage));
            auto* form = new QFormLayout;
            for (const TRow& r : g.Rows) {
                auto* e = new QLineEdit(FPage);
                e->setObjectName(ToQString(r.second));
                form->addRow(ToQString(r.first), e);
            }
            box->addLayout(form);
            box->addStretch(1);
            row->addLayout(box, 1);
        }
        FColumn->addLayout(row);
    }

    // Button ids follow the order of Items from 0, so on the Table of Contents page "After header"
    // is 0 and "Before end" is 1. The exclusive button group is named Name plus "Buttons", for
    // example TOCPositionRadioGroupButtons, which lets it be found by name beside its box. No
    // button starts checked.
    void RadioGroup(const char* Name, const char* Title, std::initializer_list<const char*> Items)
    {
        auto* box = new QGroupBox(ToQString(Title), FPage);
        box->setObjectName(ToQString(Name));
        auto* column = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        group->setObjectName(ToQString(Name) + QStringLiteral("Buttons"));
        int id = 0;
        for (const char* item : Items) {
            auto* b = new QRadioButton(ToQString(item), box);
            group->addButton(b, id++);
            column->addWidget(b);
        }
        FColumn->addWidget(box);
    }

private:
    // The widget inside the scroll area; it is the parent of every control the builder creates.
    QWidget* FPage;
    // The page's vertical layout; each builder call appends to it, and the destructor closes it
    // with a stretch.
    QVBoxLayout* FColumn;
};

// A page that one template memo fills.
void MemoPage(QTabWidget* Pages, const char* Title, const char* PageName, const char* MemoName)
{
    // This page has no scroll area and no stretch. The memo is the only widget in the layout, so
    // it fills the tab and scrolls its own text.
    auto* page = new QWidget(Pages);
    page->setObjectName(ToQString(PageName));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(MakeMemo(MemoName, TMemoKind::Template, page));
    Pages->addTab(page, ToQString(Title));
}

} // namespace

// The tabs are added in the order Header, Tables, Views, Procedures, End, Table of Contents. The
// result is parented to Parent and left for the caller to place. Every object name given here must
// match the one the settings binding searches for.
QTabWidget* BuildHTMLSettingsPages(QWidget* Parent)
{
    auto* pages = new QTabWidget(Parent);
    pages->setObjectName("HTMLSettingsPageControl");

    MemoPage(pages, "Header", "HeaderPage", "HeaderMemo");

    {
        // The braces bound the builder's life, so the page's closing stretch is added before the
        // next tab is built.
        TPageBuilder p(pages, "Tables", "TablesSettingsPage");
        p.Check("IncludeTablesCheckBox", "Include tables in HTML output", true);
        p.Edits({{"Before caption", "TablesBeforeCaptionEdit"},
                 {"Caption", "TablesCaptionEdit"},
                 {"After caption", "TablesAfterCaptionEdit"},
                 {"Before table name", "BeforeTableNameEdit"},
                 {"After table name", "AfterTableNameEdit"},
                 {"Before table description", "BeforeTableDescEdit"},
                 {"After table description", "AfterTableDescEdit"}});
        // "4 columns" matches the four column groups that follow: Field, Type, NOT NULL and
        // Description.
        p.Memo("Field table start (4 columns)", "FieldTableStartMemo", TMemoKind::Template, 96);
        p.Columns({{"Field column", {{"Start", "FieldColumnStartEdit"}, {"End", "FieldColumnEndEdit"}}},
                   {"Type column", {{"Start", "TypeColumnStartEdit"}, {"End", "TypeColumnEndEdit"}}},
                   {"NOT NULL column",
                    {{"Start", "NotNullColumnStartEdit"},
                     {"Text", "NotNullColumnTextEdit"},
                     {"End", "NotNullColumnEndEdit"}}},
                   {"Description column",
                    {{"Start", "DescriptionColumnStartEdit"}, {"End", "DescriptionColumnEndEdit"}}}});
        p.Memo("Field table end", "FieldTableEndMemo", TMemoKind::Template, 48);
    }

    {
        TPageBuilder p(pages, "Views", "ViewsSettingsPage");
        p.Check("IncludeViewsCheckBox", "Include views in HTML output", true);
        p.Edits({{"Before caption", "ViewsBeforeCaptionEdit"},
                 {"Caption", "ViewsCaptionEdit"},
                 {"After caption", "ViewsAfterCaptionEdit"},
                 {"Before view name", "BeforeViewNameEdit"},
                 {"After view name", "AfterViewNameEdit"},
                 {"Before view description", "BeforeViewDescEdit"},
                 {"After view description", "AfterViewDescEdit"}});
        p.Memo("Field table start (4 columns)", "ViewFieldTableStartMemo", TMemoKind::Template, 96);
        p.Columns({{"Field column", {{"Start", "ViewFieldColumnStartEdit"}, {"End", "ViewFieldColumnEndEdit"}}},
                   {"Base table column",
                    {{"Start", "ViewBaseTableColumnStartEdit"}, {"End", "ViewBaseTableColumnEndEdit"}}},
                   {"Base field column",
                    {{"Start", "ViewBaseFieldColumnStartEdit"}, {"End", "ViewBaseFieldColumnEndEdit"}}},
                   {"Description column",
                    {{"Start", "ViewDescriptionColumnStartEdit"}, {"End", "ViewDescriptionColumnEndEdit"}}}});
        p.Memo("Field table end", "ViewFieldTableEndMemo", TMemoKind::Template, 48);
        // This box is not bold because it does not head the page; it governs the two Source memos
        // that follow.
        p.Check("ViewSourceCheckBox", "Include view source", false);
        p.Memo("Before source", "ViewSourceStartMemo", TMemoKind::Source, 44);
        p.Memo("After source", "ViewSourceEndMemo", TMemoKind::Source, 44);
    }

    {
        TPageBuilder p(pages, "Procedures", "ProceduresSettingsPage");
        p.Check("IncludeProceduresCheckBox", "Include procedures in HTML output", true);
        p.Edits({{"Before caption", "ProceduresBeforeCaptionEdit"},
                 {"Caption", "ProceduresCaptionEdit"},
                 {"After caption", "ProceduresAfterCaptionEdit"},
                 {"Before proc. name", "BeforeProcNameEdit"},
                 {"After proc. name", "AfterProcNameEdit"},
                 {"Before proc. description", "BeforeProcDescEdit"},
                 {"After proc. description", "AfterProcDescEdit"}});
        p.Memo("Parameter table start (4 columns)", "ParamTableStartMemo", TMemoKind::Template, 96);
        p.Columns({{"Parameter column", {{"Start", "ParamColumnStartEdit"}, {"End", "ParamColumnEndEdit"}}},
                   {"Type column", {{"Start", "ParamTypeColumnStartEdit"}, {"End", "ParamTypeColumnEndEdit"}}},
                   {"In/Out column", {{"Start", "InOutColumnStartEdit"}, {"End", "InOutColumnEndEdit"}}},
                   {"Description column", {{"Start", "ParamDescStartEdit"}, {"End", "ParamDescEndEdit"}}}});
        p.Memo("Field table end", "ParamTableEndMemo", TMemoKind::Template, 48);
        p.Check("ProcedureSourceCheckBox", "Include procedure source", false);
        p.Memo("Before source", "SourceStartMemo", TMemoKind::Source, 44);
        p.Memo("After source", "SourceEndMemo", TMemoKind::Source, 44);
    }

    // The End page is built like the Header page: one Template memo fills the tab.
    MemoPage(pages, "End", "EndPage", "EndTagMemo");

    {
        TPageBuilder p(pages, "Table of Contents", "TOCSettingsPage");
        p.Check("TOCCheckBox", "Create table of contents", true);
        // The two items get ids 0 and 1 in this order.
        p.RadioGroup("TOCPositionRadioGroup", "Position", {"After header", "Before end"});
        p.Memo("Before table of contents", "TOCBeginMemo", TMemoKind::Template, 64);
        p.Edits({{"Before caption", "TOCBeforeCaptionEdit"},
                 {"After caption", "TOCAfterCaptionEdit"},
                 {"Start of item block", "TOCItemBlockStartEdit"},
                 {"Before item", "TOCBeforeItemEdit"},
                 {"After item", "TOCAfterItemEdit"},
                 {"End of item block", "TOCItemBlockEndEdit"}});
        p.Memo("After table of contents", "TOCEndMemo", TMemoKind::Template, 48);
    }

    // Ownership passes to Parent through the constructor; the caller only places the widget.
    return pages;
}
