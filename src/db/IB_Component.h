#pragma once
// Base of every data-access component: a reference on the client library
// for its lifetime, the session it belongs to, its name and owner chain
// (for error reports), its error event, and the reporting of failed API
// calls. Components are not copyable; the window (or test) that creates
// one owns it.
#include "db/IB_Client.h"
#include "db/IB_Error.h"
#include "db/IB_Session.h"

#include <memory>
#include <string>

namespace varnel::db {

// A named owner outside the layer (the main window, the application). A
// component without a name appears as "<" + class name + ">" in paths.
struct TIB_Owner {
    std::string Name;
    std::string ClassName;
    const TIB_Owner* Owner = nullptr;
};

class TIB_Component {
public:
    // Without a session the component joins the thread's default session.
    explicit TIB_Component(std::shared_ptr<TIB_Session> ASession = nullptr);
    virtual ~TIB_Component();
    TIB_Component(const TIB_Component&) = delete;
    TIB_Component& operator=(const TIB_Component&) = delete;

    TIB_Session& Session() const { return *FSession; }
    const std::shared_ptr<TIB_Session>& SessionPtr() const { return FSession; }

    const std::string& Name() const { return FName; }
    void SetName(std::string Name) { FName = std::move(Name); }
    const TIB_Owner* Owner() const { return FOwner; }
    void SetOwner(const TIB_Owner* Owner) { FOwner = Owner; }
    virtual std::string ClassName() const { return "TIB_Component"; }
    // From the outermost owner inwards, each name followed by "."; a
    // nameless one as "<" + class + ">.". Ends with this component.
    std::string ComponentPath() const;

    // Error event of this component (see TIB_ErrorEvent).
    TIB_ErrorEvent OnError;

    // True once the destructor of the most derived class has begun.
    bool Destroying() const { return FDestroying; }

protected:
    void SetDestroying() { FDestroying = true; }
    // Reports a failed API call whose result is rc and whose status is in
    // the session's vector: marks lost connections, then raises through
    // the session unless an error event cancels it.
    void ReportAPIError(long Rc);
    // True when the session's status vector holds one of the lost codes.
    bool StatusShowsLostConnection() const;
    bool StatusShowsLostTransaction() const;
    // Called by ReportAPIError when the status shows a lost connection.
    virtual void SysConnectionLost() {}

    // The error events for a report about this component; the default
    // runs OnError. A statement adds its SQL and STATEMENT block and runs
    // its transaction's and connection's events too.
    virtual void SysErrorEvents(TIB_ErrorInfo& Info, bool& Raise);
    friend class TIB_Session;

    // Runs this component's OnError on the report.
    void RunOnError(TIB_ErrorInfo& Info, bool& Raise);

private:
    TIB_ClientRef FClientRef;
    std::shared_ptr<TIB_Session> FSession;
    std::string FName;
    const TIB_Owner* FOwner = nullptr;
    bool FDestroying = false;
};

} // namespace varnel::db
