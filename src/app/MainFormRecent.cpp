// The recent settings files (File / Recent settings) and the recent
// databases (the list of the path field) of the main window.
#include "app/MainForm.h"

#include "app/UserStore.h"
#include "kit/QtText.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

// Stores a recent list; a store that cannot be written is reported on
// stderr: the command that used the file or database has succeeded.
void StoreRecentList(const char* Name, const std::vector<std::string>& Entries) noexcept
{
    try {
        WriteRecentList(Name, Entries);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
}

} // namespace

void TMainForm::SetUpRecentLists()
{
    // A fixed set of entries, shown or hidden: an entry is never deleted
    // while its own command runs.
    for (std::size_t i = 0; i < RecentCount; ++i) {
        QAction* a = FUi.MenuFileRecent->addAction(QString());
        a->setObjectName(QStringLiteral("MenuFileRecent%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, a] {
            Guard([&] { MenuFileRecentClick(FromQString(a->data().toString())); });
        });
        FRecentActions.push_back(a);
    }
    FRecentSettingsFiles = ReadRecentList(RecentSettingsFilesValue);
    FRecentDatabases = ReadRecentList(RecentDatabasesValue);
    ShowRecentLists();
}

void TMainForm::ShowRecentLists()
{
    for (std::size_t i = 0; i < FRecentActions.size(); ++i) {
        QAction* a = FRecentActions[i];
        const bool used = i < FRecentSettingsFiles.size();
        a->setVisible(used);
        if (!used)
            continue;
        const QString file = QFile::decodeName(FRecentSettingsFiles[i].c_str());
        // "&1 /path/file.ini"; an ampersand of the path is shown as one.
        a->setText(QStringLiteral("&%1 ").arg(i + 1) + QString(file).replace(u'&', QStringLiteral("&&")));
        a->setData(ToQString(FRecentSettingsFiles[i]));
    }
    FUi.MenuFileRecent->setEnabled(!FRecentSettingsFiles.empty());

    // The path field keeps what it holds while its list changes.
    QComboBox* combo = FUi.DbPathCombo;
    const QString text = FUi.DbPathEdit->text();
    const QSignalBlocker blockCombo(combo);
    const QSignalBlocker blockEdit(FUi.DbPathEdit);
    combo->clear();
    for (const std::string& d : FRecentDatabases)
        combo->addItem(ToQString(d));
    combo->setCurrentIndex(-1);
    FUi.DbPathEdit->setText(text);
}

void TMainForm::RememberSettingsFile(const std::string& FileName)
{
    // A load of a name that is no file (it reads as all defaults) is no
    // file to offer again.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec))
        return;
    FRecentSettingsFiles = WithRecent(FRecentSettingsFiles, FileName);
    StoreRecentList(RecentSettingsFilesValue, FRecentSettingsFiles);
    ShowRecentLists();
}

void TMainForm::RememberDatabase(const std::string& Database)
{
    FRecentDatabases = WithRecent(FRecentDatabases, Database);
    StoreRecentList(RecentDatabasesValue, FRecentDatabases);
    ShowRecentLists();
}

void TMainForm::MenuFileRecentClick(const std::string& FileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) {
        auto& list = FRecentSettingsFiles;
        list.erase(std::remove(list.begin(), list.end(), FileName), list.end());
        StoreRecentList(RecentSettingsFilesValue, list);
        ShowRecentLists();
        throw std::runtime_error("The settings file " + FileName + " no longer exists.");
    }
    LoadSettings(FileName);
    INIOpenDialog.FileName = FileName;
    FUi.MenuFileSave->setEnabled(true);
}
