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
    explicit FlagScope(bool& F) : flag(F), saved(F) { flag = true; }
    ~FlagScope() { flag = saved; }
};

// Counts a nesting level up for the lifetime of the scope.
struct CountScope {
    int& n;
    explicit CountScope(int& V) : n(V) { ++n; }
    ~CountScope() { --n; }
};

// The bytes of a value, for key data and change detection: a null mark,
// then the data (a VARCHAR only up to its length).
inline void AppendValue(std::string& Out, const TIB_Column& C)
{
    if (C.IsNull()) {
        Out += '\0';
        return;
    }
    Out += '\1';
    const char* d = reinterpret_cast<const char*>(C.Data());
    if (C.DataType() == SQLTYPE_VARYING) {
        std::uint16_t len;
        std::memcpy(&len, d, 2);
        len = std::min<std::uint16_t>(len, static_cast<std::uint16_t>(C.SQLLen()));
        Out.append(d, 2);
        Out.append(d + 2, len);
    } else {
        Out.append(d, static_cast<size_t>(std::max(C.DataSize(), 0)));
    }
}

} // namespace varnel::db::detail
