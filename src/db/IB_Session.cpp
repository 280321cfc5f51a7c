/*
 * Implements the per-thread session and its descriptor areas. API calls write the session's status
 * vector. HandleException reads that vector and turns it into interpreted messages, an SQLCODE and
 * its text. It passes them through the sender's error events and then the session's, and throws
 * EIB_ISCError unless a handler clears the raise flag or ERRCODE is 0.
 */
#include "db/IB_Session.h"

#include "db/IB_Api.h"
#include "db/IB_Client.h"
#include "db/IB_Component.h"
#include "db/IB_Connection.h"

#include <chrono>
#include <cstring>

namespace varnel::db {

// The status vector is stored as intptr_t and reinterpret_cast to ISC_STATUS*, so the two sizes
// must match.
static_assert(sizeof(ISC_STATUS) == sizeof(std::intptr_t), "status cells are intptr_t");

TIB_DescriptorArea::TIB_DescriptorArea(int Capacity)
{
    if (Capacity > 0)
        Ensure(Capacity);
}

void* TIB_DescriptorArea::Ensure(int N)
{
    if (N < 1)
        N = 1;
    // Reallocates only when growing. Ensure(5) on an area of 30 keeps the old block and its
    // contents, and sqln stays 30. A new block is zeroed, and whatever the old one held is lost.
    if (!FData || N > FCapacity) {
        size_t bytes = XSQLDA_LENGTH(N);
        FData = std::make_unique<unsigned char[]>(bytes);
        std::memset(FData.get(), 0, bytes);
        FCapacity = N;
    }
    auto* da = reinterpret_cast<XSQLDA*>(FData.get());
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(FCapacity);
    return FData.get();
}

std::shared_ptr<TIB_Session> TIB_Session::Default()
{
    // A weak reference: the session is freed once every shared_ptr holder releases it, and the
    // next call creates a fresh session without the old hooks.
    thread_local std::weak_ptr<TIB_Session> slot;
    std::shared_ptr<TIB_Session> s = slot.lock();
    if (!s) {
        s = std::make_shared<TIB_Session>();
        slot = s;
    }
    return s;
}

TIB_Session::TIB_Session() : FInputArea(5), FOutputArea(30)
{
    Clock = [] {
        using namespace std::chrono;
        return static_cast<std::int64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

TIB_Session::~TIB_Session() = default;

std::int64_t TIB_Session::TickCount() const { return Clock ? Clock() : 0; }

void TIB_Session::ShowException(const std::exception& E) const
{
    // dynamic_cast also filters exceptions of types derived from EIB_Abort.
    if (dynamic_cast<const EIB_Abort*>(&E))
        return;
    if (OnShowException)
        OnShowException(E);
}

void TIB_Session::ProcessMessages() const
{
    if (OnProcessMessages)
        OnProcessMessages();
}

TIB_Connection* TIB_Session::FindConnection(std::string_view Name) const
{
    for (TIB_Connection* c : FConnections)
        if (SameText(c->DatabaseName(), Name))
            return c;
    return nullptr;
}

void TIB_Session::AddConnection(TIB_Connection* C) { FConnections.push_back(C); }

void TIB_Session::RemoveConnection(TIB_Connection* C) { std::erase(FConnections, C); }

void TIB_Session::HandleException(TIB_Component* Sender)
{
    const detail::TIB_EntryPoints& api = detail::Api();
    if (!api.dll_interprete)
        throw EIB_Error("InterBase Client GDS32.DLL is not installed");
    // The sender's events take raise by reference and may clear it; with ERRCODE 0 nothing is
    // thrown.
    bool raise = FErrcode != 0;
    const bool warning = FErrcode == 0;

    std::vector<TIB_InterpretedMessage> messages;
    ISC_STATUS* p = reinterpret_cast<ISC_STATUS*>(FStatus);
    ISC_STATUS* const end = p + kStatusLength;
    char buffer[4096];
    // Each interprete call consumes one cluster and advances p, so the GDS or warning code is read
    // from p[1] before that advance.
    while (p < end && *p != isc_arg_end) {
        long code = (p[0] == isc_arg_gds || p[0] == isc_arg_warning) ? static_cast<long>(p[1]) : 0;
        buffer[0] = 0;
        if (!api.dll_interprete(buffer, &p))
            break;
        buffer[sizeof buffer - 1] = 0;
        messages.push_back({buffer, code});
    }
    FSqlcode = api.dll_sqlcode ? api.dll_sqlcode(reinterpret_cast<ISC_STATUS*>(FStatus)) : 0;
    std::string sqlText;
    // An SQLCODE of -999 gets no SQL message text.
    if (FSqlcode != 0 && FSqlcode != -999 && api.dll_sql_interprete) {
        char sqlBuffer[4096] = {};
        api.dll_sql_interprete(static_cast<short>(FSqlcode), sqlBuffer, sizeof sqlBuffer);
        sqlBuffer[sizeof sqlBuffer - 1] = 0;
        sqlText = sqlBuffer;
    }
    TIB_ErrorInfo info = ComposeErrorInfo(FErrcode, messages, FSqlcode, sqlText);

    if (Sender && (raise || warning))
        Sender->SysErrorEvents(info, raise);
    if ((raise || warning) && OnError)
        OnError(Sender, info.ERRCODE, info.ErrorMessage, info.ErrorCodes, info.SQLCODE, info.SQLMessage,
                info.SQL, raise);
    if (raise && !warning)
        throw EIB_ISCError(std::move(info), Sender);
}

} // namespace varnel::db
