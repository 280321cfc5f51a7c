#pragma once
// The status of the main window: its status bar shows, while connected,
// the database on the left (as much of its name as fits, the middle
// elided) and the user (and role), the server version and the on-disk
// structure on the right; "Saved" shows in place of the database for
// SavedMilliseconds after each post of a description; the caption of
// every description memo is marked (" *" after it) while an edit of its
// row is pending.
//
// It watches every data-aware memo of the window as the window holds it
// when the status is made (a data link on each memo's data source) and
// the AfterPost of each memo's dataset, whose earlier handler it keeps
// calling and puts back when it goes. Does not own the window, the memos
// or the datasets, which must outlive it.
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMainWindow;

namespace varnel::db {
class TIB_Connection;
}

class TMainFormStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int SavedMilliseconds = 3000;
    static constexpr const char* PendingMark = " *";

    explicit TMainFormStatus(QMainWindow& Window);
    ~TMainFormStatus() override;

    // The connection in the status bar (DatabaseText, ServerText).
    void ShowConnected(varnel::db::TIB_Connection& Connection);
    // Nothing.
    void ShowDisconnected();
    // "Saved", for a while.
    void ShowSaved();
    // The labels of the status bar: "DatabaseStatus" (its whole text, the
    // label may show less) and "ServerStatus".
    QLabel* DatabaseLabel() const { return FDatabaseLabel; }
    QLabel* ServerLabel() const { return FServerLabel; }

    // "Database: D".
    static std::string DatabaseText(const std::string& Database);
    // "User: U (role R)  |  Server: V  |  ODS 12.0"; the role part only
    // with a role, the server part only with a version.
    static std::string ServerText(const std::string& User, const std::string& Role, const std::string& ServerVersion,
                                  long OdsMajor, long OdsMinor);

private:
    struct TWatch;
    struct TPostHook;
    QMainWindow& FWindow;
    QLabel* FDatabaseLabel = nullptr;
    QLabel* FServerLabel = nullptr;
    std::vector<std::unique_ptr<TWatch>> FWatches;
    std::vector<std::unique_ptr<TPostHook>> FPostHooks;
};
