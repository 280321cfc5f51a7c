// varnel-export as a program: on the embedded engine and through the
// local server, every exit status, repeated object scripts, a settings
// file, --system-data, and the progress shown only on a terminal. The
// documents are compared with the exporters' golden files.
#include "export/ExportTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnel::clitest {
namespace {

using namespace varnel::test;
using varnel::exporttest::ExpectGolden;

// Passed as SOURCE_DATE_EPOCH on every Run, so the date the program stamps is fixed and the golden
// files can match byte for byte.
constexpr const char* kEpoch = "1078617600"; // 2004/03/07

// Makes one POSIX shell word. Each embedded quote becomes '\'' (close the quote, escaped quote,
// reopen), so a'b becomes 'a'\''b'. Names with spaces, such as "odd names", and non-ASCII names
// then reach the program as a single argument.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The tests run the built executable from the build tree, so they check argument parsing and exit
// status as a user sees them.
std::string Program() { return std::string(VARNEL_BINARY_DIR) + "/bin/varnel-export"; }

struct Result {
    // Stays -1 only if runCommand never sets it.
    int status = -1;
    std::string out; // stdout
    std::string err; // stderr
};

class VarnelExport : public ::testing::Test {
protected:
    // Runs the program with the arguments (each quoted for the shell), a
    // clean ISC_USER / ISC_PASSWORD and the fixed date, plus env entries.
    Result Run(const std::vector<std::string>& args, const std::string& env = "")
    {
        // env -u drops any ISC_USER / ISC_PASSWORD inherited from the test runner, so a login
        // comes only from the arguments or from env. The env string is inserted unquoted, so
        // callers must quote their values, as the server tests do.
        std::string cmd = "env -u ISC_USER -u ISC_PASSWORD SOURCE_DATE_EPOCH=" + std::string(kEpoch) + " " + env +
                          " " + Quote(Program());
        for (const std::string& a : args)
            cmd += " " + Quote(a);
        // stdout and stderr go to separate files because runCommand merges the streams it
        // captures.
        const std::string outFile = (dir / "stdout.txt").string();
        const std::string errFile = (dir / "stderr.txt").string();
        Result r;
        // A subshell: runCommand adds its own 2>&1 at the end.
        r.status = runCommand("(" + cmd + " >" + Quote(outFile) + " 2>" + Quote(errFile) + ")");
        r.out = readFile(outFile);
        r.err = readFile(errFile);
        // Removed so that a second Run in the same test cannot read a leftover from the first.
        std::filesystem::remove(outFile);
        std::filesystem::remove(errFile);
        return r;
    }
    // Paths handed to the program and read back all lie in the per-test temporary directory.
    std::string Out(const std::string& name) const { return (dir / name).string(); }
    std::string Read(const std::string& name) const { return readFile(dir / name); }

    // A new directory for each test, so the documents of one test never meet another's.
    TempDir dir;
};

TEST_F(VarnelExport, EmbeddedWritesTheThreeDocuments)
{
    TestDatabase db;
    // One embedded run, given a file path and no user, writes all three formats.
    Result r = Run({"-d", db.path(), "--html", Out("defaults.html"), "--xml", Out("catalogue.xml"), "--sql",
                    Out("descriptions.sql")});
    // ASSERT stops the test here: the golden comparisons would only add noise when the documents
    // were never written. The program's stderr is shown with the failure.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Not a terminal: nothing but errors on stderr.
    EXPECT_EQ(r.err, "");
    ExpectGolden("defaults.html", Read("defaults.html"), db.path());
    ExpectGolden("catalogue.xml", Read("catalogue.xml"), db.path());
    ExpectGolden("descriptions.sql", Read("descriptions.sql"), db.path());
}

TEST_F(VarnelExport, ObjectScriptsRepeat)
{
    TestDatabase db;
    // The spec has the form kind:NAME=FILE. Both option forms are mixed (separate argument and
    // --object-sql=), and one name contains a space, to show that the option repeats and each spec
    // is parsed whole.
    Result r = Run({"-d", db.path(), "--object-sql", "procedure:P_ORDERS=" + Out("DESC_P_ORDERS.sql"),
                    "--object-sql=table:EMPTY_DOC=" + Out("DESC_EMPTY_DOC.sql"), "--object-sql",
                    "table:odd names=" + Out("odd.sql")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each line ends in CRLF: one COMMENT per described object, then COMMIT and a blank line.
    EXPECT_EQ(Read("DESC_P_ORDERS.sql"),
              "COMMENT ON PROCEDURE \"P_ORDERS\" IS _UTF8 'Orders of one customer above an amount';\r\n"
              "COMMENT ON PROCEDURE PARAMETER \"P_ORDERS\".\"CUST\" IS _UTF8 'Customer id';\r\n"
              "COMMENT ON PROCEDURE PARAMETER \"P_ORDERS\".\"AMOUNT\" IS _UTF8 'Order amount';\r\n"
              "COMMIT;\r\n\r\n");
    // A table without descriptions still gets a script containing only the COMMIT.
    EXPECT_EQ(Read("DESC_EMPTY_DOC.sql"), "COMMIT;\r\n\r\n");
    // rfind(text, 0) == 0 is a starts-with test, so only the table's own line is checked.
    EXPECT_EQ(Read("odd.sql").rfind("COMMENT ON TABLE \"odd names\" IS _UTF8 'Quoted identifiers';\r\n", 0), 0u);
}

TEST_F(VarnelExport, UnknownObjectIsAnError)
{
    TestDatabase db;
    Result r = Run({"-d", db.path(), "--object-sql", "view:ORDERS=" + Out("v.sql")});
    EXPECT_EQ(r.status, 1);
    // Status 1, and the message names the output file, reporting that it is empty.
    EXPECT_EQ(r.err, "varnel-export: No view ORDERS in the database (" + Out("v.sql") + " is empty)\n");
}

// Names in any script are given and reported in UTF-8.
TEST_F(VarnelExport, UnicodeNamesInObjectScriptsAndMessages)
{
    // A separate database whose names and descriptions are stored as UTF-8, built with designated
    // initializers.
    TestDatabase db({.schema = "unicode.sql", .descriptions = "unicode_descriptions.sql",
                     .names = Charset::UTF8});
    Result r = Run({"-d", db.path(), "--object-sql", "procedure:Поиск=" + Out("p.sql")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("p.sql"), "COMMENT ON PROCEDURE \"Поиск\" IS _UTF8 'Ищет книги';\r\n"
                             "COMMENT ON PROCEDURE PARAMETER \"Поиск\".\"Запрос\" IS _UTF8 'Строка поиска';\r\n"
                             "COMMENT ON PROCEDURE PARAMETER \"Поиск\".\"Ergebnis\" IS _UTF8 'Anzahl der Treffer';\r\n"
                             "COMMIT;\r\n\r\n");
    // The error message must carry the UTF-8 name unchanged.
    r = Run({"-d", db.path(), "--object-sql", "view:Книги=" + Out("v.sql")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnel-export: No view Книги in the database (" + Out("v.sql") + " is empty)\n");
}

TEST_F(VarnelExport, SettingsFileShapesTheHTML)
{
    TestDatabase db;
    // A settings file as the window writes it: TOC on, before the end.
    SettingsValues s;
    // These two values are written through SettingsValues::Save, so the file has the same form the
    // window writes.
    s.SetBool(Setting::TOC_CreateTOC, true);
    s.SetInt(Setting::TOC_Position, 1);
    s.Save(Out("settings.ini"));
    Result r = Run({"-d", db.path(), "-s", Out("settings.ini"), "--html", Out("toc_before_end.html")});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectGolden("toc_before_end.html", Read("toc_before_end.html"), db.path());
}

TEST_F(VarnelExport, SystemDataWhateverTheSettingsFileSays)
{
    TestDatabase db;
    SettingsValues s;
    // The file explicitly turns system data off, so the --system-data run shows that the option
    // wins over the file.
    s.SetBool(Setting::Settings_SystemData, false);
    s.Save(Out("settings.ini"));
    Result plain = Run({"-d", db.path(), "-s", Out("settings.ini"), "--xml", Out("plain.xml")});
    Result system = Run({"-d", db.path(), "-s", Out("settings.ini"), "--system-data", "--xml", Out("system.xml"),
                         "--html", Out("system.html")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(system.status, 0) << system.err;
    // RDB$RELATIONS must appear nowhere in the plain document, but must appear in both the XML and
    // the HTML of the system run.
    EXPECT_EQ(Read("plain.xml").find("RDB$RELATIONS"), std::string::npos);
    EXPECT_NE(Read("system.xml").find("<table_name>RDB$RELATIONS</table_name>"), std::string::npos);
    EXPECT_NE(Read("system.html").find("<h2>RDB$RELATIONS</h2>"), std::string::npos);
}

// The arguments are built by a function because they depend on the database path and the temporary
// directory, which exist only when the test runs.
struct FailureCase {
    const char* name;
    std::function<std::vector<std::string>(const std::string& db, const TempDir& dir)> args;
    // Only a prefix is fixed, since operating-system text and paths follow it.
    const char* message; // start of the message after "varnel-export: "
};

class VarnelExportFailure : public VarnelExport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VarnelExportFailure, EndsWithStatusOneAndTheMessage)
{
    TestDatabase db;
    Result r = Run(GetParam().args(db.path(), dir));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Starts-with check on the message, then a check that it ends in a newline; stdout must stay
    // empty on failure.
    EXPECT_EQ(r.err.rfind(std::string("varnel-export: ") + GetParam().message, 0), 0u) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
}

// Ways to fail: a database file that was never created; documents under a "no" subdirectory that
// does not exist; /dev/full, which opens but fails every write with ENOSPC; and a settings file
// that is not there. The HTML writer reports "create" and the XML writer "open", so the messages
// differ.
const FailureCase kFailures[] = {
    {"MissingDatabase",
     [](const std::string&, const TempDir& d) {
         return std::vector<std::string>{"-d", (d / "missing.fdb").string(), "--xml", (d / "a.xml").string()};
     },
     "ISC ERROR CODE:"},
    {"DocumentNotCreatable",
     [](const std::string& db, const TempDir& d) {
         return std::vector<std::string>{"-d", db, "--html", (d / "no" / "a.html").string()};
     },
     "Could not create file "},
    {"FullDisk",
     [](const std::string& db, const TempDir&) {
         return std::vector<std::string>{"-d", db, "--sql", "/dev/full"};
     },
     "Could not write file /dev/full: No space left on device"},
    {"XMLNotOpenable",
     [](const std::string& db, const TempDir& d) {
         return std::vector<std::string>{"-d", db, "--xml", (d / "no" / "a.xml").string()};
     },
     "Could not open file "},
    {"MissingSettingsFile",
     [](const std::string& db, const TempDir& d) {
         return std::vector<std::string>{"-d", db, "-s", (d / "none.ini").string(), "--xml", (d / "a.xml").string()};
     },
     "Could not open settings file "},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Program, VarnelExportFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// Without the client library, or with one that lacks an entry point, the
// program ends with status 1 and names what is missing.
TEST_F(VarnelExport, MissingClientLibraryOrEntryPointIsAnError)
{
    TestDatabase db;
    // The directory does not exist, so loading the library from this path fails.
    const std::string absent = (dir / "absent" / "libfbclient.so.2").string();
    // The first case has no library at all; the second is a build-provided fake that lacks an
    // entry point, and the message names the missing function.
    for (const auto& [library, message] :
         std::vector<std::pair<std::string, std::string>>{
             {absent, "InterBase Client GDS32.DLL is not installed"},
             {VARNEL_FAKECLIENT_MISSING, "Unable to locate DLL import isc_dsql_prepare"}}) {
        Result r = Run({"-d", db.path(), "--xml", Out("a.xml"), "--sql", Out("a.sql")},
                       "VARNEL_FBCLIENT=" + Quote(library));
        EXPECT_EQ(r.status, 1) << library;
        EXPECT_EQ(r.err, "varnel-export: " + message + "\n") << library;
        EXPECT_EQ(r.out, "");
        // a.sql is never created, so the program fails before it writes a document.
        EXPECT_FALSE(std::filesystem::exists(Out("a.sql"))) << library;
    }
}

TEST_F(VarnelExport, UsageErrorsEndWithStatusTwoAndTheUsage)
{
    // Three usage errors: no arguments, no database, and an unknown option. Each must give status
    // 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--html", "a.html"},
          std::vector<std::string>{"-d", "db", "--frobnicate"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The usage follows a newline, so a message line comes first on stderr.
        EXPECT_NE(r.err.find("\nusage: varnel-export -d DATABASE [-u USER] [-p PASSWORD]"), std::string::npos)
            << r.err;
    }
}

TEST_F(VarnelExport, HelpAndVersionAnswerOnStandardOutput)
{
    // --help writes to stdout with status 0 and lists the --object-sql syntax; --version prints
    // only the name and the number.
    Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: varnel-export -d DATABASE", 0), 0u);
    EXPECT_NE(help.out.find("--object-sql table|view|procedure:NAME=FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnel-export 1.0.11\n");
}

// Progress goes to a terminal only: under a pseudo terminal (script) the
// section reports overwrite one line; the documents are the same.
TEST_F(VarnelExport, ProgressOnlyOnATerminal)
{
    TestDatabase db;
    // Built by hand rather than through Run, with 2>&1 inside, so that progress on stderr reaches
    // the pseudo terminal that script records.
    std::string inner = "env -u ISC_USER -u ISC_PASSWORD " + Quote(Program()) + " -d " + Quote(db.path()) +
                        " --xml " + Quote(Out("tty.xml")) + " 2>&1";
    std::string shown;
    // script -q suppresses its own banners, -e returns the child's status, and /dev/null discards
    // the typescript; everything shown lands in shown.
    ASSERT_EQ(runCommand("script -qec " + Quote(inner) + " /dev/null", &shown), 0) << shown;
    // Each report starts with a carriage return and rewrites one line, counting Tables from 0 to 5
    // and ending with Procedures 3.
    EXPECT_NE(shown.find("\rXML: Tables 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rXML: Tables 5"), std::string::npos);
    EXPECT_NE(shown.find("\rXML: Procedures 3"), std::string::npos);
    // The line is blanked at the end.
    const std::string last = "XML: Procedures 3";
    // The final report, "XML: Procedures 3" (17 characters), is overwritten with 17 spaces between
    // two carriage returns.
    EXPECT_NE(shown.find("\r" + std::string(last.size(), ' ') + "\r"), std::string::npos);
    // No newline at all, so the progress never scrolls and no error line was printed.
    EXPECT_EQ(shown.find('\n'), std::string::npos);

    Result quiet = Run({"-d", db.path(), "--xml", Out("pipe.xml")});
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // The same export through a pipe is silent, and the two documents must match byte for byte.
    EXPECT_EQ(Read("tty.xml"), Read("pipe.xml"));
}

// Through the local server on 127.0.0.1: options, the environment's
// ISC_USER / ISC_PASSWORD, and a wrong password that never shows.
class VarnelExportServer : public VarnelExport {
protected:
    // Starts the local server only if it is not already up. The ASSERT in SetUp ends the test when
    // the server does not start.
    void SetUp() override
    {
        if (!serverRunning()) {
            ASSERT_TRUE(startServer()) << "the local Firebird server does not start";
        }
    }
    // Adds -r only when the configured login has a role.
    std::vector<std::string> RoleArgs() const
    {
        return serverLogin().role.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-r", serverLogin().role};
    }
};

TEST_F(VarnelExportServer, LoginByOptionsOrEnvironment)
{
    // forServer gives serverName() in host:path form for the -d option.
    TestDatabase db({.forServer = true});
    const ServerLogin& login = serverLogin();
    std::vector<std::string> args = {"-d", db.serverName(), "-u", login.user, "-p", login.password, "--xml",
                                     Out("catalogue.xml")};
    for (const std::string& a : RoleArgs())
        args.push_back(a);
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // database_name is the path without the server.
    ExpectGolden("catalogue.xml", Read("catalogue.xml"), db.path());

    std::vector<std::string> envArgs = {"-d", db.serverName(), "--sql", Out("descriptions.sql")};
    for (const std::string& a : RoleArgs())
        envArgs.push_back(a);
    // No -u or -p this time, so the login must come from ISC_USER and ISC_PASSWORD, which Run
    // otherwise clears.
    Result e = Run(envArgs, "ISC_USER=" + Quote(login.user) + " ISC_PASSWORD=" + Quote(login.password));
    ASSERT_EQ(e.status, 0) << e.err;
    ExpectGolden("descriptions.sql", Read("descriptions.sql"), db.path());
}

TEST_F(VarnelExportServer, WrongPasswordIsAnErrorThatNeverShowsIt)
{
    TestDatabase db({.forServer = true});
    // The wrong password is searched for in every output stream: first given with -p, then through
    // ISC_PASSWORD.
    const std::string wrong = "Wr0ngPassw0rd";
    Result r = Run({"-d", db.serverName(), "-u", serverLogin().user, "-p", wrong, "--xml", Out("a.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnel-export: "), std::string::npos);
    EXPECT_EQ(r.err.find(wrong), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(wrong), std::string::npos);
    Result env = Run({"-d", db.serverName(), "-u", serverLogin().user, "--xml", Out("b.xml")},
                     "ISC_PASSWORD=" + wrong);
    EXPECT_EQ(env.status, 1);
    EXPECT_EQ(env.err.find(wrong), std::string::npos) << env.err;
}

} // namespace
} // namespace varnel::clitest
