/*
 * Moves a window's placement between its owner widget and a per-user QSettings store located from
 * a registry-style key. LocationOf turns the key into organisation, application and group. Loaded
 * and Store each open the store, enter the group, and read or write the values that the option set
 * selects. ReadInt filters what Loaded reads down to 32-bit integers. FStored links Store to the
 * destructor, so an explicit Store, whether it succeeds or fails, is never repeated.
 */
#include "kit/KWFormStorage.h"

#include "kit/QtText.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// A stored 32-bit integer; nullopt when the value is missing or of
// another kind (a list, a text that is no number, a number out of range).
std::optional<int> ReadInt(const QSettings& Store, const char* Name)
{
    // Checking presence first keeps a missing key apart from a stored value that converts to 0.
    if (!Store.contains(QLatin1String(Name)))
        return std::nullopt;
    QVariant v = Store.value(QLatin1String(Name));
    // Text kinds are accepted alongside the integer kinds, so a number the native format gives
    // back as text still parses; any other kind, such as a list, is rejected.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray: break;
    default: return std::nullopt;
    }
    bool ok = false;
    qlonglong n = v.toString().trimmed().toLongLong(&ok);
    // " 42 " gives 42 after trimming, while "3000000000" parses as a long long but lies above the
    // 32-bit maximum and gives nullopt.
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

TKWFormStorage::TKWFormStorage(QWidget* Owner) : FOwner(Owner) {}

TKWFormStorage::~TKWFormStorage()
{
    if (FStored)
        return;
    // An exception leaving a destructor would end the program, so a std::exception from Store is
    // caught here.
    try {
        Store();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
}

TKWFormStorage::TStoreLocation TKWFormStorage::LocationOf(const std::string& RegistryKey)
{
    // Empty parts are dropped, so a leading or doubled backslash adds no level:
    // "\Software\A\B\C\D" gives organisation A, application B and group C/D.
    QStringList parts = ToQString(RegistryKey).split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    TStoreLocation l;
    if (!parts.isEmpty())
        l.Organisation = parts.takeFirst();
    if (!parts.isEmpty())
        l.Application = parts.takeFirst();
    l.Group = parts.join(u'/');
    return l;
}

TStorageOptions TKWFormStorage::PlaceableOptions(TStorageOptions Options, const QString& PlatformName)
{
    // The check is a case-insensitive prefix, so "wayland-egl" drops fsPosition while "xcb" keeps
    // it.
    if (PlatformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        Options.Exclude(TStorageOption::fsPosition);
    return Options;
}

void TKWFormStorage::Loaded()
{
    if (FRegistryKey.empty() || !FOwner)
        return;
    TStoreLocation where = LocationOf(FRegistryKey);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, where.Organisation, where.Application);
    // Opening without creating: a store that does not exist (or cannot be
    // read) ends the restore.
    if (store.status() != QSettings::NoError || !QFileInfo::exists(store.fileName()))
        return;
    if (!where.Group.isEmpty())
        store.beginGroup(where.Group);
    if (FOptions.Has(TStorageOption::fsPosition)) {
        if (std::optional<int> left = ReadInt(store, "Left")) {
            // Left is applied on its own with the current y, so a missing Top leaves the vertical
            // position untouched.
            FOwner->move(*left, FOwner->y());
            if (std::optional<int> top = ReadInt(store, "Top"))
                FOwner->move(FOwner->x(), *top);
        }
    }
    if (FOptions.Has(TStorageOption::fsSize)) {
        if (std::optional<int> width = ReadInt(store, "Width")) {
            FOwner->resize(*width, FOwner->height());
            if (std::optional<int> height = ReadInt(store, "Height"))
                FOwner->resize(FOwner->width(), *height);
        }
    }
    if (FOptions.Has(TStorageOption::fsState)) {
        // Any non-zero value adds the maximised flag to the existing state; a stored 0 leaves the
        // state as it is rather than clearing maximisation.
        if (std::optional<int> state = ReadInt(store, FStateValue.c_str()); state && *state != 0)
            FOwner->setWindowState(FOwner->windowState() | Qt::WindowMaximized);
    }
}

void TKWFormStorage::Store()
{
    if (FRegistryKey.empty() || !FOwner)
        return;
    // This is set before writing, so the destructor does not retry after a Store that threw.
    FStored = true;
    TStoreLocation where = LocationOf(FRegistryKey);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, where.Organisation, where.Application);
    if (!where.Group.isEmpty())
        store.beginGroup(where.Group);
    bool maximised = FOwner->isMaximized();
    if (FOptions.Has(TStorageOption::fsState))
        store.setValue(ToQString(FStateValue), maximised ? 1 : 0);
    if (!maximised) {
        if (FOptions.Has(TStorageOption::fsPosition)) {
            store.setValue(QStringLiteral("Left"), FOwner->x());
            store.setValue(QStringLiteral("Top"), FOwner->y());
        }
        if (FOptions.Has(TStorageOption::fsSize)) {
            store.setValue(QStringLiteral("Width"), FOwner->width());
            store.setValue(QStringLiteral("Height"), FOwner->height());
        }
    }
    store.sync();
    if (store.status() != QSettings::NoError)
        throw std::runtime_error("Cannot write the window placement to " + FromQString(store.fileName()));
}
