#pragma once
// The main window and controller of the application. It owns the
// connection and its transaction, the schema catalogue on them (TCatalogue:
// the twelve catalogue queries), the controls (TMainFormLayout), the
// settings binding, the file dialogs' state and the two seams for the
// connection's login parameters and the lists' sort orders; it does not own
// the dialogs service, which must outlive it.
//
// Construction runs the start-up steps (the remembered settings file is
// loaded); destruction writes the current settings file's name to the
// per-user store. The object lists with their filters, F5 and Ctrl+F are
// TObjectLists (ObjectLists.h), the status bar and memo marks
// TMainFormStatus (MainFormStatus.h), the recent files MainFormRecent.cpp.
// Every handler runs under the top-level error display: an exception
// shows its message through TDialogs::ShowError and the user carries on.
#include "app/Dialogs.h"
#include "app/ListOrdering.h"
#include "app/LoginParams.h"
#include "app/MainFormLayout.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SettingsAccessor;
class TCatalogue;
class TMainFormStatus;
class TObjectLists;
class TSettingsBinding;
class TKWFormStorage;

namespace varnel::ui {
class TFetchProgressDialogs;
}

namespace varnel::db {
class TIB_Connection;
class TIB_Session;
class TIB_Transaction;
struct TIB_Owner;
} // namespace varnel::db

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // login / ordering: the seams; null login uses the window's connection,
    // null ordering the catalogue's three browse lists.
    explicit TMainForm(TDialogs& Dialogs, std::unique_ptr<TLoginParams> Login = nullptr,
                       std::unique_ptr<TListOrdering> Ordering = nullptr, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // Controller state.
    const std::string& SettingsFile() const { return FSettingsFile; }
    bool SettingsChangedFlag() const { return FSettingsChanged; }
    const TMainFormLayout& Ui() const { return FUi; }
    // The documentation settings as the controls hold them at the moment
    // of each call (for the exporters and the catalogue).
    const SettingsAccessor& Settings() const;
    TLoginParams& LoginParams() { return *FLoginParams; }
    // The window's connection and its auto-committing read-committed
    // transaction.
    varnel::db::TIB_Connection& Connection() { return *FIbConnection; }
    varnel::db::TIB_Transaction& Transaction() { return *FIbTransaction; }
    // The catalogue queries and data sources on that connection.
    TCatalogue& Catalogue() { return *FCatalogue; }
    // The connected state as the Connect/Disconnect command keeps it
    // (LoginButton.Tag): 1 after a successful Connect, else 0.
    int ConnectedState() const { return FLoginButtonTag; }
    TListOrdering& ListOrdering() { return *FListOrdering; }

    // Settings file (load applies every value, then clears the changed flag,
    // makes the file current and updates the caption; save writes every
    // value, clears the flag and makes the file current).
    void LoadSettings(const std::string& FileName);
    void SaveSettings(const std::string& FileName);
    void UpdateCaption();

    // Handlers, wired to the controls and menus.
    void DbPathEditChange();
    void LoginButtonClick();
    void SystemDataCheckBoxClick();
    void SettingsChanged();
    void OrderingChanged();
    // OnExit of the six description memos: a pending edit of the memo's
    // dataset is posted (CheckBrowseMode); any other sender does nothing.
    void MemoExit(QObject* Sender);
    void MenuFileLoadClick();
    void MenuFileSaveClick();
    void MenuFileSaveAsClick();
    void MenuFileQuitClick();
    void MenuInfoAboutClick();
    void FormCloseQuery(bool& CanClose);
    void HTMLExportButtonClick();
    void XMLExportButtonClick();
    void ScriptExportButtonClick();
    // "Export SQL script..." of the context menu of the object list List.
    void PopupMenuExportSQLScriptClick(TObjectList List);
    // Opens the context menu of an object list at GlobalPos (the pointer)
    // and remembers the list it was opened on for the menu's command.
    void PopupObjectList(QWidget* Grid, const QPoint& GlobalPos);
    // The object list the context menu was last opened on, or null.
    QWidget* PopupComponent() const { return FPopupComponent; }
    // F5: every list shown is queried again, each keeping its selection
    // (pending filter texts are applied first).
    void MenuViewRefreshClick();
    // Ctrl+F: the filter field of the object list on the current page
    // takes the focus with its text selected; other pages: nothing.
    void MenuViewFilterClick();
    // A recent settings file chosen in the File menu: loaded as "Load
    // settings..." loads it; a file that is gone is dropped from the list
    // and reported.
    void MenuFileRecentClick(const std::string& FileName);
    TObjectLists& ObjectLists() { return *FObjectLists; }
    TMainFormStatus& Status() { return *FStatus; }
    // The recent settings files and databases, the most recent first.
    const std::vector<std::string>& RecentSettingsFiles() const { return FRecentSettingsFiles; }
    const std::vector<std::string>& RecentDatabases() const { return FRecentDatabases; }

    // Runs a handler under the top-level error display.
    void Guard(const std::function<void()>& Handler);

    // The window's file dialogs (designed properties and last names).
    TFileDialog INIOpenDialog;
    TFileDialog INISaveDialog;
    TFileDialog SaveDialog;
    TFileDialog XMLSaveDialog;
    TFileDialog DescriptionExportDialog;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void BindControls();
    void WireHandlers();
    void StartUp();
    void ShutDown() noexcept;
    void SetUpConnection();
    void Connect();
    void Disconnect();
    void SetExportButtonsEnabled(bool Enabled);
    // The object lists: each joins the filters, the context menu and Enter.
    void JoinObjectLists();
    // The recent lists: read at start, kept first-in-front and stored at
    // each change (MainFormRecent.cpp).
    void SetUpRecentLists();
    void RememberSettingsFile(const std::string& FileName);
    void RememberDatabase(const std::string& Database);
    void ShowRecentLists();
    // OnOrderingChanged of the three object lists: OrderingChanged, or none
    // (while Connect and Disconnect open and close them).
    void AttachOrderingChanged(bool Attach);
    // Runs Command with the ordering notifications detached: a list that
    // is assembled again (a filter, a refresh) reports its ordering as if
    // it changed, which is no change of the settings.
    void WithoutOrderingChanges(const std::function<void()>& Command);

    TDialogs& FDialogs;
    // The session, connection and transaction come before the seams that
    // forward to them.
    std::shared_ptr<varnel::db::TIB_Session> FSession;
    std::unique_ptr<varnel::db::TIB_Owner> FOwner;
    std::unique_ptr<varnel::db::TIB_Connection> FIbConnection;
    std::unique_ptr<varnel::db::TIB_Transaction> FIbTransaction;
    // The catalogue reads the settings through this view of the binding,
    // which is made after it.
    std::unique_ptr<SettingsAccessor> FSettingsView;
    std::unique_ptr<TCatalogue> FCatalogue;
    int FLoginButtonTag = 0;
    std::unique_ptr<TLoginParams> FLoginParams;
    std::unique_ptr<TListOrdering> FListOrdering;
    TMainFormLayout FUi;
    std::unique_ptr<TSettingsBinding> FBinding;
    std::string FSettingsFile;
    bool FSettingsChanged = false;
    std::unique_ptr<varnel::ui::TFetchProgressDialogs> FFetchProgress;
    QWidget* FPopupComponent = nullptr;
    // Made after the catalogue and the controls and gone before them:
    // they chain into the catalogue's queries and watch the memos.
    std::unique_ptr<TObjectLists> FObjectLists;
    std::unique_ptr<TMainFormStatus> FStatus;
    std::vector<std::string> FRecentSettingsFiles;
    std::vector<std::string> FRecentDatabases;
    std::vector<QAction*> FRecentActions;
    // Restores the window position while the window is built; stores it
    // when the members go, after the shut-down steps.
    std::unique_ptr<TKWFormStorage> FKwFormStorage;
};
