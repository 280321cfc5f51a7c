#pragma once
// TIB_Connection: the attachment to one database. It holds the attachment
// settings as NAME=VALUE Params, composes the database string, runs the
// login loop through the session's login prompt, builds the database
// parameter buffer, attaches and detaches, reads the database's
// characteristics, and keeps a cache of free statement handles. The
// transactions and statements that use it register themselves; its
// destructor closes the transactions and detaches (never throwing).
#include "db/IB_Component.h"
#include "db/IB_Text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::db {

class TIB_Transaction;
class TIB_Statement;

enum class TIB_Protocol { cpLocal, cpNetBEUI, cpTCP_IP, cpNovell };
enum class TIB_ConnectionStatus {
    csDisconnected,
    csConnected,
    csDisconnectPending,
    csConnectPending,
    csDropPending,
    csCreatePending,
    csForcedConnectPending
};
enum class TIB_ParameterOrder { poAuto, poOld, poNew };

// The values that go into a database parameter buffer.
struct TIB_DPBValues {
    std::string UserName;
    std::string Password;
    std::string SQLRole;
    std::string DBKeyScope;       // "CONNECTION" / "TRANSACTION" / empty
    std::string ForcedWrites;     // "TRUE" / "FALSE" / empty
    std::string ReservePageSpace; // "TRUE" / "FALSE" / empty
    std::string CharSet;
    std::string SysDBA;
    std::string MessageFile;
};

constexpr size_t kDPBSize = 1024;

// Builds the DPB: the version byte 1, then (item, length, value) for each
// non-empty value in the order user name (28), password (29), role (60),
// DB_KEY scope (13), forced writes (24), no reserve (27, inverted),
// character set (48), SYSDBA (19), message file (47). Raises
// EIB_ConnectionError "Invalid DPB: Contents over 255 characters" for a
// value of 256 characters or more, and "Invalid DPB: Contents over 1024
// bytes" when the buffer would not fit.
std::vector<std::uint8_t> BuildDPB(const TIB_DPBValues& Values);

// Server facts read once per connection with isc_database_info.
struct TIB_Characteristics {
    long Allocation = 0;
    long BaseLevel = 0;
    long Implementation = 0;
    bool NoReserve = false;
    bool ForcedWrites = false;
    long ODSMinorVersion = 0;
    long ODSMajorVersion = 0;
    long PageSize = 0;
    std::string DatabaseFile; // from the database id item
    std::string SiteName;
    std::string ServerVersion;
    std::string ServerProductVersion;
    long SweepInterval = 0;
    long PageBuffers = 0;
    long SQLDialect = 0;
    bool ReadOnly = false;
    long SizeInPages = 0;
};

class TIB_Connection : public TIB_Component {
public:
    explicit TIB_Connection(std::shared_ptr<TIB_Session> ASession = nullptr);
    ~TIB_Connection() override;
    std::string ClassName() const override { return "TIB_Connection"; }

    // --- attachment settings ------------------------------------------------
    // NAME=VALUE lines; lookups ignore case; an empty value removes a line.
    const TIB_StringList& Params() const { return FParams; }
    void SetParams(const TIB_StringList& Params);
    std::string Param(std::string_view Name) const { return ValueOf(FParams, Name); }
    void SetParam(std::string_view Name, std::string_view Value);

    // The named parameters. Every setter raises EIB_ConnectionError
    // "Cannot change while connected" while attached.
    std::string Username() const { return Param("USER NAME"); }
    void SetUsername(const std::string& V) { SetParam("USER NAME", V); }
    // The private password when set, else the PASSWORD parameter (with the
    // local protocol a LOCAL PASSWORD line wins).
    std::string Password() const;
    // Keeps the password privately and removes any PASSWORD line.
    void SetPassword(const std::string& V);
    std::string Server() const { return Param("SERVER"); }
    void SetServer(const std::string& V) { SetParam("SERVER", V); }
    // Reading moves an old "ROLE" or "SQL ROLE NAME" line to "ROLE NAME".
    std::string SQLRole();
    void SetSQLRole(const std::string& V);
    std::string Path() const { return Param("PATH"); }
    void SetPath(const std::string& V) { SetParam("PATH", V); }
    std::string SysDBA() const { return Param("SYSDBA"); }
    void SetSysDBA(const std::string& V) { SetParam("SYSDBA", V); }
    std::string CharSet() const { return Param("CHARACTER SET"); }
    void SetCharSet(const std::string& V) { SetParam("CHARACTER SET", V); }
    std::string MessageFile() const { return Param("MESSAGE FILE"); }
    void SetMessageFile(const std::string& V) { SetParam("MESSAGE FILE", V); }
    TIB_Protocol Protocol() const;
    void SetProtocol(TIB_Protocol P);
    std::string ForcedWrites() const { return Param("FORCED WRITES"); }
    void SetForcedWrites(const std::string& V) { SetParam("FORCED WRITES", V); }
    std::string ReservePageSpace() const { return Param("RESERVE PAGE SPACE"); }
    void SetReservePageSpace(const std::string& V) { SetParam("RESERVE PAGE SPACE", V); }
    std::string DBKeyScope() const { return Param("DB_KEY SCOPE"); }
    void SetDBKeyScope(const std::string& V) { SetParam("DB_KEY SCOPE", V); }
    // While connected the database's dialect, else the SQL DIALECT
    // parameter; 0 or less reads as 1.
    int SQLDialect();
    // Values of 1 or less are stored as an absent line.
    void SetSQLDialect(int Dialect);

    // The composed database string (from Protocol, Server and Path), and
    // its split: see the rules in the implementation.
    std::string Database() const;
    void SetDatabase(const std::string& Text);
    // The alias when one is set, else the composed database string. Set:
    // a text with ".", "\", ":" or "@" is a database string (split, alias
    // cleared); anything else is an alias (a valid identifier, made unique
    // in the session with "_1", "_2", ...).
    std::string DatabaseName() const;
    void SetDatabaseName(const std::string& Name);

    // --- login ----------------------------------------------------------------
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool V) { FLoginPrompt = V; }
    const std::string& LoginCaption() const { return FLoginCaption; }
    void SetLoginCaption(std::string V) { FLoginCaption = std::move(V); }
    std::uint16_t LoginAttempts() const { return FLoginAttempts; }
    void SetLoginAttempts(std::uint16_t V) { FLoginAttempts = V; }
    bool LoginAborted() const { return FLoginAborted; }
    const std::string& LoginUsernamePrefix() const { return FLoginUsernamePrefix; }
    void SetLoginUsernamePrefix(std::string V) { FLoginUsernamePrefix = std::move(V); }
    const std::string& LoginSQLRolePrefix() const { return FLoginSqlRolePrefix; }
    void SetLoginSQLRolePrefix(std::string V) { FLoginSqlRolePrefix = std::move(V); }
    const std::string& LoginSQLRoleList() const { return FLoginSqlRoleList; }
    void SetLoginSQLRoleList(std::string V) { FLoginSqlRoleList = std::move(V); }
    bool LoginDBReadOnly() const { return FLoginDbReadOnly; }
    void SetLoginDBReadOnly(bool V) { FLoginDbReadOnly = V; }
    int LoginHelpContext() const { return FLoginHelpContext; }
    void SetLoginHelpContext(int V) { FLoginHelpContext = V; }
    const std::string& LoginRegKey() const { return FLoginRegKey; }
    void SetLoginRegKey(std::string V) { FLoginRegKey = std::move(V); }

    // --- state ------------------------------------------------------------------
    bool Connected() const { return FDbHandle != 0; }
    // True runs the connect sequence (the login loop with LoginPrompt; a
    // Cancel raises the silent EIB_Abort), false the disconnect sequence.
    void SetConnected(bool Value);
    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    TIB_ConnectionStatus ConnectionStatus() const { return FStatus; }
    // Set after a lost-connection error; cleared at the next attach.
    bool ConnectionWasLost() const { return FLost; }
    std::chrono::system_clock::time_point ConnectTime() const { return FConnectTime; }
    std::chrono::system_clock::time_point DisconnectTime() const { return FDisconnectTime; }

    // Read on first demand after connect; EIB_ConnectionError "Cannot get
    // connection characteristics" while detached.
    const TIB_Characteristics& Characteristics();

    TIB_ParameterOrder ParameterOrder() const { return FParameterOrder; }
    void SetParameterOrder(TIB_ParameterOrder V) { FParameterOrder = V; }
    // The order in effect for this connection (determined at connect).
    bool OldParameterOrder() const { return FOldParameterOrder; }

    bool CacheStatementHandles() const { return FCacheStatementHandles; }
    void SetCacheStatementHandles(bool V) { FCacheStatementHandles = V; }
    // Output text columns are not right-trimmed when set.
    bool DefaultNoTrimming() const { return FDefaultNoTrimming; }
    void SetDefaultNoTrimming(bool V) { FDefaultNoTrimming = V; }

    // The transaction statements use when they have none assigned.
    TIB_Transaction* DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TIB_Transaction* T) { FDefaultTransaction = T; }

    const std::vector<TIB_Transaction*>& Transactions() const { return FTransactions; }
    const std::vector<TIB_Statement*>& Statements() const { return FStatements; }

    // Catalogue cache: "FIELD,RELATION" entries of the computed columns of
    // user relations, loaded on first use and dropped at connect,
    // disconnect and after DDL.
    const TIB_StringList& ComputedList();
    void FlushSchemaCache();

    // Number of free statement handles in the cache.
    size_t CachedHandleCount() const { return FHandleCache.size(); }

    // --- events (each only if assigned, never while destroying) --------------
    std::function<void(TIB_Connection&)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect,
        OnConnectedChanged;
    // Replaces the login prompt: true for OK, false for Cancel.
    std::function<bool(TIB_Connection&)> OnLogin;
    // Replaces the "Login failed" exception.
    std::function<void(TIB_Connection&)> OnLoginFailure;
    // May append to the parameter buffer.
    std::function<void(TIB_Connection&, std::vector<std::uint8_t>&)> OnCustomizeDPB;

    // The DPB values this connection would attach with.
    TIB_DPBValues DPBValues();

protected:
    void SysConnectionLost() override;

private:
    friend class TIB_Transaction;
    friend class TIB_Statement;
    friend class TIB_Row;
    friend class TIB_Column;
    friend class TIB_ColumnBlob;

    void CheckNotConnected() const;
    void DoConnect();
    void DoDisconnect();
    void Attach();
    void LoginLoop();
    void DetermineParameterOrder();
    void ReadCharacteristics();
    void MoveServerName();

    // Handles (used by the transaction, the statements and the rows).
    std::uint32_t* DbHandlePtr() { return &FDbHandle; }
    std::uint32_t TakeStatementHandle();
    void CacheStatementHandle(std::uint32_t Handle);
    void DropCachedHandles() noexcept;
    void MarkLost() { FLost = true; }

    void AddTransaction(TIB_Transaction* T);
    void RemoveTransaction(TIB_Transaction* T);
    void AddStatement(TIB_Statement* S);
    void RemoveStatement(TIB_Statement* S);

    TIB_StringList FParams;
    std::string FPassword;
    bool FPasswordSet = false;
    std::string FAlias;
    bool FLoginPrompt = false;
    std::string FLoginCaption;
    std::uint16_t FLoginAttempts = 3;
    bool FLoginAborted = false;
    std::string FLoginUsernamePrefix, FLoginSqlRolePrefix, FLoginSqlRoleList;
    bool FLoginDbReadOnly = false;
    int FLoginHelpContext = 0;
    std::string FLoginRegKey;
    bool FCacheStatementHandles = true;
    bool FDefaultNoTrimming = false;
    TIB_ParameterOrder FParameterOrder = TIB_ParameterOrder::poAuto;
    bool FOldParameterOrder = false;

    std::uint32_t FDbHandle = 0;
    TIB_ConnectionStatus FStatus = TIB_ConnectionStatus::csDisconnected;
    bool FLost = false;
    std::chrono::system_clock::time_point FConnectTime{}, FDisconnectTime{};
    TIB_Characteristics FCharacteristics;
    bool FCharacteristicsValid = false;
    bool FComputedLoaded = false;
    TIB_StringList FComputed;

    std::vector<std::uint32_t> FHandleCache;
    std::vector<TIB_Transaction*> FTransactions;
    std::vector<TIB_Statement*> FStatements;
    TIB_Transaction* FDefaultTransaction = nullptr;
};

} // namespace varnel::db
