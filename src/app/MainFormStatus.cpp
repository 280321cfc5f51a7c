/*
 * Keeps the main window's status bar and the captions of its description memos in step with the
 * connection and the data. The constructor builds the two labels. For each data-aware memo present
 * at that moment, it attaches a data link whose state change rewrites the memo's caption, and it
 * chains a saved-message handler after the dataset's AfterPost. The destructor undoes both. The
 * Show methods only write the bar.
 */
#include "app/MainFormStatus.h"

#include "dataset/IB_Dataset.h"
#include "db/IB_Connection.h"
#include "kit/QtText.h"
#include "ui/IB_Memo.h"

#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>

using varnel::db::TIB_DataLink;
using varnel::db::TIB_Dataset;
using varnel::ui::TIB_Memo;

namespace {

// A label that shows as much of its text as fits, the middle elided, and
// never asks for more width than a character (a long path never widens
// the window); its whole text is in its tool tip.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 1 lets the layout shrink the label almost to nothing, while the height
    // stays that of a plain label.
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        // The text is elided again at each paint, so a resize shows more or less of the middle
        // without setting the text anew.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
        style()->drawItemText(&painter, r, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

} // namespace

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
    // The database takes the room the messages take while they show.
    FDatabaseLabel = new TElidedLabel(bar);
    FDatabaseLabel->setObjectName("DatabaseStatus");
    FDatabaseLabel->setTextFormat(Qt::PlainText);
    bar->addWidget(FDatabaseLabel, 1);
    FServerLabel = new QLabel(bar);
    FServerLabel->setObjectName("ServerStatus");
    FServerLabel->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(FServerLabel);

    for (TIB_Memo* memo : Window.findChildren<TIB_Memo*>()) {
        if (!memo->DataSource())
            continue;
        // Each watch lives on the heap, so the raw pointer the lambda keeps stays valid while
        // FWatches grows.
        auto w = std::make_unique<TWatch>();
        TWatch* watch = w.get();
        watch->Memo = memo;
        // The designed caption is kept once, so each state change rebuilds the caption from it and
        // the mark is never doubled.
        watch->Caption = memo->AutoLabel().Caption();
        watch->Link.OnStateChanged = [watch](TIB_DataLink& Link) {
            watch->Memo->AutoLabel().SetCaption(watch->Caption + (Link.Editing() ? PendingMark : ""));
        };
        watch->Link.SetDataSource(memo->DataSource());
        FWatches.push_back(std::move(w));

        TIB_Dataset* ds = memo->Dataset();
        if (!ds)
            continue;
        // A dataset shared by several memos is chained once only; otherwise each post would show
        // the message repeatedly and the destructor could not restore the original handler.
        bool hooked = false;
        for (const auto& h : FPostHooks)
            hooked = hooked || h->Dataset == ds;
        if (hooked)
            continue;
        auto hook = std::make_unique<TPostHook>();
        hook->Dataset = ds;
        hook->Earlier = ds->AfterPost;
        // The earlier handler is captured by value and runs before the message.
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
        // Clearing the handler before leaving the data source means no caption update runs during
        // the detach.
        w->Link.OnStateChanged = nullptr;
        w->Link.SetDataSource(nullptr);
    }
}

std::string TMainFormStatus::DatabaseText(const std::string& Database) { return "Database: " + Database; }

std::string TMainFormStatus::ServerText(const std::string& User, const std::string& Role,
                                        const std::string& ServerVersion, long OdsMajor, long OdsMinor)
{
    std::string t = "User: " + User;
    // Example: ("U", "", "", 13, 1) gives "User: U  |  ODS 13.1".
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
    // The product version is preferred; the plain server version is used only when it is empty.
    const std::string version = c.ServerProductVersion.empty() ? c.ServerVersion : c.ServerProductVersion;
    const QString database = ToQString(DatabaseText(Connection.DatabaseName()));
    FDatabaseLabel->setText(database);
    FDatabaseLabel->setToolTip(database);
    FServerLabel->setText(ToQString(
        ServerText(Connection.Username(), Connection.SQLRole(), version, c.ODSMajorVersion, c.ODSMinorVersion)));
}

void TMainFormStatus::ShowDisconnected()
{
    FDatabaseLabel->clear();
    FDatabaseLabel->setToolTip(QString());
    FServerLabel->clear();
    FWindow.statusBar()->clearMessage();
}

// A later call replaces a message still showing and starts its time again.
void TMainFormStatus::ShowSaved() { FWindow.statusBar()->showMessage(QStringLiteral("Saved"), SavedMilliseconds); }
