/*
 * Implements the component base: each component joins a session (the default one when none is
 * given), builds a dotted owner path for error reports, and turns a failed API result into a
 * session error report. Before that report it scans the session's status vector for
 * lost-connection or lost-transaction codes.
 */
#include "db/IB_Component.h"

#include "db/IB_Api.h"

namespace varnel::db {

TIB_Component::TIB_Component(std::shared_ptr<TIB_Session> ASession)
    : FClientRef(false), FSession(ASession ? std::move(ASession) : TIB_Session::Default())
{
}

TIB_Component::~TIB_Component() = default;

std::string TIB_Component::ComponentPath() const
{
    std::vector<std::string> parts;
    // The component's own name is collected first and the outermost owner last, so the reversed
    // walk below prints outermost first: owner "MainForm" and a nameless connection give
    // "MainForm.<TIB_Connection>.".
    parts.push_back(FName.empty() ? "<" + ClassName() + ">" : FName);
    for (const TIB_Owner* o = FOwner; o; o = o->Owner)
        parts.push_back(o->Name.empty() ? "<" + o->ClassName + ">" : o->Name);
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        path += *it + ".";
    return path;
}

namespace {

// Calls f(code) for every error code in the status vector.
template <typename F>
bool AnyCode(const std::intptr_t* St, F Fn)
{
    int i = 0;
    // Walks the status vector cluster by cluster, stopping at isc_arg_end or at kStatusLength
    // slots. Only gds and warning clusters carry an error code in their second slot. A cstring
    // cluster spans three slots (tag, length, pointer), and every other cluster spans two.
    while (i < TIB_Session::kStatusLength && St[i] != isc_arg_end) {
        std::intptr_t t = St[i];
        if ((t == isc_arg_gds || t == isc_arg_warning) && i + 1 < TIB_Session::kStatusLength) {
            if (Fn(static_cast<long>(St[i + 1])))
                return true;
            i += 2;
        } else if (t == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return false;
}

} // namespace

bool TIB_Component::StatusShowsLostConnection() const
{
    return AnyCode(FSession->StatusVector(), [](long C) { return IsConnectionLostCode(C); });
}

bool TIB_Component::StatusShowsLostTransaction() const
{
    return AnyCode(FSession->StatusVector(), [](long C) { return IsTransactionLostCode(C); });
}

void TIB_Component::ReportAPIError(long Rc)
{
    FSession->SetERRCODE(Rc);
    // A zero result skips the lost-code scan. The error itself is still handed to the session,
    // which may raise or let an error event cancel it.
    if (Rc != 0 && (StatusShowsLostConnection() || StatusShowsLostTransaction()))
        SysConnectionLost();
    FSession->HandleException(this);
}

void TIB_Component::RunOnError(TIB_ErrorInfo& Info, bool& Raise)
{
    if (OnError)
        OnError(this, Info.ERRCODE, Info.ErrorMessage, Info.ErrorCodes, Info.SQLCODE, Info.SQLMessage, Info.SQL,
                Raise);
}

void TIB_Component::SysErrorEvents(TIB_ErrorInfo& Info, bool& Raise) { RunOnError(Info, Raise); }

} // namespace varnel::db
