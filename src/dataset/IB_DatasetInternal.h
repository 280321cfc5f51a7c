#pragma once
// Small helpers shared by the IB_Dataset*.cpp files (not part of the
// dataset's interface).
#include "db/IB_Column.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace varnel::db::detail {

// Sets a flag for the lifetime of the scope, then restores its value.
struct FlagScope {
    bool& flag;
    bool saved;
    explicit FlagScope(bool& f) : flag(f), saved(f) { flag = true; }
    ~FlagScope() { flag = saved; }
};

// Counts a nesting level up for the lifetime of the scope.
struct CountScope {
    int& n;
    explicit CountScope(int& v) : n(v) { ++n; }
    ~CountScope() { --n; }
};

// The bytes of a value, for key data and change detection: a null mark,
// then the data (a VARCHAR only up to its length).
inline void AppendValue(std::string& out, const TIB_Column& c)
{
    if (c.IsNull()) {
        out += '\0';
        return;
    }
    out += '\1';
    const char* d = reinterpret_cast<const char*>(c.Data());
    if (c.DataType() == SQLTYPE_VARYING) {
        std::uint16_t len;
        std::memcpy(&len, d, 2);
        len = std::min<std::uint16_t>(len, static_cast<std::uint16_t>(c.SQLLen()));
        out.append(d, 2);
        out.append(d + 2, len);
    } else {
        out.append(d, static_cast<size_t>(std::max(c.DataSize(), 0)));
    }
}

} // namespace varnel::db::detail
