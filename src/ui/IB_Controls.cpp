/*
 * Routes a control's error to the show-exception hook of the dataset's session, or of the default
 * session. Any exception raised by that hook is swallowed, so both overloads keep noexcept.
 */
#include "ui/IB_Controls.h"

#include "dataset/IB_DataSource.h"
#include "dataset/IB_Dataset.h"
#include "db/IB_Session.h"

namespace varnel::ui {

void ReportError(const varnel::db::TIB_Dataset* Dataset, const std::exception& E) noexcept
{
    try {
        if (Dataset)
            Dataset->Session().ShowException(E);
        else
            varnel::db::TIB_Session::Default()->ShowException(E);
    } catch (...) {
        // The error display itself failed: nothing left to tell.
    }
}

void ReportError(const varnel::db::TIB_DataLink& Link, const std::exception& E) noexcept
{
    ReportError(Link.Dataset(), E);
}

} // namespace varnel::ui
