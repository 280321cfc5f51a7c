/*
 * Turns the program's arguments into a TCommand: Help, Version, a UsageError carrying its message,
 * or Export with a filled TExportRequest. ParseCommandLine walks the arguments once, splitting
 * each into an option name and a value that is either attached or taken from the next argument. It
 * stores each value through the once lambda, so a repeated option fails, while --object-sql values
 * go through ParseObjectScript and may repeat. The checks for a database and for some output, and
 * the ISC_USER and ISC_PASSWORD defaults read through Env, come only after the walk, so option
 * order does not matter.
 */
#include "cli/CommandLine.h"

#include <string>

namespace {

struct TOption {
    const char* Short; // "-d", or null
    const char* Long;  // "--html", or null
    bool TakesValue;
};

bool StartsWith(const std::string& S, const char* Prefix)
{
    // rfind starting at position 0 can only match there, which makes this a prefix test.
    return S.rfind(Prefix, 0) == 0;
}

// table|view|procedure:NAME=FILE. NAME ends at the first "=".
bool ParseObjectScript(const std::string& Value, TObjectScriptRequest& Out, std::string& Error)
{
    // The kind ends at the first colon and NAME at the first "=" after it, so FILE may contain
    // both: "table:A=B=c.sql" gives name "A" and file "B=c.sql".
    const std::size_t colon = Value.find(':');
    const std::size_t equals = colon == std::string::npos ? std::string::npos : Value.find('=', colon + 1);
    if (colon == std::string::npos || equals == std::string::npos) {
        Error = "--object-sql needs table|view|procedure:NAME=FILE";
        return false;
    }
    const std::string kind = Value.substr(0, colon);
    if (kind == "table")
        Out.Kind = TDescribedObject::Table;
    else if (kind == "view")
        Out.Kind = TDescribedObject::View;
    else if (kind == "procedure")
        Out.Kind = TDescribedObject::Procedure;
    else {
        Error = "--object-sql: unknown object kind \"" + kind + "\" (table, view or procedure)";
        return false;
    }
    Out.Name = Value.substr(colon + 1, equals - colon - 1);
    Out.FileName = Value.substr(equals + 1);
    // "view:=out.sql" and "view:V=" get past the search but fail here.
    if (Out.Name.empty() || Out.FileName.empty()) {
        Error = "--object-sql needs table|view|procedure:NAME=FILE";
        return false;
    }
    return true;
}

TCommand Usage(std::string Error)
{
    TCommand c;
    c.Kind = TCommandKind::UsageError;
    c.Error = std::move(Error);
    return c;
}

} // namespace

const char* UsageText()
{
    return "usage: varnel-export -d DATABASE [-u USER] [-p PASSWORD] [-r ROLE] [-s SETTINGS.ini]\n"
           "                     [--system-data] [--html FILE] [--xml FILE] [--sql FILE]\n"
           "                     [--object-sql table|view|procedure:NAME=FILE]...\n";
}

const char* HelpText()
{
    return "Writes the documents of one Firebird database without a window.\n"
           "\n"
           "  -d DATABASE     a file path (embedded engine) or host:path / host/port:path (server)\n"
           "  -u USER         user name (default: ISC_USER, else SYSDBA)\n"
           "  -p PASSWORD     password (default: ISC_PASSWORD)\n"
           "  -r ROLE         SQL role\n"
           "  -s SETTINGS.ini documentation settings (default: the built-in templates)\n"
           "  --system-data   list the system tables too, whatever the settings say\n"
           "  --html FILE     the HTML documentation\n"
           "  --xml FILE      the XML document of the whole catalogue\n"
           "  --sql FILE      the SQL script of every description\n"
           "  --object-sql table|view|procedure:NAME=FILE\n"
           "                  the SQL script of one object's descriptions (NAME as stored); may repeat\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 done, 1 a database or file error (message on stderr), 2 a usage error.\n";
}

TCommand ParseCommandLine(const std::vector<std::string>& Args,
                          const std::function<const char*(const char*)>& Env)
{
    TCommand cmd;
    TExportRequest& r = cmd.Request;
    bool userGiven = false, passwordGiven = false;
    // Flags for -d, -r, -s, --html, --xml and --sql, in that order. -u and -p have named flags
    // instead because the environment defaults below depend on them.
    bool seen[6] = {};

    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        // Help and version return at once and ignore any later arguments; an earlier bad argument
        // has already returned a usage error.
        if (arg == "--help" || arg == "-h") {
            TCommand help;
            help.Kind = TCommandKind::Help;
            return help;
        }
        if (arg == "--version") {
            TCommand version;
            version.Kind = TCommandKind::Version;
            return version;
        }
        // The only option without a value, and repeating it is accepted.
        if (arg == "--system-data") {
            r.SystemData = true;
            continue;
        }

        // The option's name and its value (attached or the next argument).
        std::string name, value;
        bool attached = false;
        if (StartsWith(arg, "--")) {
            // "--html=x" gives name "--html" and value "x". "--system-data=1" misses the exact
            // match above and ends as an unknown option.
            std::size_t eq = arg.find('=');
            name = arg.substr(0, eq);
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                attached = true;
            }
            if (name != "--html" && name != "--xml" && name != "--sql" && name != "--object-sql")
                return Usage("unknown option " + name);
        } else if (arg.size() >= 2 && arg[0] == '-') {
            // "-pSecret" gives name "-p" and value "Secret".
            name = arg.substr(0, 2);
            if (name != "-d" && name != "-u" && name != "-p" && name != "-r" && name != "-s")
                // Only the option letter: the rest may be a password.
                return Usage("unknown option " + name);
            if (arg.size() > 2) {
                value = arg.substr(2);
                attached = true;
            }
        } else {
            // Not echoed: it may be a password typed without its -p.
            return Usage("unexpected argument " + std::to_string(i + 1) + ": every value follows its option");
        }
        if (!attached) {
            // The next argument is taken as the value even when it starts with "-": "-p -x" sets
            // the password to "-x".
            if (i + 1 >= Args.size())
                return Usage("option " + name + " needs a value");
            value = Args[++i];
        }

        // An explicit empty -p (given as "-p" "") counts as given, so ISC_PASSWORD is not applied.
        if (value.empty() && name != "-u" && name != "-p" && name != "-r")
            return Usage("option " + name + " needs a value");
        // Each option once; -u, -p and -r may be given an empty value.
        auto once = [&](std::string& Field, bool& Given) {
            if (Given)
                return false;
            Field = value;
            Given = true;
            return true;
        };
        bool ok = true;
        if (name == "-d")
            ok = once(r.Database, seen[0]);
        else if (name == "-u")
            ok = once(r.User, userGiven);
        else if (name == "-p")
            ok = once(r.Password, passwordGiven);
        else if (name == "-r")
            ok = once(r.Role, seen[1]);
        else if (name == "-s")
            ok = once(r.SettingsFile, seen[2]);
        else if (name == "--html")
            ok = once(r.HTMLFile, seen[3]);
        else if (name == "--xml")
            ok = once(r.XMLFile, seen[4]);
        else if (name == "--sql")
            ok = once(r.SQLFile, seen[5]);
        else {
            // Each --object-sql adds one request; repeats, even of the same object, are all kept.
            TObjectScriptRequest o;
            std::string error;
            if (!ParseObjectScript(value, o, error))
                return Usage(error);
            r.ObjectScripts.push_back(std::move(o));
        }
        if (!ok)
            return Usage("option " + name + " given twice");
    }

    if (r.Database.empty())
        return Usage("no database given (-d DATABASE)");
    if (r.HTMLFile.empty() && r.XMLFile.empty() && r.SQLFile.empty() && r.ObjectScripts.empty())
        return Usage("nothing to export: give --html, --xml, --sql or --object-sql");
    if (!userGiven) {
        const char* u = Env("ISC_USER");
        // An unset or empty ISC_USER gives SYSDBA.
        r.User = u && *u ? u : "SYSDBA";
    }
    if (!passwordGiven) {
        const char* p = Env("ISC_PASSWORD");
        // Unlike the user name, an empty ISC_PASSWORD is taken as it is.
        r.Password = p ? p : "";
    }
    cmd.Kind = TCommandKind::Export;
    return cmd;
}
