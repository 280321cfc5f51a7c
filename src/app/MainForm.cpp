// Construction, start-up and shut-down of the main window, and the wiring
// of its controls to the handlers (MainFormCommands.cpp,
// MainFormSettings.cpp).
#include "app/MainForm.h"

#include "app/ListOrdering.h"
#include "app/LoginParams.h"
#include "app/MainFormStatus.h"
#include "app/ObjectLists.h"
#include "app/SettingsBinding.h"
#include "app/UserStore.h"

#include "catalogue/Catalogue.h"

#include "db/IB_Connection.h"
#include "db/IB_Error.h"
#include "db/IB_Session.h"
#include "db/IB_Transaction.h"

#include "kit/KWFormStorage.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"
#include "ui/dlgCancelQuery.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cstdio>
#include <filesystem>

namespace {

// The form's settings as its binding reads them from the controls at the
// moment of each call.
class TFormSettingsView : public SettingsAccessor {
public:
    // Holds only a reference and reads through the form at each call, so it can be made before the
    // binding; Settings() returns *FBinding, so no setting may be read before the binding exists.
    explicit TFormSettingsView(const TMainForm& Form) : FForm(Form) {}
    std::string Text(Setting S) const override { return FForm.Settings().Text(S); }
    bool Bool(Setting S) const override { return FForm.Settings().Bool(S); }
    int Int(Setting S) const override { return FForm.Settings().Int(S); }

private:
    const TMainForm& FForm;
};

} // namespace

// The catalogue is given the connection, transaction and settings view, so those are made before
// it. A null Login falls back to forwarding to the connection, and a null Ordering falls back to
// the catalogue's own queries, so a caller can pass its own implementations.
TMainForm::TMainForm(TDialogs& Dialogs, std::unique_ptr<TLoginParams> Login,
                     std::unique_ptr<TListOrdering> Ordering, QWidget* Parent)
    : QMainWindow(Parent),
      INIOpenDialog(MakeINIOpenDialog()),
      INISaveDialog(MakeINISaveDialog()),
      SaveDialog(MakeHTMLSaveDialog()),
      XMLSaveDialog(MakeXMLSaveDialog()),
      DescriptionExportDialog(MakeDescriptionExportDialog()),
      FDialogs(Dialogs),
      FSession(varnel::db::TIB_Session::Default()),
      FOwner(std::make_unique<varnel::db::TIB_Owner>()),
      FIbConnection(std::make_unique<varnel::db::TIB_Connection>(FSession)),
      FIbTransaction(std::make_unique<varnel::db::TIB_Transaction>(FSession)),
      FSettingsView(std::make_unique<TFormSettingsView>(*this)),
      FCatalogue(std::make_unique<TCatalogue>(*FIbConnection, *FIbTransaction, *FSettingsView, FOwner.get())),
      FLoginParams(Login ? std::move(Login)
                         : std::make_unique<TLoginParamsOf<varnel::db::TIB_Connection>>(*FIbConnection)),
      FListOrdering(Ordering ? std::move(Ordering) : std::make_unique<TQueryListOrdering>(*FCatalogue))
{
    SetUpConnection();
    // The layout is built after the connection is set up and before BindControls and
    // JoinObjectLists, which use its grids, memos and filter edits.
    FUi = BuildMainFormLayout(*this);
    BindControls();
    JoinObjectLists();
    FStatus = std::make_unique<TMainFormStatus>(*this);
    FKwFormStorage = std::make_unique<TKWFormStorage>(this);
    FKwFormStorage->SetRegistryKey("\\Software\\Ostrel\\Varnel");
    // Position, size and the maximised state; where Qt cannot place a
    // window (Wayland) only the size and the state.
    FKwFormStorage->SetOptions(TKWFormStorage::PlaceableOptions(
        {TStorageOption::fsPosition, TStorageOption::fsSize, TStorageOption::fsState},
        QGuiApplication::platformName()));
    FKwFormStorage->SetStateValue("Maximized");
    // Loaded runs after the key and options are set, so the restore uses them.
    FKwFormStorage->Loaded();
    FBinding = std::make_unique<TSettingsBinding>(*this, *FLoginParams, *FListOrdering, SaveDialog);
    // Every setting gets its form default before WireHandlers connects the change signals, so
    // these assignments never reach SettingsChanged.
    for (const SettingInfo& info : SettingsTable())
        FBinding->Assign(info.Id, info.FormDefault);
    WireHandlers();
    // StartUp runs last, with every handler wired and every control bound.
    StartUp();
}

TMainForm::~TMainForm()
{
    ShutDown();
    // The session comes from TIB_Session::Default() and is not made by the window; its hooks
    // capture this, so they are cleared once ShutDown has disconnected.
    FSession->OnShowException = nullptr;
    FSession->OnLoginPrompt = nullptr;
    FSession->OnProcessMessages = nullptr;
    varnel::ui::TFetchProgressDialogs::Uninstall(*FSession);
}

void TMainForm::SetUpConnection()
{
    using namespace varnel::db;
    FOwner->Name = "MainForm";
    FOwner->ClassName = "TMainForm";
    FIbConnection->SetName("IB_Connection");
    FIbConnection->SetOwner(FOwner.get());
    // With the prompt on, each connect asks for a login through the session's OnLoginPrompt, which
    // goes to FDialogs.Login.
    FIbConnection->SetLoginPrompt(true);
    FIbConnection->SetLoginCaption("Database Login");
    // The path entry is a placeholder: the path field replaces it at every
    // connect.
    FIbConnection->SetParams({"CHARACTER SET=UTF8", "SQL DIALECT=3", "USER NAME=SYSDBA", "PROTOCOL=TCP/IP",
                              "SERVER=local", "PATH=varnel.fdb"});
    FIbTransaction->SetName("IB_Transaction");
    FIbTransaction->SetOwner(FOwner.get());
    FIbTransaction->SetIB_Connection(FIbConnection.get());
    // Autocommit with read-committed isolation; it is made the connection's default transaction
    // below.
    FIbTransaction->SetAutoCommit(true);
    FIbTransaction->SetIsolation(TIB_Isolation::tiCommitted);
    FIbConnection->SetDefaultTransaction(FIbTransaction.get());

    // The login loop shows each failed attempt at once and asks again.
    FSession->OnShowException = [this](const std::exception& E) { FDialogs.ShowError(E.what()); };
    FSession->OnLoginPrompt = [this](TIB_Connection& Connection) { return FDialogs.Login(Connection); };
    // Lets the session have Qt handle pending events whenever it calls this hook.
    FSession->OnProcessMessages = [] { QCoreApplication::processEvents(); };
    FFetchProgress = std::make_unique<varnel::ui::TFetchProgressDialogs>();
    // Confirms only when the user answers OK; Cancel or any other result returns false.
    FFetchProgress->Confirm = [this](const std::string& Text) {
        return FDialogs.MessageBox(Text, "Confirm", TMsgButtons::OkCancel, TMsgIcon::Question) == TMsgResult::Ok;
    };
    FFetchProgress->Install(*FSession);
}

void TMainForm::BindControls()
{
    // Each memo shares its data source with one grid: tables, fields, views, view fields,
    // procedures and parameters.
    TCatalogue& c = *FCatalogue;
    FUi.TableGrid->SetDataSource(&c.TableDataSource);
    FUi.IB_Grid2->SetDataSource(&c.FieldDataSource);
    FUi.ViewGrid->SetDataSource(&c.ViewDataSource);
    FUi.IB_Grid6->SetDataSource(&c.ViewFieldDataSource);
    FUi.ProcedureGrid->SetDataSource(&c.ProcedureDataSource);
    FUi.IB_Grid4->SetDataSource(&c.ParameterDataSource);
    FUi.IB_Memo1->SetDataSource(&c.TableDataSource);
    FUi.IB_Memo2->SetDataSource(&c.FieldDataSource);
    FUi.IB_Memo5->SetDataSource(&c.ViewDataSource);
    FUi.IB_Memo6->SetDataSource(&c.ViewFieldDataSource);
    FUi.IB_Memo4->SetDataSource(&c.ProcedureDataSource);
    FUi.IB_Memo3->SetDataSource(&c.ParameterDataSource);
}

void TMainForm::JoinObjectLists()
{
    // Every command of the object lists runs under Guard with the ordering hooks of the three
    // queries detached, so a re-sort the lists cause does not reach OrderingChanged, and its
    // errors are shown.
    FObjectLists = std::make_unique<TObjectLists>(
        [this](const std::function<void()>& Command) { Guard([&] { WithoutOrderingChanges(Command); }); });
    FObjectLists->OnContextMenu = [this](QWidget* Grid, const QPoint& GlobalPos) { PopupObjectList(Grid, GlobalPos); };
    // One row per object list of the window.
    struct TListRow {
        varnel::ui::TIB_Grid* TMainFormLayout::*Grid;
        QLineEdit* TMainFormLayout::*Filter;
        varnel::db::TIB_Query TCatalogue::*Query;
        const char* NameColumn;
    };
    // Pointers to members let one loop add all three lists; tables and views read their names from
    // the same column.
    static const TListRow rows[] = {
        {&TMainFormLayout::TableGrid, &TMainFormLayout::TableFilter, &TCatalogue::TableQuery, "RDB$RELATION_NAME"},
        {&TMainFormLayout::ViewGrid, &TMainFormLayout::ViewFilter, &TCatalogue::ViewQuery, "RDB$RELATION_NAME"},
        {&TMainFormLayout::ProcedureGrid, &TMainFormLayout::ProcedureFilter, &TCatalogue::ProcedureQuery,
         "RDB$PROCEDURE_NAME"},
    };
    for (const TListRow& r : rows)
        FObjectLists->Add(*(FUi.*r.Grid), *(FUi.*r.Filter), (*FCatalogue).*r.Query, r.NameColumn);
}

const SettingsAccessor& TMainForm::Settings() const { return *FBinding; }

// Ends a handler's exception here: an EIB_Abort ends silently, and any other std::exception is
// shown through FDialogs; an exception of another type passes on.
void TMainForm::Guard(const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const varnel::db::EIB_Abort&) {
        // A cancelled login ends the command silently.
    } catch (const std::exception& e) {
        FDialogs.ShowError(e.what());
    }
}

void TMainForm::WireHandlers()
{
    // Wraps a member handler in a slot that runs it under Guard, so a std::exception from a
    // connected handler is shown rather than thrown into Qt's event loop.
    auto on = [this](void (TMainForm::*Handler)()) { return [this, Handler] { Guard([&] { (this->*Handler)(); }); }; };
    connect(FUi.DbPathEdit, &QLineEdit::textChanged, this, on(&TMainForm::DbPathEditChange));
    connect(FUi.LoginButton, &QPushButton::clicked, this, on(&TMainForm::LoginButtonClick));
    // Fires on the user's click and when a load changes the check state.
    connect(FUi.SystemDataCheckBox, &QCheckBox::toggled, this, on(&TMainForm::SystemDataCheckBoxClick));
    connect(FUi.HTMLExportButton, &QPushButton::clicked, this, on(&TMainForm::HTMLExportButtonClick));
    connect(FUi.XMLExportButton, &QPushButton::clicked, this, on(&TMainForm::XMLExportButtonClick));
    connect(FUi.ScriptExportButton, &QPushButton::clicked, this, on(&TMainForm::ScriptExportButtonClick));
    connect(FUi.MenuFileLoad, &QAction::triggered, this, on(&TMainForm::MenuFileLoadClick));
    connect(FUi.MenuFileSave, &QAction::triggered, this, on(&TMainForm::MenuFileSaveClick));
    connect(FUi.MenuFileSaveAs, &QAction::triggered, this, on(&TMainForm::MenuFileSaveAsClick));
    connect(FUi.MenuFileQuit, &QAction::triggered, this, on(&TMainForm::MenuFileQuitClick));
    connect(FUi.MenuInfoAbout, &QAction::triggered, this, on(&TMainForm::MenuInfoAboutClick));
    connect(FUi.MenuViewRefresh, &QAction::triggered, this, on(&TMainForm::MenuViewRefreshClick));
    connect(FUi.MenuViewFilter, &QAction::triggered, this, on(&TMainForm::MenuViewFilterClick));
    // Errors of the memo's own write and of MemoExit go to the session's
    // show-exception hook, the same top-level display.
    for (varnel::ui::TIB_Memo* memo : {FUi.IB_Memo1, FUi.IB_Memo2, FUi.IB_Memo5, FUi.IB_Memo6, FUi.IB_Memo4, FUi.IB_Memo3})
        memo->OnExit = [this](varnel::ui::TIB_Memo& Sender) { MemoExit(&Sender); };
    connect(FUi.PopupMenuExportSQLScript, &QAction::triggered, this, [this] {
        Guard([&] {
            // Exports the list whose grid FPopupComponent holds; any other component exports
            // nothing.
            if (FPopupComponent == FUi.TableGrid)
                PopupMenuExportSQLScriptClick(TObjectList::Tables);
            else if (FPopupComponent == FUi.ViewGrid)
                PopupMenuExportSQLScriptClick(TObjectList::Views);
            else if (FPopupComponent == FUi.ProcedureGrid)
                PopupMenuExportSQLScriptClick(TObjectList::Procedures);
        });
    });
    // Connected only after the defaults are assigned in the constructor, so only later changes
    // call SettingsChanged.
    FBinding->ConnectChanges(this, [this] { SettingsChanged(); });
    AttachOrderingChanged(true);
}

void TMainForm::AttachOrderingChanged(bool Attach)
{
    // The same three queries that JoinObjectLists adds; detaching clears each hook rather than
    // leaving a handler behind.
    for (varnel::db::TIB_Query* q : {&FCatalogue->TableQuery, &FCatalogue->ViewQuery, &FCatalogue->ProcedureQuery}) {
        if (Attach)
            q->OnOrderingChanged = [this](varnel::db::TIB_Dataset&) { OrderingChanged(); };
        else
            q->OnOrderingChanged = nullptr;
    }
}

void TMainForm::WithoutOrderingChanges(const std::function<void()>& Command)
{
    // The hooks are attached again on both a normal and a thrown exit, and the exception is
    // rethrown for Guard to handle.
    AttachOrderingChanged(false);
    try {
        Command();
    } catch (...) {
        AttachOrderingChanged(true);
        throw;
    }
    AttachOrderingChanged(true);
}

void TMainForm::StartUp()
{
    // Starts with no settings file and unchanged settings; the recent lists are set up before a
    // remembered file is loaded.
    FSettingsChanged = false;
    FSettingsFile.clear();
    SetUpRecentLists();
    std::string remembered = ReadRememberedSettingsFile();
    std::error_code ec;
    // The error_code overloads do not throw: a path that cannot be checked counts as missing, and
    // an empty, missing or directory path loads nothing.
    if (!remembered.empty() && std::filesystem::exists(remembered, ec) &&
        !std::filesystem::is_directory(remembered, ec)) {
        LoadSettings(remembered);
        // Both settings dialogs start at the loaded file.
        INISaveDialog.FileName = remembered;
        INIOpenDialog.FileName = remembered;
    }
    // Set once for the starting state: the login button is usable only with a database path
    // entered.
    FUi.LoginButton->setEnabled(!FUi.DbPathEdit->text().isEmpty());
    // Save needs a file to save to, so it stays disabled until a settings file is known.
    if (FSettingsFile.empty())
        FUi.MenuFileSave->setEnabled(false);
    else
        UpdateCaption();
}

void TMainForm::ShutDown() noexcept
{
    try {
        // Each step has its own try, so a failed disconnect still lets the remembered file be
        // written; errors go to stderr.
        FIbConnection->SetConnected(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
    try {
        WriteRememberedSettingsFile(FSettingsFile);
    } catch (const std::exception& e) {
        // The window is going; nothing is left to show a message box on.
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
}

void TMainForm::closeEvent(QCloseEvent* Event)
{
    // Starts false, so if FormCloseQuery throws, Guard shows the error and the window stays open.
    bool canClose = false;
    Guard([&] { FormCloseQuery(canClose); });
    Event->setAccepted(canClose);
}

void TMainForm::keyPressEvent(QKeyEvent* Event)
{
    // "Connect..." is the window's default button: Enter or keypad Enter
    // in a control that leaves it unused (an edit, a check box) activates
    // it. While connected Enter does nothing here: it never disconnects.
    if (IsEnterKey(*Event) && FLoginButtonTag == 0 && FUi.LoginButton->isEnabled()) {
        // The key is consumed here and not passed to the base.
        FUi.LoginButton->click();
        return;
    }
    // Any other key, and Enter while connected or with the button disabled, gets the base
    // handling.
    QMainWindow::keyPressEvent(Event);
}
