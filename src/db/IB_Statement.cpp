/*
 * Wraps one DSQL statement handle through its life: wiring to a connection and transaction,
 * preparing, executing by statement type, and running a cursor. Prepare first calls Allocate,
 * which attaches the connection, reads the dialect and takes a handle from the connection. It then
 * starts the effective transaction and calls ServerPrepare, which sends the text and describes
 * output and input variables into the session's shared descriptor areas. ServerPrepare copies
 * their definitions and builds the parameter and field rows from them. Execute and SysOpenCursor
 * prepare on demand; SysFetchRow needs an open cursor, and SysCloseCursor or CloseCursorQuietly
 * ends it.
 */
#include "db/IB_Statement.h"

#include "db/IB_Api.h"
#include "db/IB_Connection.h"
#include "db/IB_Markers.h"
#include "db/IB_Transaction.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace varnel::db {

namespace {

// Sets the flag for the scope's lifetime and clears it on exit, also when an exception leaves the
// scope; it sets false rather than restoring the earlier value.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& F) : flag(F) { flag = true; }
    ~FlagScope() { flag = false; }
};

// Copies at most 32 bytes of a counted descriptor name; a length of zero or less gives an empty
// string.
std::string Name(const ISC_SCHAR* S, ISC_SHORT Len)
{
    if (Len <= 0)
        return {};
    return std::string(S, static_cast<size_t>(std::min<int>(Len, 32)));
}

// Copies a descriptor variable into a TIB_ColumnDef, so the definition survives the session's
// descriptor area being reused by the next describe or prepare.
TIB_ColumnDef DefOf(const XSQLVAR& V)
{
    TIB_ColumnDef d;
    d.SQLType = V.sqltype;
    d.SQLScale = V.sqlscale;
    d.SQLSubType = V.sqlsubtype;
    d.SQLLen = V.sqllen;
    d.SQLName = Name(V.sqlname, V.sqlname_length);
    d.RelName = Name(V.relname, V.relname_length);
    d.OwnName = Name(V.ownname, V.ownname_length);
    d.AliasName = Name(V.aliasname, V.aliasname_length);
    return d;
}

// A part of a parameter name: quotes removed; upper case unless quoted in
// dialect 3; at most 32 bytes.
std::string NamePart(const std::string& Part, int Dialect)
{
    std::string p = Trim(Part);
    // Unquote runs in both branches, so only a quoted part in dialect 3 keeps its case; every
    // other part is upper-cased.
    std::string r = (Dialect >= 3 && IsQuoted(p)) ? Unquote(p) : UpperCase(Unquote(p));
    if (r.size() > 32)
        r.resize(32);
    return r;
}

// The first words of a text, upper-cased, comments skipped.
std::string LeadingWords(const std::string& Text, int Count)
{
    std::string out;
    size_t i = 0;
    int words = 0;
    // Words end at a space or control character or at '('; a '(' where a word would start becomes
    // a word of its own. Example: Count 4 on "create procedure P(a int)" gives "CREATE PROCEDURE P
    // (".
    while (i < Text.size() && words < Count) {
        // An unterminated block comment swallows the rest of the text.
        if (Text.compare(i, 2, "/*") == 0) {
            size_t e = Text.find("*/", i + 2);
            i = e == std::string::npos ? Text.size() : e + 2;
            continue;
        }
        if (Text.compare(i, 2, "--") == 0) {
            while (i < Text.size() && Text[i] != '\n')
                ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c <= ' ') {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < Text.size() && static_cast<unsigned char>(Text[i]) > ' ' && Text[i] != '(')
            ++i;
        if (i == b)
            ++i;
        if (!out.empty())
            out += ' ';
        out += UpperCase(Text.substr(b, i - b));
        ++words;
    }
    return out;
}

// A procedure or trigger definition: its body names local variables with
// ":", which are no parameters.
bool IsRoutineDefinition(const std::string& Text)
{
    // Four words are needed to cover CREATE OR ALTER PROCEDURE; the check below is a prefix test
    // on the joined words.
    std::string w = LeadingWords(Text, 4);
    for (const char* p : {"CREATE PROCEDURE", "ALTER PROCEDURE", "RECREATE PROCEDURE", "CREATE OR ALTER PROCEDURE",
                          "CREATE TRIGGER", "ALTER TRIGGER", "RECREATE TRIGGER", "CREATE OR ALTER TRIGGER"})
        if (w.rfind(p, 0) == 0)
            return true;
    return false;
}

} // namespace

// The parameter row is the input row and the field row the output row; both point back to this
// statement.
TIB_Statement::TIB_Statement(std::shared_ptr<TIB_Session> ASession)
    : TIB_Component(std::move(ASession)), FParams(TIB_RowKind::rkInput, this), FFields(TIB_RowKind::rkOutput, this)
{
}

TIB_Statement::~TIB_Statement()
{
    // Marked destroying first, so the hooks and Sys callbacks guarded by Destroying() are skipped
    // during teardown. The cursor is closed while the handle and connection still exist, then the
    // handle goes back to the connection and the statement leaves its transaction's and
    // connection's lists.
    SetDestroying();
    CloseCursorQuietly();
    FPrepared = false;
    FParams.Reset();
    FFields.Reset();
    ReleaseHandle();
    if (FRegistered)
        FRegistered->RemoveStatement(this);
    FRegistered = nullptr;
    if (FConnection)
        FConnection->RemoveStatement(this);
    // The private transaction is closed with every exception swallowed, because a destructor must
    // not throw.
    if (FOwnTransaction) {
        try {
            FOwnTransaction->Close();
        } catch (...) {
        }
        FOwnTransaction.reset();
    }
}

// --- wiring ----------------------------------------------------------------------

void TIB_Statement::SetIB_Connection(TIB_Connection* C)
{
    if (C == FConnection)
        return;
    // The handle and prepared state belong to the old connection, so they are dropped before
    // switching; the private transaction follows the statement to the new connection.
    if (FPrepared)
        Unprepare();
    CloseCursorQuietly();
    ReleaseHandle();
    if (FConnection)
        FConnection->RemoveStatement(this);
    FConnection = C;
    if (C)
        C->AddStatement(this);
    if (FOwnTransaction)
        FOwnTransaction->SetIB_Connection(C);
}

void TIB_Statement::SetIB_Transaction(TIB_Transaction* T)
{
    if (T == FTransaction)
        return;
    // A cursor opened under the old transaction is closed before the switch.
    CloseCursorQuietly();
    FTransaction = T;
    Register(T);
}

void TIB_Statement::SetDatabaseName(const std::string& Name)
{
    FDatabaseName = Name;
    // When no connection of that name exists yet, the name is kept and Allocate looks it up again.
    if (TIB_Connection* c = Session().FindConnection(Name))
        SetIB_Connection(c);
}

void TIB_Statement::Register(TIB_Transaction* T)
{
    // Registering again with the same transaction does nothing; passing null only leaves the old
    // transaction.
    if (FRegistered == T)
        return;
    if (FRegistered)
        FRegistered->RemoveStatement(this);
    FRegistered = T;
    if (T)
        T->AddStatement(this);
    if (!Destroying())
        SysRegistered(T);
}

TIB_Transaction* TIB_Statement::EffectiveTransaction()
{
    // Order of choice: the assigned transaction, then the connection's default transaction, then a
    // private autocommit read-committed transaction created once and named "tr" plus the statement
    // name. With neither a transaction nor a connection the result is null.
    TIB_Transaction* t = FTransaction;
    if (!t && FConnection)
        t = FConnection->DefaultTransaction();
    if (!t && FConnection) {
        if (!FOwnTransaction) {
            FOwnTransaction = std::make_unique<TIB_Transaction>(SessionPtr());
            FOwnTransaction->SetName("tr" + this->Name());
            FOwnTransaction->SetAutoCommit(true);
            FOwnTransaction->SetIsolation(TIB_Isolation::tiCommitted);
            FOwnTransaction->SetIB_Connection(FConnection);
        }
        t = FOwnTransaction.get();
    }
    // Registers with whichever transaction was chosen, so each call can move the registration.
    Register(t);
    return t;
}

// --- SQL ---------------------------------------------------------------------------

void TIB_Statement::SetSQL(const TIB_StringList& Lines)
{
    if (Lines == FSql)
        return;
    // While ServerPrepare runs (FPreparing), the text is swapped without unpreparing the statement
    // being prepared.
    if (FPrepared && !FPreparing)
        Unprepare();
    FSql = Lines;
    InvalidateSQL();
}

void TIB_Statement::ReplaceSQL(const TIB_StringList& Lines)
{
    // Unlike SetSQL, this leaves the statement prepared; only InvalidateSQL is called.
    if (Lines == FSql)
        return;
    FSql = Lines;
    InvalidateSQL();
}

void TIB_Statement::SetParamCheck(bool V)
{
    if (V == FParamCheck)
        return;
    // Both settings change how MakeServerSQL turns the text into server SQL, so the text is
    // invalidated.
    FParamCheck = V;
    InvalidateSQL();
}

void TIB_Statement::SetParamChar(char C)
{
    if (C == FParamChar)
        return;
    FParamChar = C;
    InvalidateSQL();
}

void TIB_Statement::SysAssembleSQL(std::string& ServerSql, TIB_StringList& ParamNames)
{
    // ParamNames come back in the order MakeServerSQL lists them; ServerPrepare pairs them with
    // bind variables by position.
    TIB_ServerSQL s = MakeServerSQL(SQLText(), FParamChar, FParamCheck);
    ServerSql = std::move(s.Text);
    ParamNames = std::move(s.ParamNames);
}

// --- prepare -----------------------------------------------------------------------

void TIB_Statement::Allocate()
{
    // The connection named by DatabaseName is looked up this late, so it may be created after the
    // name was set.
    if (!FConnection && !FDatabaseName.empty())
        SetIB_Connection(Session().FindConnection(FDatabaseName));
    if (!FConnection) {
        // The error names the statement, prefixed with its owner's name when there is one, or "<no
        // name>".
        std::string who = Name().empty() ? "<no name>" : Name();
        if (Owner() && !Owner()->Name.empty())
            who = Owner()->Name + "." + who;
        throw EIB_StatementError("Statement must have an IB_Connection assigned: " + who);
    }
    FConnection->SetConnected(true);
    // SetConnected(true) can return without a connection, hence this second check.
    if (!FConnection->Connected())
        throw EIB_StatementError("Statement failed to prepare");
    // The dialect is read on every allocate, so the statement follows its connection's current
    // dialect.
    FDialect = FConnection->SQLDialect();
    if (FHandle == 0)
        FHandle = FConnection->TakeStatementHandle();
}

void TIB_Statement::Prepare()
{
    // Nothing to do when already prepared and the SQL is current.
    if (FPrepared && FSqlCurrent)
        return;
    TIB_BusyScope busy(Session());
    if (!FPrepared) {
        Allocate();
        TIB_Transaction* t = EffectiveTransaction();
        t->StartOnDemand();
        ServerPrepare(false);
        // If the SQL is no longer current once the first prepare returns, it is prepared again as
        // a re-prepare, which saves and restores parameter values.
        if (FPrepared && !FSqlCurrent)
            ServerPrepare(true);
    } else {
        // Already prepared but with changed SQL: any open cursor is closed, then the handle is
        // prepared again in place.
        if (FCursorOpen)
            SysCloseCursor();
        Allocate();
        EffectiveTransaction()->StartOnDemand();
        ServerPrepare(true);
    }
}

void TIB_Statement::SaveParams()
{
    FSavedParams.clear();
    for (int i = 0; i < FParams.ColumnCount(); ++i) {
        TIB_Column& c = FParams.Columns(i);
        SavedParam p;
        p.Def = c.Def();
        p.Name = c.FieldName();
        // Bytes hold the 2-byte indicator followed by the data. The text form is kept for non-blob
        // values, so a parameter whose type changes can still be filled by conversion.
        p.Bytes.assign(c.FInd, c.FInd + 2);
        p.Bytes.insert(p.Bytes.end(), c.FData, c.FData + c.DataSize());
        p.Node = c.FNode;
        p.Null = c.IsNull();
        if (!p.Null && !c.IsBlob())
            p.Text = c.AsString();
        FSavedParams.push_back(std::move(p));
    }
}

void TIB_Statement::RestoreParams()
{
    // Moved out so each saved set is applied once and FSavedParams is empty afterwards.
    std::vector<SavedParam> saved = std::move(FSavedParams);
    FSavedParams.clear();
    for (const SavedParam& p : saved) {
        for (int i = 0; i < FParams.ColumnCount(); ++i) {
            TIB_Column& c = FParams.Columns(i);
            // Matched by exact name; a saved value is applied to every parameter carrying that
            // name.
            if (c.FieldName() != p.Name)
                continue;
            // The low bit of SQLType is masked off on both sides, so only that bit may differ.
            // With the same type, length and scale, the raw indicator and data bytes are copied
            // back unchanged.
            if ((c.FDef.SQLType & ~1) == (p.Def.SQLType & ~1) && c.FDef.SQLLen == p.Def.SQLLen &&
                c.FDef.SQLScale == p.Def.SQLScale) {
                std::memcpy(c.FInd, p.Bytes.data(), 2);
                std::memcpy(c.FData, p.Bytes.data() + 2, p.Bytes.size() - 2);
                c.FNode = p.Node;
            } else if (!p.Null && !c.IsBlob()) {
                try {
                    c.PutText(p.Text);
                } catch (...) {
                    // A value the new type cannot take stays null.
                }
            }
        }
    }
}

void TIB_Statement::ServerPrepare(bool WasPrepared)
{
    // A re-prepare saves parameter values first; only a first prepare runs BeforePrepare.
    if (WasPrepared)
        SaveParams();
    else if (BeforePrepare && !Destroying())
        BeforePrepare(*this);
    // Leaves the statement unprepared with empty rows and zero counts, and marks the prepare as
    // failed.
    auto fail = [&] {
        FPrepared = false;
        FPrepareFailed = true;
        FParams.Reset();
        FFields.Reset();
        FParamCount = FFieldCount = 0;
        FTypeKnown = false;
    };
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    std::vector<TIB_ColumnDef> outDefs, inDefs;
    {
        FlagScope preparing(FPreparing);
        // FPreparing stays set for this block, so error reports attach the server SQL and SetSQL
        // does not unprepare mid-prepare.
        FSqlCurrent = true;
        FPrepareFailed = false;
        std::string server;
        TIB_StringList names;
        try {
            SysAssembleSQL(server, names);
        } catch (...) {
            fail();
            throw;
        }
        FServerSql = server;
        FParamNames = names;
        if (Trim(FServerSql).empty()) {
            fail();
            throw EIB_StatementError("Blank SQL statement not allowed");
        }
        TIB_Transaction* t = EffectiveTransaction();
        if (FHandle == 0)
            FHandle = FConnection->TakeStatementHandle();

        TIB_DescriptorArea& outArea = Session().OutputArea();
        // A first prepare sizes the output area from FExpectedFieldCount (at least 1), a
        // re-prepare from the known field count. sqln is then set to the whole capacity, which can
        // exceed the request because the area never shrinks.
        auto* out = static_cast<XSQLDA*>(outArea.Ensure(WasPrepared ? FFieldCount : std::max(FExpectedFieldCount, 1)));
        out->sqln = static_cast<ISC_SHORT>(outArea.Capacity());
        long rc = api.dll_dsql_prepare(st, t->HandlePtr(), &FHandle, 0, FServerSql.c_str(),
                                       static_cast<unsigned short>(FDialect), out);
        // Retried only for a DSQL error with parameter checking on and a text that starts like a
        // procedure or trigger definition.
        if (rc == isc_code_dsql_error && FParamCheck && IsRoutineDefinition(FServerSql)) {
            // A routine body refers to its variables with ":": send the text
            // without parameter substitution.
            FServerSql = Trim(SQLText());
            FParamNames.clear();
            rc = api.dll_dsql_prepare(st, t->HandlePtr(), &FHandle, 0, FServerSql.c_str(),
                                      static_cast<unsigned short>(FDialect), out);
        }
        // On failure the statement is reset before ReportAPIError; the return is reached only when
        // ReportAPIError returns.
        if (rc != 0) {
            fail();
            ReportAPIError(rc);
            return;
        }
        // The server reported more columns than the area holds, so the area is grown and the
        // statement described again. Example: 45 columns against 30 slots grows the area to 45.
        if (out->sqld > out->sqln) {
            out = static_cast<XSQLDA*>(outArea.Ensure(out->sqld));
            rc = api.dll_dsql_describe(st, &FHandle, static_cast<unsigned short>(FDialect), out);
            if (rc != 0) {
                fail();
                ReportAPIError(rc);
                return;
            }
        }
        // Definitions are copied out now, because the session's areas are reused by the input
        // describe below and by later prepares.
        for (int i = 0; i < out->sqld; ++i)
            outDefs.push_back(DefOf(out->sqlvar[i]));

        TIB_DescriptorArea& inArea = Session().InputArea();
        // Sized for the named parameters (at least 1) and grown once when describe_bind reports
        // more variables.
        auto* in = static_cast<XSQLDA*>(inArea.Ensure(std::max<int>(static_cast<int>(FParamNames.size()), 1)));
        in->sqln = static_cast<ISC_SHORT>(inArea.Capacity());
        rc = api.dll_dsql_describe_bind(st, &FHandle, static_cast<unsigned short>(FDialect), in);
        if (rc == 0 && in->sqld > in->sqln) {
            in = static_cast<XSQLDA*>(inArea.Ensure(in->sqld));
            rc = api.dll_dsql_describe_bind(st, &FHandle, static_cast<unsigned short>(FDialect), in);
        }
        if (rc != 0) {
            fail();
            ReportAPIError(rc);
            return;
        }
        const int names_ = static_cast<int>(FParamNames.size());
        // Bind variables beyond the names reuse names counted back by the surplus. Example: names
        // A, B with 4 variables give surplus 2 and the names A, B, A, B. Name A with 3 variables
        // gives A, PRM__1, A.
        FUnnamedSurplus = std::max(0, in->sqld - names_);
        for (int i = 0; i < in->sqld; ++i) {
            TIB_ColumnDef d = DefOf(in->sqlvar[i]);
            std::string name;
            if (i < names_) {
                name = FParamNames[static_cast<size_t>(i)];
            } else {
                int j = i - FUnnamedSurplus;
                name = (j >= 0 && j < names_) ? FParamNames[static_cast<size_t>(j)] : "PRM__" + std::to_string(i);
            }
            // The dot position is 1-based, or 0 when there is none: "T.ID" gives 2, relation T and
            // field ID.
            int dot = getLitSafePos('.', name, 1);
            std::string rel, field = name;
            if (dot > 0) {
                rel = NamePart(name.substr(0, static_cast<size_t>(dot - 1)), FDialect);
                field = NamePart(name.substr(static_cast<size_t>(dot)), FDialect);
            } else {
                field = NamePart(name, FDialect);
            }
            // DB_KEY in any case is renamed to RDB$DB_KEY.
            if (SameText(field, "DB_KEY"))
                field = "RDB$DB_KEY";
            d.SQLName = field;
            d.RelName = rel;
            d.AliasName = field;
            inDefs.push_back(std::move(d));
        }
    }

    // The output row keeps its layout on a re-prepare unless the server now
    // describes different columns.
    bool rebuildFields = !WasPrepared || FFields.ServerCount() != static_cast<int>(outDefs.size());
    // Compares each column by type (low bit masked), length, scale and subtype; the first
    // difference forces a rebuild.
    for (size_t i = 0; !rebuildFields && i < outDefs.size(); ++i) {
        const TIB_ColumnDef& a = FFields.BySQLNo(static_cast<int>(i)).Def();
        const TIB_ColumnDef& b = outDefs[i];
        rebuildFields = (a.SQLType & ~1) != (b.SQLType & ~1) || a.SQLLen != b.SQLLen || a.SQLScale != b.SQLScale ||
                        a.SQLSubType != b.SQLSubType;
    }
    TIB_RowOptions options;
    options.Dialect = FDialect;
    options.NoTrimming = FConnection->DefaultNoTrimming();
    try {
        // The parameter row is always rebuilt. The field row is rebuilt only when its layout
        // changed, so its columns and their values survive a re-prepare with the same layout.
        FParams.Build(inDefs, {}, options);
        if (rebuildFields)
            FFields.Build(outDefs, SysCalculatedColumns(), options);
    } catch (...) {
        fail();
        throw;
    }
    FParamCount = static_cast<int>(inDefs.size());
    FFieldCount = static_cast<int>(outDefs.size());
    FPrepared = true;
    FTypeKnown = false;
    FRowsKnown = false;
    SysPrepared();
    // Values are blanked only in a newly built field row.
    if (FFieldCount > 0 && rebuildFields)
        FFields.BlankValues();
    // Restores values saved by this re-prepare or by an earlier Unprepare; when nothing was saved
    // it does nothing.
    RestoreParams();
    if (AfterPrepare && !Destroying())
        AfterPrepare(*this);
    // A warning from the prepare goes to the error events only.
    if (st[0] == isc_arg_gds && st[1] == 0 && st[2] == isc_arg_warning) {
        // ERRCODE 0 makes HandleException treat this as a warning: the error events run and no
        // EIB_ISCError is thrown.
        Session().SetERRCODE(0);
        Session().HandleException(this);
    }
    if (!Destroying())
        SysAfterPrepare();
}

void TIB_Statement::Unprepare()
{
    if (!FPrepared)
        return;
    TIB_BusyScope busy(Session());
    // SysBeforeUnprepare may itself unprepare, hence the second check.
    if (!Destroying())
        SysBeforeUnprepare();
    if (!FPrepared)
        return;
    if (FCursorOpen)
        CloseCursorQuietly();
    if (BeforeUnprepare && !Destroying())
        BeforeUnprepare(*this);
    // Parameter values are saved so that a later prepare restores them.
    SaveParams();
    FPrepared = false;
    FServerSql.clear();
    FParamNames.clear();
    FParamCount = FFieldCount = 0;
    FParams.Reset();
    FFields.Reset();
    FSqlCurrent = false;
    FTypeKnown = false;
    FRowsKnown = false;
    SysUnprepared();
    if (AfterUnprepare && !Destroying())
        AfterUnprepare(*this);
    // The handle is released last, after every callback has run.
    ReleaseHandle();
}

void TIB_Statement::ReleaseHandle() noexcept
{
    if (FHandle == 0)
        return;
    // Cleared before caching, so a repeated release cannot hand the same handle back twice.
    // Without a connection the handle number is simply dropped.
    std::uint32_t h = FHandle;
    FHandle = 0;
    if (FConnection) {
        try {
            FConnection->CacheStatementHandle(h);
        } catch (...) {
        }
    }
}

void TIB_Statement::ReleaseServerResources()
{
    // Unprepare returns at once when not prepared, so the handle is also released directly.
    Unprepare();
    ReleaseHandle();
}

void TIB_Statement::SysDeallocate()
{
    CloseCursorQuietly();
    if (FPrepared)
        Unprepare();
    ReleaseHandle();
    // The private transaction is closed only when it was started.
    if (FOwnTransaction && FOwnTransaction->Started())
        FOwnTransaction->Close();
}

void TIB_Statement::SysConnectionGone()
{
    // Clears the state without any API call or cursor bookkeeping; the handle number is forgotten.
    FCursorOpen = false;
    FPrepared = false;
    FParams.Reset();
    FFields.Reset();
    FParamCount = FFieldCount = 0;
    FHandle = 0;
    FConnection = nullptr;
}

void TIB_Statement::SysTransactionGone()
{
    // The cursor flag is cleared only when the cursor was opened under a transaction.
    if (FCursorOpen && FCursorTransaction)
        FCursorOpen = false;
    FCursorTransaction = nullptr;
    if (FRegistered)
        FRegistered = nullptr;
    FTransaction = nullptr;
}

void TIB_Statement::SysConnectionLost()
{
    // Once marked lost, SysCloseCursor and CloseCursorQuietly skip the server call.
    if (FConnection)
        FConnection->MarkLost();
    if (FRegistered)
        FRegistered->FLost = true;
}

void TIB_Statement::SysErrorEvents(TIB_ErrorInfo& Info, bool& Raise)
{
    // While preparing, the report carries the server SQL that was sent.
    if (FPreparing)
        Info.SQL = SplitLines(FServerSql);
    Info.ErrorMessage.push_back("");
    Info.ErrorMessage.push_back("STATEMENT:");
    Info.ErrorMessage.push_back(ClassName() + ": \"" + ComponentPath() + "\"");
    const bool warning = Info.ERRCODE == 0;
    // The statement's handlers run first, then the transaction's and then the connection's, each
    // only while Raise is still set or for a warning. An earlier handler that clears Raise skips
    // the later ones.
    RunOnError(Info, Raise);
    TIB_Transaction* t = FTransaction ? FTransaction : FRegistered;
    if (t && (Raise || warning))
        t->RunOnError(Info, Raise);
    if (FConnection && (Raise || warning))
        FConnection->RunOnError(Info, Raise);
}

// --- rows ---------------------------------------------------------------------------

TIB_Column& TIB_Statement::FieldByName(std::string_view Name)
{
    // Fields and parameters exist only after a prepare, so the lookup prepares on demand.
    if (!FPrepared)
        Prepare();
    return FFields.ByName(Name);
}

TIB_Column& TIB_Statement::ParamByName(std::string_view Name)
{
    if (!FPrepared)
        Prepare();
    return FParams.ByName(Name);
}

TIB_StatementType TIB_Statement::StatementType()
{
    // Only the server's answer is cached; a type taken from the SQL text is recomputed on each
    // call.
    if (FTypeKnown)
        return FType;
    const TIB_StatementType fromSQL = SysStatementTypeFromSQL();
    if (fromSQL != TIB_StatementType::stUnknown)
        return fromSQL;
    if (!FPrepared || FHandle == 0)
        return TIB_StatementType::stUnknown;
    try {
        const auto& api = detail::Api();
        ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
        const char item = isc_info_sql_stmt_type;
        char buf[51] = {};
        // The reply is the item byte, a 2-byte length and the value; buf[3] is the value's first
        // byte.
        long rc = api.dll_dsql_sql_info(st, &FHandle, 1, &item, sizeof buf, buf);
        if (rc != 0)
            ReportAPIError(rc);
        if (buf[0] != isc_info_sql_stmt_type)
            throw EIB_StatementError("Invalid data returned from isc_dsql_sql_info");
        long len = api.dll_vax_integer(buf + 1, 2);
        if (len > 255)
            throw EIB_StatementError("Unanticipated length in isc_dsql_sql_info");
        int code = static_cast<unsigned char>(buf[3]);
        // Codes 1 to 14 are cast straight into the enum, so its order must follow the server's
        // codes; any other code gives stUnknown.
        FType = (code >= 1 && code <= 14) ? static_cast<TIB_StatementType>(code) : TIB_StatementType::stUnknown;
        FTypeKnown = true;
    } catch (const std::exception& e) {
        Session().ShowException(e);
        return TIB_StatementType::stUnknown;
    }
    return FType;
}

void TIB_Statement::ReadRowsAffected()
{
    // Marked known before asking, so a failed query is not repeated until DoExecute clears
    // FRowsKnown; all counts then stay -1.
    FRowsSelected = FRowsInserted = FRowsUpdated = FRowsDeleted = -1;
    FRowsKnown = true;
    if (!FPrepared || FHandle == 0)
        return;
    const auto& api = detail::Api();
    // A local status array keeps this query's result out of the session's status vector.
    ISC_STATUS_ARRAY st = {};
    const char item = isc_info_sql_records;
    char buf[256] = {};
    if (api.dll_dsql_sql_info(st, &FHandle, 1, &item, sizeof buf, buf) != 0)
        return;
    try {
        if (buf[0] != isc_info_sql_records)
            throw EIB_Error("Invalid RowsAffected buffer");
        long total = api.dll_vax_integer(buf + 1, 2);
        if (total > 255)
            throw EIB_Error("Invalid RowsAffected buffer");
        long selected = -1, inserted = -1, updated = -1, deleted = -1;
        size_t i = 3;
        // Entries are a tag, a 2-byte length and the value, until isc_info_end. Every read is
        // bounds-checked against the buffer, and an unknown tag rejects the whole reply.
        for (;;) {
            if (i >= sizeof buf)
                throw EIB_Error("Invalid RowsAffected buffer");
            int tag = static_cast<unsigned char>(buf[i]);
            if (tag == isc_info_end)
                break;
            if (i + 3 > sizeof buf)
                throw EIB_Error("Invalid RowsAffected buffer");
            long len = api.dll_vax_integer(buf + i + 1, 2);
            if (len < 0 || i + 3 + static_cast<size_t>(len) > sizeof buf)
                throw EIB_Error("Invalid RowsAffected buffer");
            long v = api.dll_vax_integer(buf + i + 3, static_cast<short>(len));
            switch (tag) {
            case isc_info_req_select_count: selected = v; break;
            case isc_info_req_insert_count: inserted = v; break;
            case isc_info_req_update_count: updated = v; break;
            case isc_info_req_delete_count: deleted = v; break;
            default: throw EIB_Error("Invalid RowsAffected buffer");
            }
            i += 3 + static_cast<size_t>(len);
        }
        FRowsSelected = selected;
        FRowsInserted = inserted;
        FRowsUpdated = updated;
        FRowsDeleted = deleted;
    } catch (const std::exception& e) {
        FRowsSelected = FRowsInserted = FRowsUpdated = FRowsDeleted = -1;
        Session().ShowException(e);
    }
}

long TIB_Statement::RowsAffected()
{
    if (!FRowsKnown)
        ReadRowsAffected();
    // The count returned depends on the statement type: an UPDATE touching 3 rows returns the
    // update count 3. Types not listed give -1.
    switch (StatementType()) {
    case TIB_StatementType::stSelect:
    case TIB_StatementType::stSelectForUpdate: return FRowsSelected;
    case TIB_StatementType::stInsert: return FRowsInserted;
    case TIB_StatementType::stUpdate: return FRowsUpdated;
    case TIB_StatementType::stDelete: return FRowsDeleted;
    default: return -1;
    }
}

const std::string& TIB_Statement::CursorName()
{
    // Built once per statement: C, up to 8 digits from the object address, then milliseconds,
    // seconds, minutes and the session counter, cut to 31 characters. Example: 12345678, 7 ms, 42
    // s, minute 5 and counter 3 give C1234567874253.
    if (FCursorName.empty()) {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t tt = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&tt, &tm);
        long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        unsigned long id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this) >> 4) % 100000000UL;
        FCursorName = "C" + std::to_string(id) + std::to_string(ms) + std::to_string(tm.tm_sec) +
                      std::to_string(tm.tm_min) + std::to_string(Session().NextCursorNumber());
        if (FCursorName.size() > 31)
            FCursorName.resize(31);
    }
    return FCursorName;
}

// --- execution ----------------------------------------------------------------------

void TIB_Statement::Execute()
{
    // Nothing runs while the statement is being destroyed.
    if (Destroying())
        return;
    TIB_BusyScope busy(Session());
    // An open cursor is closed first so the handle can be executed again.
    if (FCursorOpen)
        SysCloseCursor();
    if (!FPrepared || !FSqlCurrent)
        Prepare();
    if (!FPrepared)
        throw EIB_StatementError("Statement failed to prepare");
    DoExecute();
}

long TIB_Statement::ExecuteServer(bool WithOutput)
{
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    TIB_Transaction* t = EffectiveTransaction();
    // Without parameters a null input area is passed. Output is used only with WithOutput and at
    // least one field; execute2 then fills the field row.
    XSQLDA* in = FParamCount > 0 ? static_cast<XSQLDA*>(FParams.SQLDA()) : nullptr;
    if (!WithOutput)
        return api.dll_dsql_execute(st, t->HandlePtr(), &FHandle, static_cast<unsigned short>(FDialect), in);
    XSQLDA* out = FFieldCount > 0 ? static_cast<XSQLDA*>(FFields.SQLDA()) : nullptr;
    return api.dll_dsql_execute2(st, t->HandlePtr(), &FHandle, static_cast<unsigned short>(FDialect), in, out);
}

void TIB_Statement::DoExecute()
{
    using ST = TIB_StatementType;
    if (BeforeExecute && !Destroying())
        BeforeExecute(*this);
    SysBeforeExecute();
    TIB_Transaction* t = EffectiveTransaction();
    if (!t)
        throw EIB_StatementError("No active transaction to execute with");
    const ST type = StatementType();
    // These types control the transaction themselves, so it is not started for them.
    const bool transactionControl = type == ST::stStartTrans || type == ST::stCommit || type == ST::stRollback ||
                                    type == ST::stSetGenerator || type == ST::stSavePoint;
    if (!transactionControl) {
        t->StartOnDemand();
        if (!t->Started())
            throw EIB_StatementError("No active transaction to execute with");
    }
    // Changed blob parameters are written before the statement runs. They are confirmed on success
    // and reset after a failed insert, update or procedure call.
    if (FParamCount > 0 && FParams.HasChangedBlobs())
        FParams.WriteChangedBlobs(*FConnection, *t);
    // Row counts are read again after this execution.
    FRowsKnown = false;
    long rc = 0;
    bool activate = false;
    switch (type) {
    case ST::stSelect:
    case ST::stSelectForUpdate: SysExecSelect(); break;
    case ST::stInsert:
    case ST::stUpdate:
    case ST::stDelete:
        if (BeforeExecDML && !Destroying())
            BeforeExecDML(*this);
        rc = ExecuteServer(false);
        if (rc == 0 && AfterExecDML && !Destroying())
            AfterExecDML(*this);
        activate = true;
        break;
    case ST::stDDL:
        if (BeforeExecDDL && !Destroying())
            BeforeExecDDL(*this);
        rc = ExecuteServer(false);
        if (rc == 0) {
            // A successful DDL statement flushes the connection's schema cache.
            FConnection->FlushSchemaCache();
            if (AfterExecDDL && !Destroying())
                AfterExecDDL(*this);
        }
        activate = true;
        break;
    case ST::stGetSegment:
    case ST::stPutSegment:
    case ST::stSetGenerator:
    case ST::stSavePoint: rc = ExecuteServer(false); break;
    case ST::stExecProcedure:
        rc = ExecuteServer(true);
        // A procedure call activates the transaction only when it returns no output columns.
        activate = FFieldCount == 0;
        break;
    case ST::stStartTrans: t->StartOnDemand(); break;
    case ST::stCommit: t->Commit(); break;
    case ST::stRollback: t->Rollback(); break;
    default:
        throw EIB_StatementError("Attempt to execute an unknown statement: " + std::to_string(static_cast<int>(type)));
    }
    if (rc != 0) {
        if (type == ST::stInsert || type == ST::stUpdate || type == ST::stExecProcedure)
            FParams.ResetBlobWrites();
        ReportAPIError(rc);
        return;
    }
    FParams.ConfirmBlobWrites();
    // SysActivate runs for DML, DDL and procedures without output, and only when the transaction
    // is started.
    if (activate && t->Started())
        SysActivate(*t);
    if (AfterExecute && !Destroying())
        AfterExecute(*this);
}

void TIB_Statement::SysActivate(TIB_Transaction& T) { T.Activate(); }

void TIB_Statement::SysExecSelect()
{
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    long rc = ExecuteServer(true);
    // On either of these codes with output columns, the handle is prepared again without an output
    // area and executed once more.
    if ((rc == isc_code_dsql_error || rc == 335544358) && FFieldCount > 0) {
        TIB_Transaction* t = EffectiveTransaction();
        if (api.dll_dsql_prepare(st, t->HandlePtr(), &FHandle, 0, FServerSql.c_str(),
                                 static_cast<unsigned short>(FDialect), nullptr) == 0)
            rc = ExecuteServer(true);
    }
    if (rc != 0) {
        ReportAPIError(rc);
        return;
    }
    if (FFieldCount > 0) {
        // Firebird closes the singleton's cursor itself; older servers
        // need the close, whose status is therefore ignored.
        ISC_STATUS_ARRAY ignored = {};
        // The close uses its own status array, so the session status keeps the execute result.
        api.dll_dsql_free_statement(ignored, &FHandle, DSQL_close);
    }
}

// --- cursor ----------------------------------------------------------------------------

void TIB_Statement::SysOpenCursor()
{
    // Opening a second time throws.
    if (FCursorOpen)
        throw EIB_DatasetError("Cursor is already open");
    if (!FPrepared || !FSqlCurrent)
        Prepare();
    TIB_Transaction* t = EffectiveTransaction();
    t->StartOnDemand();
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    if (FParamCount > 0 && FParams.HasChangedBlobs())
        FParams.WriteChangedBlobs(*FConnection, *t);
    // Runs without output; the rows come from later fetches.
    long rc = ExecuteServer(false);
    if (rc != 0) {
        FParams.ResetBlobWrites();
        ReportAPIError(rc);
        return;
    }
    FParams.ConfirmBlobWrites();
    rc = api.dll_dsql_set_cursor_name(st, &FHandle, CursorName().c_str(), 0);
    if (rc != 0) {
        // The session status is saved around the close, so the report describes the
        // set_cursor_name failure and not the close.
        std::intptr_t saved[TIB_Session::kStatusLength];
        std::memcpy(saved, st, sizeof saved);
        ISC_STATUS_ARRAY ignored = {};
        api.dll_dsql_free_statement(ignored, &FHandle, DSQL_close);
        std::memcpy(st, saved, sizeof saved);
        ReportAPIError(rc);
        return;
    }
    // The cursor counts as open for its transaction until it is closed.
    FCursorOpen = true;
    FCursorAtEnd = false;
    FCursorTransaction = t;
    t->AdjustOpenCursors(+1);
}

bool TIB_Statement::SysFetchRow() { return SysFetchRowInto(FFields); }

bool TIB_Statement::SysFetchRowInto(TIB_Row& Row)
{
    // After the end of data the server refuses further fetches.
    if (FFieldCount == 0 || !FCursorOpen || FCursorAtEnd)
        return false;
    // Any row can receive the fetch, as long as its server column count equals the statement's.
    if (Row.ServerCount() != FFieldCount)
        throw EIB_StatementError("Fetch row does not match the statement's columns");
    const auto& api = detail::Api();
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    long rc = api.dll_dsql_fetch(st, &FHandle, static_cast<unsigned short>(FDialect),
                                 static_cast<XSQLDA*>(Row.SQLDA()));
    if (rc == 0) {
        // The server fills the server columns only.
        for (int i = 0; i < Row.ColumnCount(); ++i) {
            TIB_Column& c = Row.Columns(i);
            if (c.IsCalculated()) {
                // Calculated columns are set null and blanked after every fetched row.
                c.SetIndicator(-1);
                c.Blank();
            }
        }
        return true;
    }
    // 100 means end of data; later calls then return false without calling the server.
    if (rc == 100) {
        FCursorAtEnd = true;
        return false;
    }
    ReportAPIError(rc);
    return false;
}

void TIB_Statement::SysCloseCursor()
{
    if (!FCursorOpen)
        return;
    // State is cleared before the server call, so the statement counts as closed even when the
    // free fails.
    FCursorOpen = false;
    if (FCursorTransaction)
        FCursorTransaction->AdjustOpenCursors(-1);
    FCursorTransaction = nullptr;
    // No server call is made when the handle or connection is gone or the connection was lost.
    if (FHandle == 0 || !FConnection || !FConnection->Connected() || FConnection->ConnectionWasLost())
        return;
    ISC_STATUS* st = reinterpret_cast<ISC_STATUS*>(Session().StatusVector());
    long rc = detail::Api().dll_dsql_free_statement(st, &FHandle, DSQL_close);
    if (rc != 0)
        ReportAPIError(rc);
}

void TIB_Statement::CloseCursorQuietly() noexcept
{
    if (!FCursorOpen)
        return;
    FCursorOpen = false;
    if (FCursorTransaction)
        FCursorTransaction->AdjustOpenCursors(-1);
    FCursorTransaction = nullptr;
    // Same bookkeeping as SysCloseCursor, but the server result goes to a local status array and
    // is ignored, and a missing free_statement entry point is skipped. Being noexcept, it serves
    // the destructor and the cleanup paths.
    if (FHandle == 0 || !FConnection || !FConnection->Connected() || FConnection->ConnectionWasLost() ||
        !detail::Api().dll_dsql_free_statement)
        return;
    ISC_STATUS_ARRAY st = {};
    detail::Api().dll_dsql_free_statement(st, &FHandle, DSQL_close);
}

} // namespace varnel::db
