#pragma once
// The session every data-access component belongs to: the API status
// vector and error codes, the error report, and the hooks through which
// the core reaches the user interface. One default session per thread,
// created on first use and freed when its last holder lets it go; a
// program that installs hooks keeps a reference to it (Default()) for as
// long as the hooks are to stay.
#include "db/IB_Error.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::db {

class TIB_Component;
class TIB_Connection;
class TIB_Statement;

enum class TIB_CallbackStatus { csInit, csRefresh, csFinal };

// An XSQLDA owned by the session or a row: grows (freed and allocated
// anew, larger), never shrinks. The bytes are laid out by ibase.h inside
// src/db; other folders only pass the area on.
class TIB_DescriptorArea {
public:
    explicit TIB_DescriptorArea(int Capacity = 0);
    // Makes room for n variables (keeping nothing) and returns the area.
    void* Ensure(int N);
    void* Data() const { return FData.get(); }
    int Capacity() const { return FCapacity; }

private:
    std::unique_ptr<unsigned char[]> FData;
    int FCapacity = 0;
};

class TIB_Session {
public:
    // The calling thread's default session, named "DefaultSession".
    static std::shared_ptr<TIB_Session> Default();

    TIB_Session();
    ~TIB_Session();
    TIB_Session(const TIB_Session&) = delete;
    TIB_Session& operator=(const TIB_Session&) = delete;

    const std::string& Name() const { return FName; }

    // --- status of the last API call -----------------------------------
    static constexpr int kStatusLength = 20;
    // Passed as the first argument of every API call.
    std::intptr_t* StatusVector() { return FStatus; }
    const std::intptr_t* StatusVector() const { return FStatus; }
    // Result of the last failed call (0 = success; -1 = no client library).
    long ERRCODE() const { return FErrcode; }
    void SetERRCODE(long Code) { FErrcode = Code; }
    // Computed from the status vector when an error is reported.
    long SQLCODE() const { return FSqlcode; }

    // Turns the status vector and ERRCODE into an exception: EIB_Error
    // "InterBase Client GDS32.DLL is not installed" without a client
    // library, else EIB_ISCError after the error events of the sender and
    // the session (any of which may cancel it). Returns only when
    // cancelled, or for a warning (ERRCODE 0).
    void HandleException(TIB_Component* Sender);
    TIB_ErrorEvent OnError;

    // --- hooks the programs install ---------------------------------------
    // The application's error display. EIB_Abort is never passed to it.
    std::function<void(const std::exception&)> OnShowException;
    // The login prompt; returns true for OK, false for Cancel. Without it
    // a connection attaches once without prompting.
    std::function<bool(TIB_Connection&)> OnLoginPrompt;
    // Lets the user interface process pending messages.
    std::function<void()> OnProcessMessages;
    // Fetch progress of a dataset's multi-row fetch (sender, status, rows
    // fetched so far); setting abort stops the fetch loop.
    std::function<void(TIB_Statement& Sender, TIB_CallbackStatus Status, long Rows, bool& Abort)> OnFetchProgress;
    // Millisecond clock (steady); tests inject their own.
    std::function<std::int64_t()> Clock;

    std::int64_t TickCount() const;
    void ShowException(const std::exception& E) const;
    void ProcessMessages() const;

    // --- busy operations ---------------------------------------------------
    void BeginBusy() { ++FBusy; }
    void EndBusy() { if (FBusy > 0) --FBusy; }
    int BusyLevel() const { return FBusy; }

    // --- members -----------------------------------------------------------
    const std::vector<TIB_Connection*>& Connections() const { return FConnections; }
    // The connection whose DatabaseName equals `name` ignoring case.
    TIB_Connection* FindConnection(std::string_view Name) const;
    // Grows with every cursor name built.
    long NextCursorNumber() { return ++FCursorCounter; }

    // The descriptor areas all statements of the session prepare with:
    // 5 input and 30 output variables at first.
    TIB_DescriptorArea& InputArea() { return FInputArea; }
    TIB_DescriptorArea& OutputArea() { return FOutputArea; }

private:
    friend class TIB_Connection;
    void AddConnection(TIB_Connection* C);
    void RemoveConnection(TIB_Connection* C);

    std::string FName = "DefaultSession";
    std::intptr_t FStatus[kStatusLength] = {};
    long FErrcode = 0;
    long FSqlcode = 0;
    int FBusy = 0;
    long FCursorCounter = 0;
    std::vector<TIB_Connection*> FConnections;
    TIB_DescriptorArea FInputArea;
    TIB_DescriptorArea FOutputArea;
};

// Scoped busy operation of a session.
class TIB_BusyScope {
public:
    explicit TIB_BusyScope(TIB_Session& S) : FS(S) { FS.BeginBusy(); }
    ~TIB_BusyScope() { FS.EndBusy(); }
    TIB_BusyScope(const TIB_BusyScope&) = delete;
    TIB_BusyScope& operator=(const TIB_BusyScope&) = delete;

private:
    TIB_Session& FS;
};

} // namespace varnel::db
