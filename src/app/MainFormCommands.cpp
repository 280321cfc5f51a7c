// The command and event handlers of the main window.
#include "app/About.h"
#include "app/MainForm.h"
#include "app/MainFormStatus.h"
#include "app/ObjectLists.h"
#include "app/WaitCursor.h"

#include "catalogue/Catalogue.h"
#include "db/IB_Connection.h"
#include "kit/QtText.h"
#include "ui/IB_Memo.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

void TMainForm::DbPathEditChange()
{
    // While connected the button disconnects, whatever the field holds (a
    // settings load may empty it).
    FUi.LoginButton->setEnabled(FLoginButtonTag != 0 || !FUi.DbPathEdit->text().isEmpty());
}

void TMainForm::LoginButtonClick()
{
    TWaitCursor wait;
    // Opening and closing the lists is no change of their sort order. The
    // notifications come back however the command ends.
    struct OrderingDetached {
        TMainForm& form;
        explicit OrderingDetached(TMainForm& F) : form(F) { form.AttachOrderingChanged(false); }
        ~OrderingDetached() { form.AttachOrderingChanged(true); }
    } detached(*this);
    if (FLoginButtonTag != 0)
        Disconnect();
    else
        Connect();
}

void TMainForm::Connect()
{
    FIbConnection->SetConnected(false);
    FIbConnection->SetDatabaseName(FromQString(FUi.DbPathEdit->text()));
    // Shows the login prompt; raises when the attach fails or the prompt
    // was cancelled, leaving the window disconnected.
    FIbConnection->SetConnected(true);
    // Each master before its detail. A list that fails to open leaves the
    // window disconnected with the connection open; the next Connect
    // disconnects and connects again.
    FCatalogue->OpenBrowseQueries();
    FUi.LoginButton->setText(QStringLiteral("Dis&connect"));
    // Enter never disconnects: the button is no default while connected.
    FUi.LoginButton->setDefault(false);
    FLoginButtonTag = 1;
    SetExportButtonsEnabled(true);
    FUi.DbPathEdit->setText(ToQString(FIbConnection->DatabaseName()));
    FUi.DbPathCombo->setEnabled(false);
    FStatus->ShowConnected(*FIbConnection);
    RememberDatabase(FIbConnection->DatabaseName());
}

void TMainForm::Disconnect()
{
    FIbConnection->SetConnected(false);
    FUi.LoginButton->setText(QStringLiteral("&Connect..."));
    FUi.LoginButton->setDefault(true);
    FLoginButtonTag = 0;
    SetExportButtonsEnabled(false);
    FUi.DbPathCombo->setEnabled(true);
    DbPathEditChange();
    FStatus->ShowDisconnected();
}

void TMainForm::SetExportButtonsEnabled(bool Enabled)
{
    FUi.HTMLExportButton->setEnabled(Enabled);
    FUi.XMLExportButton->setEnabled(Enabled);
    FUi.ScriptExportButton->setEnabled(Enabled);
}

void TMainForm::SystemDataCheckBoxClick()
{
    FCatalogue->SystemDataCheckBoxClick();
    FSettingsChanged = true;
}

void TMainForm::SettingsChanged() { FSettingsChanged = true; }

void TMainForm::OrderingChanged() { FSettingsChanged = true; }

void TMainForm::MemoExit(QObject* Sender)
{
    auto* memo = qobject_cast<varnel::ui::TIB_Memo*>(Sender);
    if (!memo || !memo->DataSource() || !memo->DataSource()->Dataset())
        return;
    memo->DataSource()->Dataset()->CheckBrowseMode();
}

void TMainForm::PopupObjectList(QWidget* Grid, const QPoint& GlobalPos)
{
    FPopupComponent = Grid;
    FUi.PopupMenu1->popup(GlobalPos);
}

void TMainForm::MenuViewRefreshClick()
{
    FObjectLists->ApplyFilters();
    WithoutOrderingChanges([this] { RefreshShownLists(*this); });
}

void TMainForm::MenuViewFilterClick()
{
    if (QLineEdit* filter = FObjectLists->FilterOn(FUi.MainPageControl->currentWidget())) {
        filter->setFocus(Qt::ShortcutFocusReason);
        filter->selectAll();
    }
}

void TMainForm::MenuFileLoadClick()
{
    if (!FDialogs.Execute(INIOpenDialog))
        return;
    LoadSettings(INIOpenDialog.FileName);
    FUi.MenuFileSave->setEnabled(true);
}

void TMainForm::MenuFileSaveClick() { SaveSettings(FSettingsFile); }

void TMainForm::MenuFileSaveAsClick()
{
    if (!FDialogs.Execute(INISaveDialog))
        return;
    SaveSettings(INISaveDialog.FileName);
    FSettingsFile = INISaveDialog.FileName;
    FUi.MenuFileSave->setEnabled(true);
    UpdateCaption();
}

void TMainForm::MenuFileQuitClick() { close(); }

void TMainForm::MenuInfoAboutClick()
{
    TAboutForm about(this);
    FDialogs.RunModal(about);
}

void TMainForm::FormCloseQuery(bool& CanClose)
{
    CanClose = false;
    if (!FSettingsChanged) {
        CanClose = true;
        return;
    }
    TMsgResult answer = FDialogs.MessageBox("Settings have been changed. Do you wish to save them?",
                                            "Varnel Settings", TMsgButtons::YesNoCancel, TMsgIcon::Question);
    if (answer == TMsgResult::Cancel)
        return;
    if (answer == TMsgResult::No) {
        CanClose = true;
        return;
    }
    if (!FSettingsFile.empty()) {
        SaveSettings(FSettingsFile);
        CanClose = true;
        return;
    }
    if (!FDialogs.Execute(INISaveDialog))
        return;
    SaveSettings(INISaveDialog.FileName);
    FSettingsFile = INISaveDialog.FileName;
    FUi.MenuFileSave->setEnabled(true);
    UpdateCaption();
    CanClose = true;
}
