/*
 * Edits one dataset column as plain text through a field data link. Data changes load the column's
 * text, state and layout changes set read-only, and the link's update request writes the text
 * back. FColumnText holds the text last loaded or written, the baseline for writing and reverting.
 * FLoading hides the memo's own loads from UserChanged, and FWriting keeps its own write from
 * reloading the text.
 */
#include "ui/IB_Memo.h"

#include "dataset/IB_Dataset.h"
#include "ui/IB_Controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextDocument>

#include <exception>

namespace varnel::ui {

using namespace varnel::db;

namespace {

const char* const kLoadFailed = "Could not load memo";

// The memo lines of a column text.
QString MemoLines(const std::string& Text)
{
    // The column's lines are joined with LF here; FieldText turns them back into CR LF lines.
    const TIB_StringList lines = SplitLines(Text);
    QString r;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            r += QLatin1Char('\n');
        r += ToQString(lines[i]);
    }
    return r;
}

} // namespace

TIB_Memo::TIB_Memo(QWidget* Parent)
    : QPlainTextEdit(Parent), FLink(std::make_unique<TIB_FieldDataLink>()),
      FAutoLabel(std::make_unique<TIB_AutoLabel>(*this))
{
    setTabChangesFocus(true);
    FLink->OnDataChange = [this](TIB_DataLink&, TIB_Column*) {
        if (FWriting == 0)
            LoadFromField();
    };
    FLink->OnStateChanged = [this](TIB_DataLink&) { UpdateReadOnly(); };
    FLink->OnLayoutChanged = [this](TIB_DataLink&) { UpdateReadOnly(); };
    FLink->OnUpdateData = [this](TIB_DataLink&) { WriteToField(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] { UserChanged(); });
    UpdateReadOnly();
}

TIB_Memo::~TIB_Memo()
{
    FAutoLabel.reset();
    // Detach quietly: a memo that goes loads nothing.
    FLink->OnDataChange = nullptr;
    FLink->OnStateChanged = nullptr;
    FLink->OnLayoutChanged = nullptr;
    FLink->OnUpdateData = nullptr;
    FLink->SetDataSource(nullptr);
}

QString TIB_Memo::MemoText() const
{
    // The raw text: toPlainText would turn no-break spaces into blanks.
    QString t = document()->toRawText();
    // Both separators become LF so the text compares with FColumnText, which is built with LF.
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return t;
}

std::string TIB_Memo::FieldText() const
{
    const QString t = MemoText();
    if (t.isEmpty())
        return {};
    QStringList lines = t.split(QLatin1Char('\n'));
    // An empty last line (the text ends with a line break) is no line.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    std::string r;
    for (const QString& line : lines)
        r += FromQString(line) + "\r\n";
    return r;
}

void TIB_Memo::ShowText(const QString& Text)
{
    // While FLoading is raised, the textChanged that setPlainText emits is ignored by UserChanged.
    ++FLoading;
    setPlainText(Text);
    document()->setModified(false);
    --FLoading;
}

void TIB_Memo::LoadFromField()
{
    QString text;
    std::exception_ptr failure;
    TIB_Column* f = FLink->Field();
    TIB_Dataset* ds = Dataset();
    // Without a field or a prepared dataset the memo is cleared. A read failure shows kLoadFailed,
    // and is reported only after the text and baseline are set.
    if (f && ds && ds->Prepared()) {
        try {
            if (!f->IsNull())
                text = MemoLines(f->AsString());
        } catch (...) {
            text = ToQString(kLoadFailed);
            failure = std::current_exception();
        }
    }
    ShowText(text);
    FColumnText = text;
    UpdateReadOnly();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ReportError(ds, e);
        } catch (...) {
        }
    }
}

void TIB_Memo::UpdateReadOnly()
{
    bool readOnly = true;
    TIB_Dataset* ds = Dataset();
    if (ds && FLink->Field() && ds->Active()) {
        // Writable only on a row with a pending edit, or a row between Bof and Eof, and only when
        // the field is not read-only.
        const bool hasRow = ds->NeedToPost() || (!ds->Bof() && !ds->Eof());
        readOnly = !hasRow || FLink->FieldIsReadOnly();
    }
    if (readOnly != isReadOnly())
        setReadOnly(readOnly);
}

void TIB_Memo::UserChanged()
{
    // Only the first change asks Modify; if it returns false or throws, the typed text is replaced
    // by FColumnText.
    if (FLoading > 0 || FLink->Modified())
        return;
    bool ok = false;
    try {
        ok = FLink->Modify();
    } catch (const std::exception& e) {
        ReportError(*FLink, e);
    }
    if (!ok)
        ShowText(FColumnText); // the dataset refused the edit: the change is undone
}

void TIB_Memo::WriteToField()
{
    TIB_Column* f = FLink->Field();
    if (!f)
        return;
    const QString now = MemoText();
    if (now == FColumnText)
        return;
    const std::string text = FieldText();
    // FWriting is lowered on both paths. FColumnText moves on only after a successful write.
    ++FWriting;
    try {
        if (text.empty())
            f->SetIsNull(true);
        else
            f->SetAsString(text);
    } catch (...) {
        --FWriting;
        throw;
    }
    --FWriting;
    FColumnText = now;
}

void TIB_Memo::DoExit()
{
    if (!Guarded(*FLink, [&] { FLink->UpdateRecord(); }))
        return;
    if (OnExit)
        Guarded(*FLink, [&] { OnExit(*this); });
}

bool TIB_Memo::Revert()
{
    TIB_Dataset* ds = Dataset();
    // With an edit pending, Escape cancels it and counts as handled; otherwise it only undoes
    // typed text, and returns false when there is none, so the key reaches the base class.
    if (ds && ds->NeedToPost()) {
        // The cancel's data change loads the column's text again.
        Guarded(*FLink, [&] { ds->Cancel(); });
        if (MemoText() != FColumnText)
            ShowText(FColumnText);
        return true;
    }
    if (MemoText() == FColumnText)
        return false;
    ShowText(FColumnText);
    return true;
}

void TIB_Memo::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && Revert()) {
        Event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
}

void TIB_Memo::focusOutEvent(QFocusEvent* Event)
{
    QPlainTextEdit::focusOutEvent(Event);
    // A popup (the context menu) or another window taking the focus does
    // not leave the memo.
    if (Event->reason() == Qt::PopupFocusReason || Event->reason() == Qt::ActiveWindowFocusReason)
        return;
    DoExit();
}

} // namespace varnel::ui
