// The XML writer: declaration, elements and indentation, escaping, the
// nesting checks, closing on the error path, and write failures.
#include "support/TestEnv.h"
#include "xml/XMLFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace varnel::test;

namespace {

// Every output file starts with these bytes: the declaration built from the constructor's version,
// encoding and empty extra part, then two CRLF pairs. The document cases compare against this
// prefix followed by their body.
const std::string kDecl = "<?xml version='1.0' encoding='UTF-8' ?>\r\n\r\n";

// The caller owns the returned writer; the document tests rely on its destruction or Close to
// finish the file.
std::unique_ptr<TXMLFile> open(const TempDir& dir, const char* name = "out.xml")
{
    return std::make_unique<TXMLFile>((dir / name).string(), "1.0", "UTF-8", "");
}

// Escaping -----------------------------------------------------------------

struct EscapeCase {
    // Used both as the printed parameter and as the generated test name, so it must be a valid
    // identifier and unique within the suite.
    const char* name;
    std::string text;
    std::string expected;
};

// GoogleTest picks up this overload when it prints a failing parameter, so a failure shows the
// case name rather than raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class XMLEscape : public ::testing::TestWithParam<EscapeCase> {};

// Escape is static and needs no open file. "One pass" means each input character is replaced once,
// so text that already holds entities is escaped again, as the alreadyEscaped case shows.
TEST_P(XMLEscape, EscapesInOnePass)
{
    EXPECT_EQ(TXMLFile::Escape(GetParam().text), GetParam().expected);
}

// CR becomes the reference &#13; while LF stays as it is. Multi-byte UTF-8 sequences pass through
// untouched. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, XMLEscape,
    ::testing::Values(
        EscapeCase{"empty", "", ""},
        EscapeCase{"plain", "ORDERS", "ORDERS"},
        EscapeCase{"ampersand", "a&b", "a&amp;b"},
        EscapeCase{"less", "a<b", "a&lt;b"},
        EscapeCase{"greater", "a>b", "a&gt;b"},
        EscapeCase{"apostrophe", "it's", "it&apos;s"},
        EscapeCase{"quote", "say \"hi\"", "say &quot;hi&quot;"},
        EscapeCase{"mixed", "x<y & 'z'", "x&lt;y &amp; &apos;z&apos;"},
        EscapeCase{"alreadyEscaped", "&amp;&lt;", "&amp;amp;&amp;lt;"},
        // The placeholder of a two-step replacement must survive as text.
        EscapeCase{"placeholderKept", "a__amp;__b", "a__amp;__b"},
        EscapeCase{"placeholderAndAmpersand", "__amp;__&", "__amp;__&amp;"},
        EscapeCase{"crAsReferenceLfKept", "a\r\nb\nc\r", "a&#13;\nb\nc&#13;"},
        EscapeCase{"utf8BytesKept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        EscapeCase{"onlySpecials", "&<>'\"", "&amp;&lt;&gt;&apos;&quot;"}),
    [](const auto& info) { return std::string(info.param.name); });

// Documents ----------------------------------------------------------------

struct DocCase {
    const char* name;
    // Receives the freshly opened writer. Whatever it leaves open must be closed by the writer
    // itself when the test finishes it.
    std::function<void(TXMLFile&)> build;
    std::string body; // the bytes after the declaration
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

class XMLDocument : public ::testing::TestWithParam<DocCase> {};

TEST_P(XMLDocument, WritesExactBytes)
{
    // The inner scope destroys the writer before the file is read, so the expected bytes include
    // the end tags written by the destructor.
    TempDir dir;
    {
        auto x = open(dir);
        GetParam().build(*x);
    }
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl + GetParam().body);
}

// Close must produce exactly what destruction produces. The reset after an explicit Close must
// append nothing.
TEST_P(XMLDocument, CloseWritesTheSameBytes)
{
    TempDir dir;
    auto x = open(dir);
    GetParam().build(*x);
    x->Close();
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl + GetParam().body);
    x.reset();
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl + GetParam().body);
}

// Each open level indents by the step, two spaces by default, and every line ends in CRLF.
INSTANTIATE_TEST_SUITE_P(
    Shapes, XMLDocument,
    ::testing::Values(
        DocCase{"declarationOnly", [](TXMLFile&) {}, ""},
        DocCase{"emptyRoot", [](TXMLFile& x) { x.StartRoot("database"); },
                "<database>\r\n</database>\r\n"},
        DocCase{"valueAtIndentation",
                [](TXMLFile& x) {
                    x.StartRoot("r");
                    x.WriteElement("a", "x<y & 'z'");
                },
                "<r>\r\n  <a>x&lt;y &amp; &apos;z&apos;</a>\r\n</r>\r\n"},
        DocCase{"emptyValue",
                [](TXMLFile& x) {
                    x.StartRoot("r");
                    x.WriteElement("table_description", "");
                },
                "<r>\r\n  <table_description></table_description>\r\n</r>\r\n"},
        DocCase{"attributesVerbatimOnValues",
                [](TXMLFile& x) {
                    x.StartRoot("r");
                    x.StartElement("c", "id=\"ignored\"");
                    // The attribute string given to StartElement does not appear in the output.
                    // The one given to WriteElement is copied without escaping, '<' included.
                    x.WriteElement("a", "v", "id=\"1\" k='<'");
                },
                "<r>\r\n  <c>\r\n    <a id=\"1\" k='<'>v</a>\r\n  </c>\r\n</r>\r\n"},
        DocCase{"lineBreaksInValue",
                [](TXMLFile& x) {
                    x.StartRoot("r");
                    // Escape leaves LF alone, yet the written value has CRLF for each LF. The CR
                    // of a CRLF pair therefore becomes "&#13;" followed by CRLF, and a lone CR
                    // becomes just "&#13;".
                    x.WriteElement("d", "one\ntwo\r\nthree\rfour");
                },
                "<r>\r\n  <d>one\r\ntwo&#13;\r\nthree&#13;four</d>\r\n</r>\r\n"},
        DocCase{"nestingAligned",
                [](TXMLFile& x) {
                    // Depth d gives 2*d spaces: src sits four levels deep and gets eight spaces.
                    // Every end tag lines up with its start tag.
                    x.StartRoot("database");
                    x.WriteElement("database_name", "/db/x.fdb");
                    x.StartElement("procedures");
                    x.StartElement("procedure");
                    x.StartElement("source");
                    x.WriteElement("src", "BEGIN");
                    x.EndElement("source");
                    x.EndElement("procedure");
                    x.EndElement("procedures");
                    x.EndElement("database");
                },
                "<database>\r\n"
                "  <database_name>/db/x.fdb</database_name>\r\n"
                "  <procedures>\r\n"
                "    <procedure>\r\n"
                "      <source>\r\n"
                "        <src>BEGIN</src>\r\n"
                "      </source>\r\n"
                "    </procedure>\r\n"
                "  </procedures>\r\n"
                "</database>\r\n"},
        DocCase{"emptyContainerOnConsecutiveLines",
                [](TXMLFile& x) {
                    // A container with no children is written as a start tag and an end tag on
                    // consecutive lines, never as a self-closing tag.
                    x.StartRoot("r");
                    x.StartElement("table_fields");
                    x.EndElement("table_fields");
                },
                "<r>\r\n  <table_fields>\r\n  </table_fields>\r\n</r>\r\n"},
        DocCase{"emptyNameEndsInnermost",
                [](TXMLFile& x) {
                    x.StartRoot("r");
                    x.StartElement("a");
                    // An empty name closes whatever is innermost, here a, so b returns to depth
                    // one.
                    x.EndElement("");
                    x.WriteElement("b", "1");
                },
                "<r>\r\n  <a>\r\n  </a>\r\n  <b>1</b>\r\n</r>\r\n"},
        DocCase{"threeLeftOpenClosedInnermostFirst",
                [](TXMLFile& x) {
                    // All three elements are left open. Finishing the writer writes their end tags
                    // innermost first, each at its own start tag's indentation.
                    x.StartRoot("database");
                    x.StartElement("tables");
                    x.StartElement("table");
                },
                "<database>\r\n  <tables>\r\n    <table>\r\n    </table>\r\n  </tables>\r\n</database>\r\n"},
        DocCase{"comment",
                [](TXMLFile& x) {
                    // A comment is allowed before the root, at column zero, and inside it,
                    // indented like an element. Its text gets one space on each side.
                    x.WriteComment("made by test");
                    x.StartRoot("r");
                    x.WriteComment("inside");
                },
                "<!-- made by test -->\r\n<r>\r\n  <!-- inside -->\r\n</r>\r\n"},
        DocCase{"indentationStep",
                [](TXMLFile& x) {
                    // The step must be set before StartRoot. Each level then adds four spaces, so
                    // b at depth two gets eight.
                    x.SetIndentationStep(4);
                    x.StartRoot("r");
                    x.StartElement("a");
                    x.WriteElement("b", "1");
                },
                "<r>\r\n    <a>\r\n        <b>1</b>\r\n    </a>\r\n</r>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The extra part is inserted verbatim just before "?>", so the caller supplies its own trailing
// space; with "standalone='yes' " the declaration ends in "yes' ?>".
TEST(XMLFile, ExtraPartIsWrittenVerbatim)
{
    TempDir dir;
    { TXMLFile x((dir / "e.xml").string(), "1.1", "UTF-8", "standalone='yes' "); }
    EXPECT_EQ(readFile(dir / "e.xml"), "<?xml version='1.1' encoding='UTF-8' standalone='yes' ?>\r\n\r\n");
}

TEST(XMLFile, TruncatesAnExistingFile)
{
    TempDir dir;
    // The thousand bytes already in the file are discarded when the writer opens it, leaving only
    // the declaration.
    writeFile(dir / "out.xml", std::string(1000, 'x'));
    { auto x = open(dir); }
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl);
}

// Refusals -----------------------------------------------------------------

TEST(XMLFile, ElementsBeforeTheRootAreRefused)
{
    // Both refusals happen before any bytes are written and leave the open-element stack empty.
    TempDir dir;
    {
        auto x = open(dir);
        try {
            x->StartElement("a");
            FAIL() << "no error";
        } catch (const EXMLError& e) {
            EXPECT_STREQ(e.what(), "XML ERROR: No root element defined");
        }
        try {
            x->WriteElement("a", "v");
            FAIL() << "no error";
        } catch (const EXMLError& e) {
            EXPECT_STREQ(e.what(), "XML ERROR: No root element defined");
        }
        EXPECT_TRUE(x->OpenElements().empty());
    }
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl);
}

TEST(XMLFile, MismatchedEndTagWritesNothingAndKeepsTheStack)
{
    TempDir dir;
    {
        auto x = open(dir);
        x->StartRoot("database");
        x->StartElement("table");
        x->StartElement("table_fields");
        try {
            // The mismatch is refused before anything is written. The stack keeps all three names,
            // and the indentation stays at 6, three levels times the step of 2, so finishing the
            // writer still closes every element.
            x->EndElement("table");
            FAIL() << "no error";
        } catch (const EXMLError& e) {
            EXPECT_STREQ(e.what(), "XML ERROR: end tag mismatch! Expected: </table>, found </table_fields>");
        }
        EXPECT_EQ(x->OpenElements(), (std::vector<std::string>{"database", "table", "table_fields"}));
        EXPECT_EQ(x->Indentation(), 6);
        // The comparison is case-sensitive.
        EXPECT_THROW(x->EndElement("TABLE_FIELDS"), EXMLError);
    }
    EXPECT_EQ(readFile(dir / "out.xml"),
              kDecl +
                  "<database>\r\n  <table>\r\n    <table_fields>\r\n"
                  "    </table_fields>\r\n  </table>\r\n</database>\r\n");
}

TEST(XMLFile, EndTagWithNothingOpenIsRefused)
{
    TempDir dir;
    auto x = open(dir);
    x->StartRoot("r");
    // Closing the root empties the stack. After that, both an empty name and a repeated root name
    // are refused, and Close adds nothing more.
    x->EndElement("r");
    EXPECT_THROW(x->EndElement(""), EXMLError);
    EXPECT_THROW(x->EndElement("r"), EXMLError);
    x->Close();
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl + "<r>\r\n</r>\r\n");
}

TEST(XMLFile, IndentationStepIsFixedOnceTheRootExists)
{
    TempDir dir;
    auto x = open(dir);
    x->StartRoot("r");
    try {
        // Refused once StartRoot has run; the step keeps its default of 2.
        x->SetIndentationStep(4);
        FAIL() << "no error";
    } catch (const EXMLError& e) {
        EXPECT_STREQ(e.what(), "ERROR: Indentation may only be changed before the root element is defined");
    }
    EXPECT_EQ(x->IndentationStep(), 2);
}

TEST(XMLFile, OperationsAfterCloseAreRefused)
{
    TempDir dir;
    auto x = open(dir);
    x->StartRoot("r");
    x->Close();
    // Writes after Close throw, and the reset that follows appends nothing to the finished file.
    x->Close(); // a second close does nothing
    EXPECT_THROW(x->WriteElement("a", "b"), EXMLError);
    x.reset();
    EXPECT_EQ(readFile(dir / "out.xml"), kDecl + "<r>\r\n</r>\r\n");
}

TEST(XMLFile, UnopenableFileNamesThePath)
{
    TempDir dir;
    // The parent directory does not exist, so the constructor throws with the full path in the
    // message.
    std::string name = (dir / "missing" / "out.xml").string();
    try {
        TXMLFile x(name, "1.0", "UTF-8", "");
        FAIL() << "no error";
    } catch (const EXMLError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not open file " + name);
    }
}

// Write failures -----------------------------------------------------------

TEST(XMLFileFailure, CloseReportsAFullDisk)
{
    // Opening /dev/full succeeds, but writes to it fail for lack of space. These small writes
    // report nothing, and the failure surfaces only when Close flushes.
    TXMLFile x("/dev/full", "1.0", "UTF-8", "");
    x.StartRoot("database");
    x.WriteElement("database_name", "x");
    try {
        x.Close();
        FAIL() << "no error";
    } catch (const EXMLError& e) {
        EXPECT_NE(std::string(e.what()).find("Could not write file /dev/full"), std::string::npos) << e.what();
    }
}

TEST(XMLFileFailure, LargeOutputFailsWhileWritingAndStaysFailed)
{
    TXMLFile x("/dev/full", "1.0", "UTF-8", "");
    x.StartRoot("database");
    // Ten values of 200 KiB, about 2 MB in all, push the failure into one of the WriteElement
    // calls rather than leaving it for Close.
    std::string big(200 * 1024, 'v');
    std::string first;
    try {
        for (int i = 0; i < 10; ++i)
            x.WriteElement("d", big);
        FAIL() << "no error";
    } catch (const EXMLError& e) {
        first = e.what();
        EXPECT_NE(first.find("/dev/full"), std::string::npos) << first;
    }
    // Every later operation reports the same failure.
    try {
        // The failure is sticky: later calls rethrow the identical message instead of retrying the
        // write.
        x.WriteElement("d", "x");
        FAIL() << "no error";
    } catch (const EXMLError& e) {
        EXPECT_EQ(e.what(), first);
    }
    EXPECT_THROW(x.EndElement("database"), EXMLError);
    EXPECT_THROW(x.Close(), EXMLError);
}

// The writer is destroyed inside the EXPECT_NO_THROW block with elements still open, so its
// destructor runs within the check.
TEST(XMLFileFailure, DestructorOnAFullDiskDoesNotThrow)
{
    // Open elements and a buffer that cannot be written: the destructor
    // must swallow the failure (a throwing destructor would terminate).
    EXPECT_NO_THROW({
        TXMLFile x("/dev/full", "1.0", "UTF-8", "");
        x.StartRoot("database");
        x.StartElement("tables");
        x.WriteElement("d", "x");
    });
}

TEST(XMLFileFailure, DestructorDuringUnwindingClosesTheDocument)
{
    TempDir dir;
    std::string name = (dir / "partial.xml").string();
    try {
        TXMLFile x(name, "1.0", "UTF-8", "");
        x.StartRoot("database");
        x.StartElement("views");
        x.StartElement("view");
        // Throwing while three elements are open makes the destructor run during unwinding. It
        // must still close views, view and database, leaving a well-formed partial file.
        throw std::runtime_error("database error");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(name), kDecl + "<database>\r\n  <views>\r\n    <view>\r\n    </view>\r\n  </views>\r\n</database>\r\n");
}

} // namespace
