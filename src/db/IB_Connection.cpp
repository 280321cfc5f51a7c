/*
 * Manages one database attachment. Its parameters live in a name/value list, and Database, Server,
 * Path, Protocol, role and dialect are all views over that list; most setters refuse while
 * connected. SetConnected runs DoConnect, which calls the callbacks, prompts or attaches, settles
 * the parameter order and clears the schema cache. It also runs DoDisconnect, which closes
 * transactions, deallocates statements, frees cached statement handles and detaches. Failed API
 * calls go through ReportAPIError, so when an error event cancels the report, the connection stays
 * down without an exception.
 */
#include "db/IB_Connection.h"

#include "db/IB_Api.h"
#include "db/IB_Statement.h"
#include "db/IB_Transaction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace varnel::db {

namespace {

// A statement that exposes the cursor calls, for the connection's own
// catalogue queries.
class TInternalCursor : public TIB_Statement {
public:
    using TIB_Statement::TIB_Statement;
    // Opens up the protected cursor steps so that ComputedList can open the cursor, fetch row by
    // row and close it.
    void Open() { SysOpenCursor(); }
    bool Fetch() { return SysFetchRow(); }
    void Close() { SysCloseCursor(); }
};

// Accepts an ASCII letter or underscore followed by letters, digits or underscores: "Main_2"
// passes, while "2db" and the empty string fail.
bool IsIdentifier(std::string_view S)
{
    if (S.empty())
        return false;
    auto letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    if (!letter(S[0]))
        return false;
    for (char c : S)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

// Appends the item byte, one length byte, then the value bytes; user name "SYSDBA" adds 8 bytes.
// BuildDPB keeps every value under 256 bytes so that the length fits in one byte.
void PutItem(std::vector<std::uint8_t>& Dpb, std::uint8_t Item, const std::string& Value)
{
    Dpb.push_back(Item);
    Dpb.push_back(static_cast<std::uint8_t>(Value.size()));
    Dpb.insert(Dpb.end(), Value.begin(), Value.end());
}

// Each flag item takes exactly three bytes: the item, a length of 1, and the value.
void PutByte(std::vector<std::uint8_t>& Dpb, std::uint8_t Item, std::uint8_t Value)
{
    Dpb.push_back(Item);
    Dpb.push_back(1);
    Dpb.push_back(Value);
}

} // namespace

std::vector<std::uint8_t> BuildDPB(const TIB_DPBValues& V)
{
    // Checked before anything is built, because each string item stores its length in a single
    // byte.
    for (const std::string* s : {&V.UserName, &V.Password, &V.SQLRole, &V.CharSet, &V.SysDBA, &V.MessageFile})
        if (s->size() >= 256)
            throw EIB_ConnectionError("Invalid DPB: Contents over 255 characters");
    std::vector<std::uint8_t> dpb;
    // The version byte must come first; the items follow in any order.
    dpb.push_back(isc_dpb_version1);
    if (!V.UserName.empty())
        PutItem(dpb, isc_dpb_user_name, V.UserName);
    if (!V.Password.empty())
        PutItem(dpb, isc_dpb_password, V.Password);
    if (!V.SQLRole.empty())
        PutItem(dpb, isc_dpb_sql_role_name, V.SQLRole);
    // Scope, forced writes and reserve are trimmed and upper-cased. Any other text, including
    // empty, leaves the item out of the buffer entirely.
    std::string scope = UpperCase(Trim(V.DBKeyScope));
    if (scope == "CONNECTION" || scope == "TRANSACTION")
        PutByte(dpb, isc_dpb_dbkey_scope, scope == "CONNECTION" ? 1 : 0);
    std::string forced = UpperCase(Trim(V.ForcedWrites));
    if (forced == "TRUE" || forced == "FALSE")
        PutByte(dpb, isc_dpb_force_write, forced == "TRUE" ? 1 : 0);
    std::string reserve = UpperCase(Trim(V.ReservePageSpace));
    // The sense is inverted: ReservePageSpace "TRUE" writes isc_dpb_no_reserve = 0.
    if (reserve == "TRUE" || reserve == "FALSE")
        PutByte(dpb, isc_dpb_no_reserve, reserve == "TRUE" ? 0 : 1);
    if (!V.CharSet.empty())
        PutItem(dpb, isc_dpb_lc_ctype, V.CharSet);
    if (!V.SysDBA.empty())
        PutItem(dpb, isc_dpb_sys_user_name, V.SysDBA);
    if (!V.MessageFile.empty())
        PutItem(dpb, isc_dpb_lc_messages, V.MessageFile);
    // A whole-buffer limit on top of the per-item limit. Attach checks it again after
    // OnCustomizeDPB has run.
    if (dpb.size() > kDPBSize)
        throw EIB_ConnectionError("Invalid DPB: Contents over 1024 bytes");
    return dpb;
}

TIB_Connection::TIB_Connection(std::shared_ptr<TIB_Session> ASession) : TIB_Component(std::move(ASession))
{
    // Registering with the session lets SetDatabaseName see other connections' aliases.
    Session().AddConnection(this);
}

TIB_Connection::~TIB_Connection()
{
    SetDestroying();
    try {
        // Iterates over a copy, so the loop is unaffected if a call changes the list. Exceptions
        // are swallowed because the destructor must finish.
        for (TIB_Transaction* t : std::vector<TIB_Transaction*>(FTransactions))
            t->Close();
    } catch (...) {
    }
    try {
        if (Connected())
            DoDisconnect();
    } catch (...) {
    }
    if (FDbHandle != 0) {
        // The disconnect sequence failed before the detach: detach anyway.
        ISC_STATUS_ARRAY st;
        if (detail::Api().dll_detach_database)
            detail::Api().dll_detach_database(st, &FDbHandle);
        FDbHandle = 0;
    }
    DropCachedHandles();
    // Order matters: statements are told the connection is gone, then each transaction drops this
    // connection, and only then does the session forget it.
    for (TIB_Statement* s : std::vector<TIB_Statement*>(FStatements))
        s->SysConnectionGone();
    for (TIB_Transaction* t : std::vector<TIB_Transaction*>(FTransactions))
        t->RemoveConnection(this);
    Session().RemoveConnection(this);
}

void TIB_Connection::CheckNotConnected() const
{
    if (Connected())
        throw EIB_ConnectionError("Cannot change while connected");
}

void TIB_Connection::SetParams(const TIB_StringList& Params)
{
    CheckNotConnected();
    FParams = Params;
}

void TIB_Connection::SetParam(std::string_view Name, std::string_view Value)
{
    CheckNotConnected();
    SetValueOf(FParams, Name, Value);
}

std::string TIB_Connection::Password() const
{
    // An explicitly set password wins. For a local protocol, a "LOCAL PASSWORD" entry is preferred
    // over "PASSWORD".
    if (FPasswordSet)
        return FPassword;
    if (Protocol() == TIB_Protocol::cpLocal && IndexOfParam(FParams, "LOCAL PASSWORD") >= 0)
        return ValueOf(FParams, "LOCAL PASSWORD");
    return ValueOf(FParams, "PASSWORD");
}

void TIB_Connection::SetPassword(const std::string& V)
{
    CheckNotConnected();
    FPassword = V;
    FPasswordSet = true;
    // The value is kept only in FPassword, and the PASSWORD entry in the list is blanked.
    SetValueOf(FParams, "PASSWORD", "");
}

std::string TIB_Connection::SQLRole()
{
    // When "ROLE NAME" is missing, the first of "SQL ROLE NAME" and "ROLE" found is moved under
    // "ROLE NAME". That change to FParams is why this getter is not const.
    if (IndexOfParam(FParams, "ROLE NAME") < 0) {
        for (const char* old : {"SQL ROLE NAME", "ROLE"}) {
            int i = IndexOfParam(FParams, old);
            if (i >= 0) {
                std::string v = ValueOf(FParams, old);
                FParams.erase(FParams.begin() + i);
                SetValueOf(FParams, "ROLE NAME", v);
                break;
            }
        }
    }
    return ValueOf(FParams, "ROLE NAME");
}

void TIB_Connection::SetSQLRole(const std::string& V)
{
    CheckNotConnected();
    // The older keys are blanked so that only "ROLE NAME" carries the role.
    SetValueOf(FParams, "ROLE", "");
    SetValueOf(FParams, "SQL ROLE NAME", "");
    SetValueOf(FParams, "ROLE NAME", V);
}

TIB_Protocol TIB_Connection::Protocol() const
{
    std::string p = UpperCase(Trim(ValueOf(FParams, "PROTOCOL")));
    // An empty or unrecognised PROTOCOL value counts as local.
    if (p == "NETBEUI")
        return TIB_Protocol::cpNetBEUI;
    if (p == "TCP/IP")
        return TIB_Protocol::cpTCP_IP;
    if (p == "NOVELL")
        return TIB_Protocol::cpNovell;
    return TIB_Protocol::cpLocal;
}

void TIB_Connection::SetProtocol(TIB_Protocol P)
{
    CheckNotConnected();
    switch (P) {
    case TIB_Protocol::cpNetBEUI: SetValueOf(FParams, "PROTOCOL", "NETBEUI"); break;
    case TIB_Protocol::cpTCP_IP: SetValueOf(FParams, "PROTOCOL", "TCP/IP"); break;
    case TIB_Protocol::cpNovell: SetValueOf(FParams, "PROTOCOL", "NOVELL"); break;
    case TIB_Protocol::cpLocal: SetValueOf(FParams, "PROTOCOL", ""); break;
    }
}

int TIB_Connection::SQLDialect()
{
    long d;
    if (Connected())
        d = Characteristics().SQLDialect;
    else
        d = std::strtol(Trim(ValueOf(FParams, "SQL DIALECT")).c_str(), nullptr, 10);
    // A missing or unparsable value gives strtol 0, and both zero and negative values map to
    // dialect 1: "" gives 1, and "3" gives 3.
    return d <= 0 ? 1 : static_cast<int>(d);
}

void TIB_Connection::SetSQLDialect(int Dialect)
{
    CheckNotConnected();
    // Dialect 1 (or lower) is stored as an empty value, which SQLDialect reads back as 1.
    SetValueOf(FParams, "SQL DIALECT", Dialect <= 1 ? std::string() : std::to_string(Dialect));
}

std::string TIB_Connection::Database() const
{
    switch (Protocol()) {
    // Rebuilds the string that SetDatabase parses: NetBEUI gives "\\srv\path", TCP/IP gives
    // "srv:path", Novell gives "srv@path", and local gives the path alone.
    case TIB_Protocol::cpNetBEUI: return "\\\\" + Server() + "\\" + Path();
    case TIB_Protocol::cpTCP_IP: return Server() + ":" + Path();
    case TIB_Protocol::cpNovell: return Server() + "@" + Path();
    case TIB_Protocol::cpLocal: break;
    }
    return Path();
}

void TIB_Connection::SetDatabase(const std::string& Text)
{
    CheckNotConnected();
    // 1. A drive path: letter, colon, and no other colon.
    if (Text.size() > 2 && Text[1] == ':' && Text.find(':', 2) == std::string::npos) {
        SetPath(Text);
        SetProtocol(TIB_Protocol::cpLocal);
        return;
    }
    // 2. \\server\path: the two backslashes start the text (taken
    // anywhere, they would cut off what stands before them).
    if (Text.rfind("\\\\", 0) == 0) {
        std::string rest = Text.size() > 2 ? Text.substr(2) : std::string();
        size_t b = rest.find('\\');
        SetServer(rest.substr(0, b));
        SetPath(b == std::string::npos ? std::string() : rest.substr(b + 1));
        SetProtocol(TIB_Protocol::cpNetBEUI);
        return;
    }
    // 3. server@path, 4. server:path
    for (auto [sep, proto] : {std::pair{'@', TIB_Protocol::cpNovell}, std::pair{':', TIB_Protocol::cpTCP_IP}}) {
        size_t p = Text.find(sep);
        if (p != std::string::npos) {
            SetServer(Text.substr(0, p));
            SetPath(Text.substr(p + 1));
            SetProtocol(proto);
            return;
        }
    }
    // 5. A local path.
    SetPath(Text);
    SetProtocol(TIB_Protocol::cpLocal);
}

std::string TIB_Connection::DatabaseName() const { return FAlias.empty() ? Database() : FAlias; }

void TIB_Connection::SetDatabaseName(const std::string& Name)
{
    if (Name.find_first_of(".\\:@") != std::string::npos) {
        SetDatabase(Name);
        FAlias.clear();
        return;
    }
    if (Name.empty()) {
        FAlias.clear();
        return;
    }
    if (!IsIdentifier(Name))
        throw EIB_ConnectionError("Invalid DatabaseName");
    std::string candidate = Name;
    // Makes the alias unique among the session's other connections, compared with SameText. If
    // "Main" is taken, the loop tries "Main_1", then "Main_2", and so on.
    for (int n = 1;; ++n) {
        bool taken = false;
        for (TIB_Connection* c : Session().Connections())
            if (c != this && SameText(c->FAlias, candidate))
                taken = true;
        if (!taken)
            break;
        candidate = Name + "_" + std::to_string(n);
    }
    FAlias = candidate;
}

TIB_DPBValues TIB_Connection::DPBValues()
{
    TIB_DPBValues v;
    // Only the user name is trimmed; the other values are passed on as stored.
    v.UserName = Trim(Username());
    v.Password = Password();
    v.SQLRole = SQLRole();
    v.DBKeyScope = DBKeyScope();
    v.ForcedWrites = ForcedWrites();
    v.ReservePageSpace = ReservePageSpace();
    v.CharSet = CharSet();
    v.SysDBA = SysDBA();
    v.MessageFile = MessageFile();
    return v;
}

void TIB_Connection::SetConnected(bool Value)
{
    // Asking for the state the connection is already in does nothing, so the callbacks do not fire
    // twice.
    if (Value == Connected())
        return;
    if (Value)
        DoConnect();
    else
        DoDisconnect();
}

void TIB_Connection::DoConnect()
{
    // The status stays pending while BeforeConnect and the login run, and any exception resets it
    // to disconnected.
    FStatus = TIB_ConnectionStatus::csConnectPending;
    try {
        if (BeforeConnect && !Destroying())
            BeforeConnect(*this);
        if (FLoginPrompt)
            LoginLoop();
        else
            Attach();
    } catch (...) {
        FStatus = TIB_ConnectionStatus::csDisconnected;
        throw;
    }
    // Attach can return without a handle when an error event cancelled the report. The connection
    // then ends up disconnected without throwing.
    if (!Connected()) {
        FStatus = TIB_ConnectionStatus::csDisconnected;
        return;
    }
    FStatus = TIB_ConnectionStatus::csConnected;
    // Invalidated here because DetermineParameterOrder may read fresh characteristics.
    FCharacteristicsValid = false;
    try {
        DetermineParameterOrder();
    } catch (...) {
        // Do not leave a half-made connection behind.
        try {
            DoDisconnect();
        } catch (...) {
        }
        throw;
    }
    FlushSchemaCache();
    if (OnConnectedChanged && !Destroying())
        OnConnectedChanged(*this);
    if (AfterConnect && !Destroying())
        AfterConnect(*this);
}

void TIB_Connection::LoginLoop()
{
    FLoginAborted = false;
    // The connection's own OnLogin takes precedence over the session's prompt.
    const std::function<bool(TIB_Connection&)>& prompt = OnLogin ? OnLogin : Session().OnLoginPrompt;
    if (!prompt) {
        // No prompt installed (the headless exporter): one attempt with the
        // parameters as they are.
        Attach();
        return;
    }
    int attempts = 0;
    // At most FLoginAttempts prompts. A prompt that returns false aborts the whole login.
    while (!Connected() && !FLoginAborted && attempts < FLoginAttempts) {
        bool ok = prompt(*this);
        ++attempts;
        if (!ok) {
            FLoginAborted = true;
            break;
        }
        try {
            // A failed attach is shown to the user, and the loop prompts again.
            Attach();
        } catch (const std::exception& e) {
            Session().ShowException(e);
        }
    }
    if (Connected())
        return;
    if (FLoginAborted)
        throw EIB_Abort();
    // A failure handler replaces the exception. DoConnect then sees no connection and marks the
    // status disconnected.
    if (OnLoginFailure) {
        OnLoginFailure(*this);
        return;
    }
    throw EIB_ConnectionError("Login failed");
}

void TIB_Connection::MoveServerName()
{
    // Parses a "SERVER NAME" entry through SetDatabase into server, path and protocol, then
    // removes the entry.
    int i = IndexOfParam(FParams, "SERVER NAME");
    if (i < 0)
        return;
    std::string v = ValueOf(FParams, "SERVER NAME");
    FParams.erase(FParams.begin() + i);
    SetDatabase(v);
}

void TIB_Connection::Attach()
{
    // Target precedence: "FORCED_DATABASE", then Database(), then a "SERVER NAME" entry, and
    // finally the ISC_DATABASE environment variable.
    std::string target = ValueOf(FParams, "FORCED_DATABASE");
    if (target.empty())
        target = Database();
    if (Trim(target).empty() && IndexOfParam(FParams, "SERVER NAME") >= 0) {
        MoveServerName();
        target = Database();
    }
    if (Trim(target).empty()) {
        const char* env = std::getenv("ISC_DATABASE");
        if (!env || !*env)
            throw EIB_ConnectionError("DatabaseName cannot be blank");
        target = env;
    }
    // A colon in the path must start a drive or URL-like path ("C:\", "x:/").
    {
        std::string path = Path();
        // Text inside single or double quotes is skipped. Only the first unquoted colon is
        // checked, and it must be followed by '/', '\' or the end: "C:\x" passes, "a:b" throws.
        char quote = 0;
        for (size_t i = 0; i < path.size(); ++i) {
            char c = path[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (c == ':') {
                if (i + 1 < path.size() && path[i + 1] != '/' && path[i + 1] != '\\')
                    throw EIB_ConnectionError("Invalid connection path");
                break;
            }
        }
    }
    std::vector<std::uint8_t> dpb = BuildDPB(DPBValues());
    // The hook may edit the buffer freely, so the size limit is checked again afterwards.
    if (OnCustomizeDPB)
        OnCustomizeDPB(*this, dpb);
    if (dpb.size() > kDPBSize)
        throw EIB_ConnectionError("Invalid DPB: Contents over 1024 bytes");

    TIB_ClientLibrary& lib = TIB_ClientLibrary::Instance();
    // If the attach entry point is not bound, the library's original hooks are taken and restored.
    // If it is still unbound afterwards, the result is -1.
    if (!lib.AttachBound()) {
        lib.AcquireOriginalHooks();
        lib.RevertToOriginalHooks();
    }
    long rc;
    std::intptr_t* st = Session().StatusVector();
    // The status vector is zeroed so that the lost-code scan in ReportAPIError never reads entries
    // left by an earlier call.
    std::fill(st, st + TIB_Session::kStatusLength, 0);
    if (!lib.AttachBound()) {
        rc = -1;
    } else {
        // Attach calls are serialised through the library-wide attach lock.
        std::lock_guard<std::mutex> lock(lib.AttachLock());
        FDbHandle = 0;
        rc = detail::Api().dll_attach_database(reinterpret_cast<ISC_STATUS*>(st), 0, target.c_str(), &FDbHandle,
                                               static_cast<short>(dpb.size()),
                                               reinterpret_cast<const char*>(dpb.data()));
    }
    if (rc != 0) {
        FDbHandle = 0;
        ReportAPIError(rc);
        return;
    }
    FConnectTime = std::chrono::system_clock::now();
    // A successful attach clears the lost flag, so handle caching and freeing resume.
    FLost = false;
}

void TIB_Connection::DetermineParameterOrder()
{
    switch (FParameterOrder) {
    case TIB_ParameterOrder::poOld: FOldParameterOrder = true; return;
    case TIB_ParameterOrder::poNew: FOldParameterOrder = false; return;
    case TIB_ParameterOrder::poAuto: break;
    }
    ReadCharacteristics();
    // ODS major version 9 or lower always uses the old order, without running the test query.
    if (FCharacteristics.ODSMajorVersion <= 9) {
        FOldParameterOrder = true;
        return;
    }
    TIB_Statement test(SessionPtr());
    test.SetName("ParameterOrderTest");
    test.SetIB_Connection(this);
    test.SetSQL({"/* OldParameterOrder test query */", "SELECT R.RDB$RELATION_NAME,", " (SELECT RDB$FIELD_NAME",
                 "  FROM RDB$RELATION_FIELDS F", "  WHERE F.RDB$RELATION_NAME=R.RDB$RELATION_NAME",
                 "    AND F.RDB$FIELD_POSITION=?) AS TESTFIELD", "FROM RDB$RELATIONS R",
                 "WHERE R.RDB$RELATION_NAME=?"});
    test.Prepare();
    // The first '?' in the text is the field position and the second is the relation name. If the
    // parameter numbered 0 has the text type, the server ordered the parameters differently from
    // the text, which marks the old order.
    int t = test.Params().ColumnCount() > 0 ? test.Params().BySQLNo(0).DataType() : 0;
    FOldParameterOrder = t == SQLTYPE_TEXT;
}

const TIB_Characteristics& TIB_Connection::Characteristics()
{
    if (!Connected())
        throw EIB_ConnectionError("Cannot get connection characteristics");
    if (!FCharacteristicsValid)
        ReadCharacteristics();
    return FCharacteristics;
}

void TIB_Connection::ReadCharacteristics()
{
    static const char items[] = {isc_info_allocation,
                                 isc_info_base_level,
                                 isc_info_db_id,
                                 isc_info_implementation,
                                 isc_info_no_reserve,
                                 isc_info_forced_writes,
                                 isc_info_ods_minor_version,
                                 isc_info_ods_version,
                                 isc_info_page_size,
                                 isc_info_version,
                                 static_cast<char>(isc_info_firebird_version),
                                 isc_info_sweep_interval,
                                 isc_info_set_page_buffers,
                                 isc_info_db_sql_dialect,
                                 isc_info_db_read_only,
                                 isc_info_db_size_in_pages,
                                 isc_info_end};
    std::vector<char> buf(4096, 0);
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    long rc = api.dll_database_info(st, &FDbHandle, sizeof items, items, static_cast<short>(buf.size()), buf.data());
    if (rc != 0)
        ReportAPIError(rc);
    TIB_Characteristics c;
    auto vax = [&](const char* P, int Len) { return static_cast<long>(api.dll_vax_integer(P, static_cast<short>(Len))); };
    auto firstString = [](const char* P, int Len) {
        // count byte, then length-prefixed strings
        if (Len < 2)
            return std::string();
        int l = static_cast<unsigned char>(P[1]);
        return std::string(P + 2, static_cast<size_t>(std::min(l, Len - 2)));
    };
    size_t i = 0;
    // Each entry is a tag byte, a two-byte length read with vax_integer, then that many data
    // bytes. For example, a page size entry with a length of 4 occupies 7 bytes. A truncation tag,
    // or a length that runs past the buffer, throws.
    while (i < buf.size()) {
        int tag = static_cast<unsigned char>(buf[i]);
        if (tag == isc_info_end)
            break;
        if (tag == isc_info_truncated)
            throw EIB_Error("Database information return buffer was truncated");
        if (i + 3 > buf.size())
            break;
        int len = static_cast<int>(vax(&buf[i + 1], 2));
        const char* d = &buf[i + 3];
        if (i + 3 + static_cast<size_t>(len) > buf.size())
            throw EIB_Error("Database information return buffer was truncated");
        switch (tag) {
        case isc_info_allocation: c.Allocation = vax(d, len); break;
        // For the base level, the second data byte is taken when there is more than one byte.
        case isc_info_base_level: c.BaseLevel = len > 1 ? static_cast<unsigned char>(d[1]) : vax(d, len); break;
        case isc_info_db_id: {
            c.DatabaseFile = firstString(d, len);
            size_t next = 2 + c.DatabaseFile.size();
            // The data byte d[0] counts the strings. The site name is read only when that count is
            // above 1 and another length byte fits.
            if (len > 0 && static_cast<unsigned char>(d[0]) > 1 && next < static_cast<size_t>(len)) {
                int l = static_cast<unsigned char>(d[next]);
                c.SiteName.assign(d + next + 1, static_cast<size_t>(std::min<int>(l, len - static_cast<int>(next) - 1)));
            }
            break;
        }
        case isc_info_implementation: c.Implementation = len > 1 ? static_cast<unsigned char>(d[1]) : 0; break;
        case isc_info_no_reserve: c.NoReserve = vax(d, len) != 0; break;
        case isc_info_forced_writes: c.ForcedWrites = vax(d, len) != 0; break;
        case isc_info_ods_minor_version: c.ODSMinorVersion = vax(d, len); break;
        case isc_info_ods_version: c.ODSMajorVersion = vax(d, len); break;
        case isc_info_page_size: c.PageSize = vax(d, len); break;
        case isc_info_version: c.ServerVersion = firstString(d, len); break;
        case isc_info_firebird_version: c.ServerProductVersion = firstString(d, len); break;
        case isc_info_sweep_interval: c.SweepInterval = vax(d, len); break;
        case isc_info_set_page_buffers: c.PageBuffers = vax(d, len); break;
        case isc_info_db_sql_dialect: c.SQLDialect = vax(d, len); break;
        case isc_info_db_read_only: c.ReadOnly = vax(d, len) != 0; break;
        case isc_info_db_size_in_pages: c.SizeInPages = vax(d, len); break;
        default: break;
        }
        i += 3 + static_cast<size_t>(len);
    }
    FCharacteristics = c;
    FCharacteristicsValid = true;
}

void TIB_Connection::DoDisconnect()
{
    // If BeforeDisconnect, a transaction close or a statement deallocation throws, the status goes
    // back to connected and the handle is left attached.
    FStatus = TIB_ConnectionStatus::csDisconnectPending;
    try {
        if (BeforeDisconnect && !Destroying())
            BeforeDisconnect(*this);
        for (TIB_Transaction* t : std::vector<TIB_Transaction*>(FTransactions))
            t->Close();
        for (TIB_Statement* s : std::vector<TIB_Statement*>(FStatements))
            s->SysDeallocate();
    } catch (...) {
        FStatus = TIB_ConnectionStatus::csConnected;
        throw;
    }
    DropCachedHandles();
    // The detach status is ignored: also a lost connection detaches.
    ISC_STATUS_ARRAY st = {};
    if (detail::Api().dll_detach_database)
        detail::Api().dll_detach_database(st, &FDbHandle);
    FDbHandle = 0;
    FStatus = TIB_ConnectionStatus::csDisconnected;
    FDisconnectTime = std::chrono::system_clock::now();
    FCharacteristicsValid = false;
    FlushSchemaCache();
    if (OnConnectedChanged && !Destroying())
        OnConnectedChanged(*this);
    if (AfterDisconnect && !Destroying())
        AfterDisconnect(*this);
}

// The lost flag stops handles from being cached or freed against the dead attachment until the
// next successful attach.
void TIB_Connection::SysConnectionLost() { FLost = true; }

std::uint32_t TIB_Connection::TakeStatementHandle()
{
    // Cached handles are reused last-in, first-out before a new one is allocated.
    if (!FHandleCache.empty()) {
        std::uint32_t h = FHandleCache.back();
        FHandleCache.pop_back();
        return h;
    }
    std::uint32_t h = 0;
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    long rc = detail::Api().dll_dsql_allocate_statement(st, &FDbHandle, &h);
    if (rc != 0) {
        h = 0;
        // ReportAPIError may raise. If an error event cancels the report, the caller gets handle
        // 0.
        ReportAPIError(rc);
    }
    return h;
}

void TIB_Connection::CacheStatementHandle(std::uint32_t Handle)
{
    // Handle 0 means nothing was allocated, so it is ignored.
    if (Handle == 0)
        return;
    if (FCacheStatementHandles && Connected() && !FLost) {
        FHandleCache.push_back(Handle);
        return;
    }
    // When the connection is down or lost, the handle is simply forgotten without a free call.
    if (Connected() && !FLost && detail::Api().dll_dsql_free_statement) {
        ISC_STATUS_ARRAY st = {};
        detail::Api().dll_dsql_free_statement(st, &Handle, DSQL_drop);
    }
}

void TIB_Connection::DropCachedHandles() noexcept
{
    // Frees the cached handles only on a live attachment; the cache is emptied in every case, and
    // errors are never raised.
    if (Connected() && !FLost && detail::Api().dll_dsql_free_statement) {
        for (std::uint32_t h : FHandleCache) {
            ISC_STATUS_ARRAY st = {};
            detail::Api().dll_dsql_free_statement(st, &h, DSQL_drop);
        }
    }
    FHandleCache.clear();
    FHandleCache.shrink_to_fit();
}

void TIB_Connection::AddTransaction(TIB_Transaction* T)
{
    // Adding the same transaction twice is ignored; the same holds for statements below.
    if (std::find(FTransactions.begin(), FTransactions.end(), T) == FTransactions.end())
        FTransactions.push_back(T);
}

void TIB_Connection::RemoveTransaction(TIB_Transaction* T)
{
    std::erase(FTransactions, T);
    // Removing the default transaction also clears the default.
    if (FDefaultTransaction == T)
        FDefaultTransaction = nullptr;
}

void TIB_Connection::AddStatement(TIB_Statement* S)
{
    if (std::find(FStatements.begin(), FStatements.end(), S) == FStatements.end())
        FStatements.push_back(S);
}

void TIB_Connection::RemoveStatement(TIB_Statement* S) { std::erase(FStatements, S); }

void TIB_Connection::FlushSchemaCache()
{
    // Called on both connect and disconnect, so that ComputedList queries the catalogue again.
    FComputed.clear();
    FComputedLoaded = false;
}

const TIB_StringList& TIB_Connection::ComputedList()
{
    // While disconnected, the current (possibly empty) list is returned without a query.
    if (FComputedLoaded || !Connected())
        return FComputed;
    // The list is marked loaded before the query runs, so it is read only once per connection.
    FComputedLoaded = true;
    TInternalCursor q(SessionPtr());
    q.SetName("ComputedFields");
    q.SetIB_Connection(this);
    q.SetSQL({"SELECT R.RDB$FIELD_NAME", "     , R.RDB$RELATION_NAME", "FROM RDB$RELATION_FIELDS R, RDB$FIELDS F",
              "WHERE R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME", "  AND F.RDB$COMPUTED_SOURCE IS NOT NULL",
              "  AND NOT R.RDB$RELATION_NAME STARTING WITH 'RDB$'", "ORDER BY 1"});
    q.Prepare();
    int dialect = SQLDialect();
    q.Open();
    while (q.Fetch()) {
        // Each entry is "FIELD,RELATION", trimmed and formatted as an identifier for the
        // connection's SQL dialect.
        FComputed.push_back(FormatIdentifier(dialect, Trim(q.Fields().Columns(0).AsString())) + "," +
                            FormatIdentifier(dialect, Trim(q.Fields().Columns(1).AsString())));
    }
    q.Close();
    return FComputed;
}

} // namespace varnel::db
