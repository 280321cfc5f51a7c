#include "ui/IB_Controls.h"

#include "dataset/IB_DataSource.h"
#include "dataset/IB_Dataset.h"
#include "db/IB_Session.h"

namespace varnel::ui {

void ReportError(const varnel::db::TIB_Dataset* dataset, const std::exception& e) noexcept
{
    try {
        if (dataset)
            dataset->Session().ShowException(e);
        else
            varnel::db::TIB_Session::Default()->ShowException(e);
    } catch (...) {
        // The error display itself failed: nothing left to tell.
    }
}

void ReportError(const varnel::db::TIB_DataLink& link, const std::exception& e) noexcept
{
    ReportError(link.Dataset(), e);
}

} // namespace varnel::ui
