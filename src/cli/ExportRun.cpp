/*
 * Runs the export program. VarnelExportMain parses the arguments and then prints help, the version
 * or a usage error (status 2), or hands the request to RunExportRequest, which returns 0 on
 * success and 1 with one message on Err for any caught exception. Run loads the settings, wires a
 * session, connection and autocommit read-committed transaction, connects, and writes the
 * requested documents in the order HTML, XML, SQL, then each object script; the first exception
 * ends the run. TProgressLine keeps one overwritten status line on Err and is cleared before any
 * message is printed, so each message starts on a clean line.
 */
#include "cli/ExportRun.h"

#include "catalogue/Catalogue.h"
#include "db/IB_Connection.h"
#include "db/IB_Error.h"
#include "db/IB_Session.h"
#include "db/IB_Transaction.h"
#include "export/HTMLExport.h"
#include "export/ScriptExport.h"
#include "export/XMLExport.h"
#include "io/Error.h"
#include "settings/SettingsValues.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#ifndef VARNEL_VERSION
#define VARNEL_VERSION "unknown"
#endif

namespace {

using namespace varnel::db;

// A message as one block of lines: the server's CR LF line ends become LF,
// trailing line ends go.
std::string MessageLines(const std::string& Message)
{
    std::string out;
    for (std::size_t i = 0; i < Message.size(); ++i) {
        // Only a CR followed by LF is dropped; a lone CR stays. "a\r\nb\r\n" becomes "a\nb\n", and
        // then "a\nb" after the trailing loop.
        if (Message[i] == '\r' && i + 1 < Message.size() && Message[i + 1] == '\n')
            continue;
        out += Message[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

void PrintError(std::FILE* Err, const std::string& Message)
{
    std::fprintf(Err, "varnel-export: %s\n", MessageLines(Message).c_str());
    std::fflush(Err);
}

const char* KindName(TDescribedObject Kind)
{
    return Kind == TDescribedObject::Table ? "table" : Kind == TDescribedObject::View ? "view" : "procedure";
}

// The hooks of the session for as long as the run lasts.
class TSessionHooks {
public:
    TSessionHooks(TIB_Session& Session, TProgressLine& Progress, std::FILE* Err) : FSession(Session)
    {
        // Errors that the session shows itself also clear the progress line first. The lambda
        // holds Progress by reference, so the destructor removes it from the shared default
        // session before Run returns.
        FSession.OnShowException = [&Progress, Err](const std::exception& E) {
            Progress.Clear();
            PrintError(Err, E.what());
        };
        FSession.OnLoginPrompt = nullptr;
    }
    ~TSessionHooks() { FSession.OnShowException = nullptr; }

private:
    TIB_Session& FSession;
};

void Run(const TExportRequest& R, TProgressLine& Progress, std::FILE* Err)
{
    SettingsValues settings;
    if (!R.SettingsFile.empty()) {
        // A name that points nowhere would silently give empty templates.
        std::ifstream probe(R.SettingsFile, std::ios::binary);
        if (!probe)
            throw varnel::io::EFileError("Could not open settings file " + R.SettingsFile);
        settings.Load(R.SettingsFile);
    }
    // Set after Load, so this switch wins over the settings file.
    if (R.SystemData)
        settings.SetBool(Setting::Settings_SystemData, true);

    std::shared_ptr<TIB_Session> session = TIB_Session::Default();
    TSessionHooks hooks(*session, Progress, Err);
    TIB_Connection connection(session);
    connection.SetName("IB_Connection");
    connection.SetParams({"CHARACTER SET=UTF8", "SQL DIALECT=3"});
    connection.SetUsername(R.User);
    connection.SetPassword(R.Password);
    connection.SetSQLRole(R.Role);
    connection.SetLoginPrompt(false);
    // Always a database string, never a connection alias.
    connection.SetDatabase(R.Database);
    TIB_Transaction transaction(session);
    transaction.SetName("IB_Transaction");
    transaction.SetIB_Connection(&connection);
    transaction.SetAutoCommit(true);
    transaction.SetIsolation(TIB_Isolation::tiCommitted);
    connection.SetDefaultTransaction(&transaction);
    TCatalogue catalogue(connection, transaction, settings);

    connection.Connect();
    // Each document gets its own callback: section "S" with 12 objects shows "HTML: S 12".
    // Document is a string literal and is captured as a pointer.
    auto report = [&Progress](const char* Document) {
        return [&Progress, Document](const std::string& Section, int Objects) {
            Progress.Show(std::string(Document) + ": " + Section + " " + std::to_string(Objects));
        };
    };
    if (!R.HTMLFile.empty())
        HTMLExport(settings, catalogue, R.HTMLFile, report("HTML"));
    if (!R.XMLFile.empty())
        XMLExport(catalogue, R.XMLFile, report("XML"));
    if (!R.SQLFile.empty())
        ScriptExport(catalogue, R.SQLFile, report("SQL"));
    for (const TObjectScriptRequest& o : R.ObjectScripts) {
        Progress.Show(std::string("SQL script of ") + KindName(o.Kind) + " " + o.Name);
        // False means the named object was not found; the run stops here with an error, and later
        // object scripts are not written.
        if (!ObjectScriptExport(catalogue, o.Kind, o.Name, o.FileName))
            throw varnel::io::EVarnelError(std::string("No ") + KindName(o.Kind) + " " + o.Name +
                                     " in the database (" + o.FileName + " is empty)");
    }
    connection.Disconnect();
}

} // namespace

void TProgressLine::Show(const std::string& Text)
{
    if (!FEnabled)
        return;
    // The line is redrawn from its start and padded with blanks over any longer previous text.
    // After 14 characters were shown, "SQL" is written as "\r", "SQL" and 11 blanks.
    std::string line = "\r" + Text;
    if (Text.size() < FShown)
        line.append(FShown - Text.size(), ' ');
    FShown = Text.size();
    std::fputs(line.c_str(), FOut);
    std::fflush(FOut);
}

void TProgressLine::Clear()
{
    // With nothing shown there is nothing to erase, so repeated calls write nothing.
    if (!FEnabled || FShown == 0)
        return;
    // Blanks cover the shown text, then the carriage return brings the cursor back to column 0 so
    // the next output starts there.
    std::fputs(("\r" + std::string(FShown, ' ') + "\r").c_str(), FOut);
    std::fflush(FOut);
    FShown = 0;
}

int RunExportRequest(const TExportRequest& Request, std::FILE* Err, bool Terminal)
{
    // Drawing only when Terminal is true keeps carriage returns out of redirected error output.
    TProgressLine progress(Err, Terminal);
    try {
        Run(Request, progress, Err);
        progress.Clear();
        return 0;
    } catch (const EIB_Abort&) {
        // A login abort prints a fixed message rather than the exception's own text.
        progress.Clear();
        PrintError(Err, "Login aborted");
    } catch (const std::exception& e) {
        progress.Clear();
        PrintError(Err, e.what());
    }
    return 1;
}

int VarnelExportMain(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err)
{
    TCommand cmd = ParseCommandLine(Args, [](const char* Name) { return std::getenv(Name); });
    switch (cmd.Kind) {
    case TCommandKind::Help:
        std::fputs(UsageText(), Out);
        std::fputs("\n", Out);
        std::fputs(HelpText(), Out);
        return 0;
    case TCommandKind::Version:
        std::fputs("varnel-export " VARNEL_VERSION "\n", Out);
        return 0;
    case TCommandKind::UsageError:
        std::fprintf(Err, "varnel-export: %s\n", cmd.Error.c_str());
        std::fputs(UsageText(), Err);
        return 2;
    case TCommandKind::Export:
        break;
    }
    return RunExportRequest(cmd.Request, Err, ::isatty(::fileno(Err)) == 1);
}
