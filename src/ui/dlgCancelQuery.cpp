/*
 * Builds the fetch-progress window and routes a session's fetch callbacks to one such window per
 * statement. Handle looks up the sender's dialog in FDialogs, first hands a confirmed abort to the
 * fetch loop through the Abort flag, then creates, updates and shows the dialog on csRefresh and
 * hides it on csFinal. A dialog's Abort button asks through the confirm function it was built
 * with, which here is AskConfirmation. It then sets its own flag and fires OnAbortConfirmed, which
 * forwards the sender to OnAbortRequested. Install has to come before callbacks can arrive, and
 * Forget drops a sender's dialog.
 */
#include "ui/dlgCancelQuery.h"

#include "db/IB_Statement.h"
#include "kit/QtText.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace varnel::ui {

using varnel::db::TIB_CallbackStatus;
using varnel::db::TIB_Statement;

namespace {


} // namespace

TdlgCancelQuery::TdlgCancelQuery(std::function<bool(const std::string&)> Confirm, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FConfirm(std::move(Confirm))
{
    setObjectName("dlgCancelQuery");
    setModal(false);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    lbFetchingMessage = new QLabel("Fetching Query Results", frame);
    lbFetchingMessage->setObjectName("lbFetchingMessage");
    lbFetchingMessage->setAlignment(Qt::AlignCenter);
    QFont large = lbFetchingMessage->font();
    // pointSizeF is not positive when the font is sized in pixels, so 14 points is used then;
    // otherwise the size grows by half, e.g. 10 pt becomes 15 pt.
    large.setPointSizeF(large.pointSizeF() > 0 ? large.pointSizeF() * 1.5 : 14);
    large.setBold(true);
    lbFetchingMessage->setFont(large);
    lbRowNum = new QLabel("Row#", frame);
    lbRowNum->setObjectName("lbRowNum");
    lbRowNum->setAlignment(Qt::AlignCenter);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lbFetchingMessage);
    inner->addWidget(lbRowNum);

    CancelBtn = new QPushButton("Abort", this);
    CancelBtn->setObjectName("CancelBtn");
    // Not auto-default, so the button does not become the dialog's default button on focus and
    // Enter does not abort.
    CancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addStretch();

    auto* box = new QVBoxLayout(this);
    box->addWidget(frame);
    box->addLayout(buttons);
    // The dialog keeps its layout's size hint and cannot be resized.
    box->setSizeConstraint(QLayout::SetFixedSize);

    connect(CancelBtn, &QPushButton::clicked, this, &TdlgCancelQuery::AbortClick);
}

void TdlgCancelQuery::SetRowNum(long Rows) { lbRowNum->setText(QStringLiteral("Row# %1").arg(Rows)); }

void TdlgCancelQuery::AbortClick()
{
    // The window is hidden while the question is asked; the next csRefresh shows it again unless
    // that callback passes the abort on.
    hide();
    // Without a confirm function, or when the answer is not OK, the flag is left as it was and the
    // fetch goes on.
    if (FConfirm && FConfirm("Are you sure you want to abort?")) {
        FAbortRequested = true;
        if (OnAbortConfirmed)
            OnAbortConfirmed();
    }
}

void TdlgCancelQuery::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QScreen* screen = this->screen()) {
        // The frame geometry includes the window frame, so the whole window is centred on the
        // screen's available area.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TdlgCancelQuery::keyPressEvent(QKeyEvent* Event)
{
    // Esc is "Abort", not a silent close.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // click() runs AbortClick just as a mouse click would; Esc with modifiers falls through to
        // QDialog, which closes the dialog.
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}

TFetchProgressDialogs::TFetchProgressDialogs(std::string ApplicationTitle)
    : FApplicationTitle(std::move(ApplicationTitle))
{
}

TFetchProgressDialogs::~TFetchProgressDialogs() = default;

void TFetchProgressDialogs::Handle(TIB_Statement& Sender, TIB_CallbackStatus Status, long Rows, bool& Abort)
{
    // Dialogs are keyed by the statement's address.
    auto it = FDialogs.find(&Sender);
    TdlgCancelQuery* dialog = it == FDialogs.end() ? nullptr : it->second.get();
    // An abort confirmed since the last callback reaches the fetch loop now.
    if (dialog && dialog->AbortRequested()) {
        Abort = true;
        dialog->ClearAbortRequest();
        // After passing an abort on during csRefresh, the hidden dialog is not shown again; csInit
        // and csFinal still go through the switch.
        if (Status == TIB_CallbackStatus::csRefresh)
            return;
    }
    switch (Status) {
    case TIB_CallbackStatus::csInit: break;
    case TIB_CallbackStatus::csRefresh: {
        if (!dialog) {
            // The question goes through this object's Confirm or its message box; the dialog lives
            // in FDialogs, so it never outlives the lambda's target.
            auto created = std::make_unique<TdlgCancelQuery>([this](const std::string& Text) { return AskConfirmation(Text); });
            std::string caption = CaptionOf ? CaptionOf(Sender) : std::string();
            created->setWindowTitle(ToQString(caption.empty() ? FApplicationTitle : caption));
            created->setWindowState(Qt::WindowNoState);
            // A raw pointer to the sender; it is valid only while the sender lives, which is why
            // Forget exists.
            TIB_Statement* s = &Sender;
            created->OnAbortConfirmed = [this, s] {
                if (OnAbortRequested)
                    OnAbortRequested(*s);
            };
            dialog = created.get();
            // The map owns the dialog until Forget or until this object is destroyed.
            FDialogs[&Sender] = std::move(created);
        }
        dialog->SetRowNum(Rows);
        dialog->show();
        // Raised on every refresh so it stays above windows opened since.
        dialog->raise();
        break;
    }
    case TIB_CallbackStatus::csFinal:
        if (dialog) {
            // Clearing a minimised or maximised state before hiding makes the next show come back
            // as a normal window.
            dialog->setWindowState(Qt::WindowNoState);
            dialog->hide();
        }
        break;
    }
}

void TFetchProgressDialogs::Install(varnel::db::TIB_Session& Session)
{
    // The hook captures this, so this object must outlive the installation.
    Session.OnFetchProgress = [this](TIB_Statement& Sender, TIB_CallbackStatus Status, long Rows, bool& Abort) {
        Handle(Sender, Status, Rows, Abort);
    };
}

void TFetchProgressDialogs::Uninstall(varnel::db::TIB_Session& Session) { Session.OnFetchProgress = nullptr; }

TdlgCancelQuery* TFetchProgressDialogs::Dialog(const TIB_Statement& Sender) const
{
    auto it = FDialogs.find(&Sender);
    return it == FDialogs.end() ? nullptr : it->second.get();
}

void TFetchProgressDialogs::Forget(const TIB_Statement& Sender) { FDialogs.erase(&Sender); }

bool TFetchProgressDialogs::AskConfirmation(const std::string& Text)
{
    if (Confirm)
        return Confirm(Text);
    // exec blocks in a nested event loop; only Ok gives true, and any other outcome, including
    // closing the box, gives false.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), ToQString(Text), QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace varnel::ui
