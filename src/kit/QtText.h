#pragma once
// The one text boundary between the core and Qt. Core text is UTF-8 in a
// std::string (names, descriptions, sources, file names, messages); every
// control, caption, dialog and file name crosses through these two.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

inline QString ToQString(std::string_view S)
{
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

inline std::string FromQString(const QString& S)
{
    const QByteArray b = S.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
