#pragma once
// Shared helpers of the data-aware controls (TIB_Grid, TIB_Memo): the text
// boundary (kit/QtText.h) and the error report of a control. Qt event
// handlers cannot let an exception through, so a control catches what the dataset layer raises inside a user action
// and hands it to the session's show-exception hook, which is the
// application's top-level error display.
#include "kit/QtText.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace varnel::db {
class TIB_DataLink;
class TIB_Dataset;
} // namespace varnel::db

namespace varnel::ui {

// Reports an error of a control through the session of the dataset (or the
// thread's default session when the control has none). Never throws.
void ReportError(const varnel::db::TIB_Dataset* Dataset, const std::exception& E) noexcept;
void ReportError(const varnel::db::TIB_DataLink& Link, const std::exception& E) noexcept;
// Runs f and reports whatever it raises; true when it ran through.
template <class TFn> bool Guarded(const varnel::db::TIB_DataLink& Link, TFn&& F) noexcept
{
    try {
        F();
        return true;
    } catch (const std::exception& e) {
        ReportError(Link, e);
    } catch (...) {
        ReportError(Link, std::runtime_error("Unknown error"));
    }
    return false;
}

} // namespace varnel::ui
