/*
 * Reads and writes the per-user store that remembers the settings file and the recent lists,
 * opening a fresh QSettings on every call. Reads turn every failure, whether a bad status, a
 * missing value, a wrong type or an exception, into an empty result. Writes sync at once and raise
 * std::runtime_error when the store reports an error. WithRecent only computes the new list;
 * WriteRecentList stores it.
 */
#include "app/UserStore.h"

#include "kit/QtText.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr const char* Organisation = "Ostrel";
constexpr const char* Application = "Varnel";
constexpr const char* SettingsFileValue = "SettingsFile";

// Returns a prvalue, which C++17 builds straight into the caller's variable, so the non-copyable
// QSettings needs no copy.
QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application); }

// sync flushes the pending change immediately. Any status other than NoError afterwards, such as
// an access or format error, becomes an exception naming the store's file.
void SyncOrRaise(QSettings& Store)
{
    Store.sync();
    if (Store.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the user settings " + FromQString(Store.fileName()));
}

} // namespace

std::string ReadRememberedSettingsFile()
{
    try {
        QSettings store = Store();
        if (store.status() != QSettings::NoError || !store.contains(SettingsFileValue))
            return {};
        QVariant v = store.value(SettingsFileValue);
        // A value of any other type, such as a number, reads as no file.
        if (v.typeId() != QMetaType::QString)
            return {};
        return FromQString(v.toString());
    } catch (...) {
        return {};
    }
}

void WriteRememberedSettingsFile(const std::string& FileName)
{
    QSettings store = Store();
    // decodeName converts the bytes with the encoding Qt uses for file names.
    store.setValue(SettingsFileValue, QFile::decodeName(FileName.c_str()));
    SyncOrRaise(store);
}

std::vector<std::string> ReadRecentList(const char* Name)
{
    std::vector<std::string> list;
    try {
        QSettings store = Store();
        if (store.status() != QSettings::NoError || !store.contains(QLatin1String(Name)))
            return {};
        const QVariant v = store.value(QLatin1String(Name));
        // One entry comes back as a plain string.
        if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QString)
            return {};
        // A single string arrives here as a one-element list. Empty entries are skipped and do not
        // count toward the limit of RecentCount.
        for (const QString& e : v.toStringList())
            if (!e.isEmpty() && list.size() < RecentCount)
                list.push_back(FromQString(e));
    } catch (...) {
        return {};
    }
    return list;
}

void WriteRecentList(const char* Name, const std::vector<std::string>& Entries)
{
    QStringList list;
    for (const std::string& e : Entries)
        list << ToQString(e);
    QSettings store = Store();
    store.setValue(QLatin1String(Name), list);
    SyncOrRaise(store);
}

// Example: {a,b,c} with b gives {b,a,c}. With eight entries, a new one pushes the last entry out.
std::vector<std::string> WithRecent(std::vector<std::string> List, const std::string& Entry)
{
    if (Entry.empty())
        return List;
    List.erase(std::remove(List.begin(), List.end(), Entry), List.end());
    List.insert(List.begin(), Entry);
    if (List.size() > RecentCount)
        List.resize(RecentCount);
    return List;
}
