#include "app/MainFormStatus.h"

#include "dataset/IB_Dataset.h"
#include "db/IB_Connection.h"
#include "kit/QtText.h"
#include "ui/IB_Memo.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

using varnel::db::TIB_DataLink;
using varnel::db::TIB_Dataset;
using varnel::ui::TIB_Memo;

// A memo, its designed caption and the link that hears its row's state.
struct TMainFormStatus::TWatch {
    TIB_Memo* Memo = nullptr;
    std::string Caption;
    TIB_DataLink Link;
};

// A dataset's AfterPost as it was before the status chained into it.
struct TMainFormStatus::TPostHook {
    TIB_Dataset* Dataset = nullptr;
    varnel::db::TIB_DatasetEvent Earlier;
};

TMainFormStatus::TMainFormStatus(QMainWindow& Window) : FWindow(Window)
{
    QStatusBar* bar = Window.statusBar();
    bar->setObjectName("StatusBar");
    FConnectionLabel = new QLabel(bar);
    FConnectionLabel->setObjectName("ConnectionStatus");
    FConnectionLabel->setTextFormat(Qt::PlainText);
    // A long path never widens the window: the label gives way (its whole
    // text stays in the tool tip), and the messages keep the left part.
    FConnectionLabel->setMinimumWidth(1);
    bar->addPermanentWidget(FConnectionLabel);

    for (TIB_Memo* memo : Window.findChildren<TIB_Memo*>()) {
        if (!memo->DataSource())
            continue;
        auto w = std::make_unique<TWatch>();
        TWatch* watch = w.get();
        watch->Memo = memo;
        watch->Caption = memo->AutoLabel().Caption();
        watch->Link.OnStateChanged = [watch](TIB_DataLink& Link) {
            watch->Memo->AutoLabel().SetCaption(watch->Caption + (Link.Editing() ? PendingMark : ""));
        };
        watch->Link.SetDataSource(memo->DataSource());
        FWatches.push_back(std::move(w));

        TIB_Dataset* ds = memo->Dataset();
        if (!ds)
            continue;
        bool hooked = false;
        for (const auto& h : FPostHooks)
            hooked = hooked || h->Dataset == ds;
        if (hooked)
            continue;
        auto hook = std::make_unique<TPostHook>();
        hook->Dataset = ds;
        hook->Earlier = ds->AfterPost;
        ds->AfterPost = [this, earlier = hook->Earlier](TIB_Dataset& D) {
            if (earlier)
                earlier(D);
            ShowSaved();
        };
        FPostHooks.push_back(std::move(hook));
    }
}

TMainFormStatus::~TMainFormStatus()
{
    for (const auto& h : FPostHooks)
        h->Dataset->AfterPost = h->Earlier;
    for (const auto& w : FWatches) {
        w->Link.OnStateChanged = nullptr;
        w->Link.SetDataSource(nullptr);
    }
}

std::string TMainFormStatus::ConnectionText(const std::string& Database, const std::string& User,
                                            const std::string& Role, const std::string& ServerVersion, long OdsMajor,
                                            long OdsMinor)
{
    std::string t = "Database: " + Database + "  |  User: " + User;
    if (!Role.empty())
        t += " (role " + Role + ")";
    if (!ServerVersion.empty())
        t += "  |  Server: " + ServerVersion;
    t += "  |  ODS " + std::to_string(OdsMajor) + "." + std::to_string(OdsMinor);
    return t;
}

void TMainFormStatus::ShowConnected(varnel::db::TIB_Connection& Connection)
{
    const varnel::db::TIB_Characteristics& c = Connection.Characteristics();
    const std::string version = c.ServerProductVersion.empty() ? c.ServerVersion : c.ServerProductVersion;
    const QString text = ToQString(ConnectionText(Connection.DatabaseName(), Connection.Username(),
                                                  Connection.SQLRole(), version, c.ODSMajorVersion,
                                                  c.ODSMinorVersion));
    FConnectionLabel->setText(text);
    FConnectionLabel->setToolTip(text);
}

void TMainFormStatus::ShowDisconnected()
{
    FConnectionLabel->clear();
    FConnectionLabel->setToolTip(QString());
    FWindow.statusBar()->clearMessage();
}

void TMainFormStatus::ShowSaved() { FWindow.statusBar()->showMessage(QStringLiteral("Saved"), SavedMilliseconds); }
