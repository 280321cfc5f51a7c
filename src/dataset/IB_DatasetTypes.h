#pragma once
// The value types of the dataset layer's TIB_Dataset: its states and the
// options and answers of its calls, and the signatures of its events.
#include "db/IB_Session.h"

#include <exception>
#include <functional>
#include <initializer_list>

namespace varnel::db {

class TIB_Column;
class TIB_Row;
class TIB_Statement;

enum class TIB_DatasetState { dssInactive, dssPrepared, dssSearch, dssBrowse, dssEdit, dssInsert, dssDelete };
enum class TIB_RefreshAction { raOpen, raKeepRowNum, raKeepDataPos };
// What a dataset does when its transaction ends with a hard commit.
enum class TIB_CommitAction { caClose, caFetchAll, caRefresh };
// The answer of an OnPostError handler.
enum class TIB_DataAction { dacFail, dacAbort, dacRetry };

enum class TIB_LocateOption : unsigned { lopCaseInsensitive = 1, lopPartialKey = 2, lopFindNearest = 4 };
class TIB_LocateOptions {
public:
    TIB_LocateOptions() = default;
    TIB_LocateOptions(std::initializer_list<TIB_LocateOption> Options)
    {
        for (auto o : Options)
            FBits |= static_cast<unsigned>(o);
    }
    bool Has(TIB_LocateOption O) const { return (FBits & static_cast<unsigned>(O)) != 0; }

private:
    unsigned FBits = 0;
};

class TIB_Dataset;
using TIB_DatasetEvent = std::function<void(TIB_Dataset&)>;
// OnCalculateField: the row to compute and the column (null when
// CalculateAllFields is on). The handler writes through ARow.
using TIB_RowFieldEvent = std::function<void(TIB_Statement& Sender, TIB_Row& ARow, TIB_Column* AField)>;
// OnCallback: replaces the session's fetch-progress hook for this dataset.
using TIB_CallbackEvent = std::function<void(TIB_Dataset& Sender, TIB_CallbackStatus Status, long Rows, bool& Abort)>;
using TIB_PostErrorEvent = std::function<void(TIB_Dataset& Sender, const std::exception& Error, TIB_DataAction& Action)>;

} // namespace varnel::db
