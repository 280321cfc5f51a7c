/*
 * Binds every setting of the settings table to where the window holds it. User name, role, HTML
 * directory and sort orders go to the login parameters, the HTML file dialog and the list
 * ordering; every other setting goes to a control found by its Holder name. Text reads a value as
 * the string the settings file keeps and Assign writes one back. Bool and Int check the declared
 * type first, and ConnectChanges reports edits of the controls that mark a change.
 */
#include "app/SettingsBinding.h"

#include "app/Dialogs.h"
#include "app/ListOrdering.h"
#include "app/LoginParams.h"
#include "kit/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <stdexcept>

namespace {

bool IsSortOrder(Setting S, TObjectList& List)
{
    switch (S) {
    case Setting::Settings_TableSortOrder: List = TObjectList::Tables; return true;
    case Setting::Settings_ProcedureSortOrder: List = TObjectList::Procedures; return true;
    case Setting::Settings_ViewSortOrder: List = TObjectList::Views; return true;
    default: return false;
    }
}

bool IsProperty(Setting S)
{
    TObjectList list;
    // These settings never get a control; Text and Assign answer them before any control lookup.
    return S == Setting::Settings_DbUsername || S == Setting::Settings_SQLRole || S == Setting::Settings_HTMLDir ||
           IsSortOrder(S, list);
}


// The memo's text with its block and line separators as line feeds (the
// raw text keeps no-break spaces, which the plain text would turn into
// blanks).
QString MemoPlainText(const QPlainTextEdit& Memo)
{
    QString t = Memo.document()->toRawText();
    for (QChar& c : t) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0:
        case 0xfdd1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return t;
}

// The first button group under the box holds its radio buttons, identified by their ids.
QButtonGroup* RadioButtons(QWidget* Box) { return Box->findChild<QButtonGroup*>(); }

void SetRadioIndex(QButtonGroup* Group, int Index)
{
    // A button with the given id is checked; with no such id, for example -1, every button is
    // cleared instead.
    if (QAbstractButton* b = Group->button(Index)) {
        b->setChecked(true);
        return;
    }
    // Nothing chosen.
    Group->setExclusive(false);
    // Exclusivity was lifted just above because an exclusive group keeps its checked button
    // checked; it returns once every button is cleared.
    for (QAbstractButton* b : Group->buttons())
        b->setChecked(false);
    Group->setExclusive(true);
}

} // namespace

std::string DirectoryPart(const std::string& FileName)
{
    // Example: "/docs/out/index.html" gives "/docs/out/", and "index.html" gives an empty string;
    // only '/' separates.
    std::size_t slash = FileName.rfind('/');
    return slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
}

TSettingsBinding::TSettingsBinding(QWidget& Window, TLoginParams& Login, TListOrdering& Ordering,
                                   TFileDialog& HtmlDialog)
    : FLogin(Login), FOrdering(Ordering), FHtmlDialog(HtmlDialog)
{
    // A non-property setting without a control of that name under Window throws std::logic_error,
    // so the window's controls must exist first.
    for (const SettingInfo& info : SettingsTable()) {
        if (IsProperty(info.Id))
            continue;
        QWidget* w = Window.findChild<QWidget*>(ToQString(info.Holder));
        if (!w)
            throw std::logic_error(std::string("No control ") + info.Holder + " for " + SettingName(info.Id));
        // FControls is indexed by the setting's number.
        FControls[std::size_t(info.Id)] = w;
    }
}

std::string TSettingsBinding::Text(Setting S) const
{
    TObjectList list;
    if (S == Setting::Settings_DbUsername)
        return FLogin.Username();
    if (S == Setting::Settings_SQLRole)
        return FLogin.SQLRole();
    if (S == Setting::Settings_HTMLDir)
        return DirectoryPart(FHtmlDialog.FileName);
    if (IsSortOrder(S, list))
        return std::to_string(FOrdering.OrderingItemNo(list));

    QWidget* w = Control(S);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return FromQString(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return MemoText(FromQString(MemoPlainText(*m)));
    // A check box is held as "1" or "0"; a radio group as its checked id, or -1 when none is
    // checked.
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked() ? "1" : "0";
    if (QButtonGroup* g = RadioButtons(w))
        return std::to_string(g->checkedId());
    // A control of any other kind has no text form.
    throw std::logic_error("No value for " + SettingName(S));
}

bool TSettingsBinding::Bool(Setting S) const
{
    if (InfoOf(S).Type != SettingType::Boolean)
        throw std::logic_error(SettingName(S) + " is not a Boolean");
    // Any text but "1" reads as false.
    return Text(S) == "1";
}

int TSettingsBinding::Int(Setting S) const
{
    if (InfoOf(S).Type != SettingType::Integer)
        throw std::logic_error(SettingName(S) + " is not an integer");
    int v = 0;
    // The parse's result is not checked; v starts at 0.
    ParseSettingNumber(Text(S), v);
    return v;
}

void TSettingsBinding::Assign(Setting S, const std::string& Held)
{
    TObjectList list;
    // As in Text, the property settings return before any control is looked up.
    if (S == Setting::Settings_DbUsername)
        return FLogin.SetUsername(Held);
    if (S == Setting::Settings_SQLRole)
        return FLogin.SetSQLRole(Held);
    if (S == Setting::Settings_HTMLDir) {
        FHtmlDialog.InitialDir = Held;
        return;
    }
    if (IsSortOrder(S, list)) {
        int v = 0;
        ParseSettingNumber(Held, v);
        return FOrdering.SetOrderingItemNo(list, v);
    }

    QWidget* w = Control(S);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(ToQString(Held));
        e->setCursorPosition(0); // show the beginning of a long template
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(ToQString(Held));
    else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(Held == "1");
    else if (QButtonGroup* g = RadioButtons(w)) {
        // v starts at -1; an id that no button has clears the group.
        int v = -1;
        ParseSettingNumber(Held, v);
        SetRadioIndex(g, v);
    }
}

void TSettingsBinding::ConnectChanges(QObject* Context, const std::function<void()>& Changed)
{
    for (const SettingInfo& info : SettingsTable()) {
        QWidget* w = Control(info.Id);
        // Settings that mark no change, have no control (the properties) or are
        // Settings_SystemData are never connected.
        if (!info.MarksChange || !w || info.Id == Setting::Settings_SystemData)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QObject::connect(e, &QLineEdit::textChanged, Context, [Changed] { Changed(); });
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            QObject::connect(m, &QPlainTextEdit::textChanged, Context, [Changed] { Changed(); });
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            QObject::connect(c, &QCheckBox::toggled, Context, [Changed] { Changed(); });
        else if (QButtonGroup* g = RadioButtons(w))
            QObject::connect(g, &QButtonGroup::idToggled, Context, [Changed](int, bool Checked) {
                // A switch between radio buttons toggles two ids, one off and one on; only the one
                // turned on counts, so a choice reports one change.
                if (Checked)
                    Changed();
            });
    }
}
