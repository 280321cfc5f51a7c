/*
 * Provides the shared test plumbing: unique temporary folders, shell commands with captured
 * output, local server control, server credentials and throwaway fixture databases. TestDatabase
 * is the main path: its constructor asks templateFor for a database built once per distinct
 * fixture content, copies that template into its own TempDir and, when asked, hands the copy to
 * the firebird user. The template is built by running a CREATE DATABASE script through
 * TestDatabase::isql before the copy exists, so isql sends that script as is rather than
 * connecting first. Every folder and template lives under tmpRoot, which is created on demand.
 */
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnel::test {

namespace {

fs::path tmpRoot()
{
    const char* env = std::getenv("VARNEL_TEST_TMP");
    // VARNEL_TEST_TMP wins only when set and non-empty; otherwise the build tree's test-tmp is
    // used.
    fs::path root = env && *env ? fs::path(env) : fs::path(VARNEL_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    // The local server (user firebird) creates and opens files in here.
    fs::permissions(root, fs::perms::all, fs::perm_options::replace);
    return root;
}

// Wraps the string in single quotes so the shell takes it as one word; each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

TempDir::TempDir()
{
    // The process id, a process-wide counter and a random part together keep names apart across
    // parallel test programs and repeated constructions, e.g. t4100_0_31337.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        std::ostringstream name;
        name << "t" << getpid() << "_" << counter++ << "_" << (rd() % 100000);
        fs::path p = tmpRoot() / name.str();
        // create_directory returns false when the name already exists, so the loop simply tries
        // another name.
        if (fs::create_directory(p)) {
            fs::permissions(p, fs::perms::all, fs::perm_options::replace);
            path_ = p;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

int runCommand(const std::string& command, std::string* output)
{
    // Merges stderr into the captured text so failures show up in the output too.
    std::string cmd = command + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return -1;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    int status = pclose(pipe);
    if (output)
        *output = out;
    // Gives -1 both when popen fails and when the command ended on a signal rather than a normal
    // exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& p)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path fixtureDir() { return fs::path(VARNEL_FIXTURE_DIR); }

const ServerLogin& serverLogin()
{
    // The lambda runs once, on the first call; later calls return the same object.
    static const ServerLogin login = [] {
        ServerLogin l;
        const char* u = std::getenv("VARNEL_TEST_USER");
        const char* p = std::getenv("VARNEL_TEST_PASSWORD");
        // The environment override needs a non-empty user, while the password may be empty.
        if (u && *u && p) {
            l.user = u;
            l.password = p;
            return l;
        }
        std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
        std::string line;
        while (in && std::getline(in, line)) {
            const std::string key = "ISC_PASSWORD=";
            // rfind with position 0 is a prefix test: only a line starting with ISC_PASSWORD=
            // matches.
            if (line.rfind(key, 0) == 0) {
                std::string v = line.substr(key.size());
                // Strips one pair of surrounding double quotes: "abc" becomes abc, while a lone "
                // is kept.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                    v = v.substr(1, v.size() - 2);
                l.user = "SYSDBA";
                l.password = v;
                return l;
            }
        }
        // Fallback when neither the environment nor the password file gives credentials.
        l.user = "VARNEL_TEST";
        l.password = "varnel";
        l.role = "RDB$ADMIN";
        return l;
    }();
    return login;
}

bool serverRunning()
{
    // The script's exit status 0 counts as success, here and in startServer and stopServer.
    return runCommand(std::string(VARNEL_SOURCE_DIR) + "/scripts/fbserver.sh status") == 0;
}

bool startServer()
{
    return runCommand(std::string(VARNEL_SOURCE_DIR) + "/scripts/fbserver.sh start") == 0;
}

bool stopServer()
{
    return runCommand(std::string(VARNEL_SOURCE_DIR) + "/scripts/fbserver.sh stop") == 0;
}

const char* CharsetName(Charset c)
{
    switch (c) {
    case Charset::UTF8: return "UTF8";
    case Charset::ISO8859_1: return "ISO8859_1";
    case Charset::WIN1251: return "WIN1251";
    case Charset::NONE: return "NONE";
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return "NONE";
}

namespace {

// Builds the database of `options` once per fixture content and keeps it
// as a template; every TestDatabase gets a copy, which is much faster
// than running the fixture scripts again.
fs::path templateFor(const DatabaseOptions& options, const std::function<void(const std::string&)>& runScript)
{
    std::string schema = options.schema.empty() ? "" : readFile(fixtureDir() / options.schema);
    std::string descriptions = options.descriptions.empty() ? "" : readFile(fixtureDir() / options.descriptions);
    // The key holds the fixture contents rather than their names, so editing a fixture yields a
    // new template; the \x01 separators keep "ab"+"c" apart from "a"+"bc".
    std::string key = schema + '\x01' + descriptions + '\x01' + std::to_string(options.dialect) + '\x01' +
                      CharsetName(options.charset) + '\x01' + CharsetName(options.names);
    std::ostringstream name;
    name << std::hex << std::hash<std::string>{}(key) << ".fdb";
    fs::path dir = tmpRoot() / "templates";
    fs::create_directories(dir);
    fs::path target = dir / name.str();
    // An existing template is reused as is, without checking its contents.
    if (fs::exists(target))
        return target;

    std::ostringstream tmpName;
    // Building under a per-process name means other programs never see a half-built file at the
    // target name.
    tmpName << name.str() << "." << getpid() << ".tmp";
    fs::path tmp = dir / tmpName.str();
    std::error_code ec;
    // Clears a leftover from an earlier run that had the same process id.
    fs::remove(tmp, ec);
    std::string script;
    script += std::string("SET NAMES ") + CharsetName(options.names) + ";\n";
    script += "SET SQL DIALECT " + std::to_string(options.dialect) + ";\n";
    script += "CREATE DATABASE '" + tmp.string() + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET ";
    script += CharsetName(options.charset);
    script += ";\n" + schema + descriptions;
    // Runs on the embedded engine through TestDatabase::isql; the script carries its own SET
    // NAMES.
    runScript(script);
    // Another test program may have won the race; either copy is good.
    fs::rename(tmp, target, ec);
    if (ec)
        fs::remove(tmp, ec);
    return target;
}

} // namespace

TestDatabase::TestDatabase(DatabaseOptions options) : options_(std::move(options))
{
    // file_ must be set before templateFor runs, and must not exist yet, so isql sends the
    // template script without a CONNECT.
    file_ = dir_.path() / "fixture.fdb";
    fs::path tpl = templateFor(options_, [this](const std::string& script) { isql(script); });
    fs::copy_file(tpl, file_, fs::copy_options::overwrite_existing);
    // Mode 0660 replaces the copied mode, so the group can read and write the file as well.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write,
                    fs::perm_options::replace);
    if (options_.forServer) {
        std::string out;
        // A failed chown is a non-fatal test failure; the object is still built.
        int rc = runCommand("chown firebird:firebird " + shellQuote(file_.string()), &out);
        if (rc != 0)
            ADD_FAILURE() << "cannot hand " << file_ << " to the firebird user: " << out;
    }
}

TestDatabase::~TestDatabase()
{
    std::error_code ec;
    // Removes only the database file; dir_'s destructor then removes the rest of the folder.
    fs::remove(file_, ec);
}

std::string TestDatabase::isql(const std::string& script, bool expectSuccess, std::optional<Charset> names) const
{
    fs::path scriptFile = dir_.path() / "script.sql";
    std::string body = script;
    // Scripts run against an existing file connect first.
    if (fs::exists(file_))
        body = std::string("SET NAMES ") + CharsetName(names.value_or(options_.names)) + ";\nCONNECT '" +
               file_.string() + "' USER 'SYSDBA';\n" + script;
    writeFile(scriptFile, body);
    std::string out;
    // Embedded engine: no server, no password; -b stops at the first error.
    int rc = runCommand("env -u ISC_USER -u ISC_PASSWORD isql-fb -q -b -i " + shellQuote(scriptFile.string()), &out);
    fs::remove(scriptFile);
    // isql's exit code alone is not trusted; the output is also searched for "Statement failed".
    if (expectSuccess && (rc != 0 || out.find("Statement failed") != std::string::npos))
        ADD_FAILURE() << "isql failed (" << rc << "):\n" << out;
    return out;
}

} // namespace varnel::test
