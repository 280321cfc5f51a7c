#pragma once
// The one text boundary between the core and Qt. Core text is UTF-8 in a
// std::string (names, descriptions, sources, file names, messages); every
// control, caption, dialog and file name crosses through these two.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

inline QString ToQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string FromQString(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
