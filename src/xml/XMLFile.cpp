/*
 * Implements TXMLFile on top of a TTextWriter. Each call formats one complete line with FIndent
 * leading blanks and writes it at once, while FOpen holds the open element names for closing and
 * for checking end tags. StartRoot must come before any element; element writes check the root
 * flag and the writer's usable state before writing. Close and the destructor both close the
 * remaining elements through EndElement.
 */
#include "xml/XMLFile.h"

namespace {

// Handed to the writer as its error callback, so failures it reports through it reach the caller
// as EXMLError.
[[noreturn]] void RaiseXMLError(const std::string& Message)
{
    throw EXMLError(Message);
}

} // namespace

TXMLFile::TXMLFile(const std::string& FileName, const std::string& Version,
                   const std::string& Encoding, const std::string& Extra)
    : FWriter(RaiseXMLError, FileName, "XML ERROR: file " + FileName + " is closed")
{
    if (!FWriter.Create(FileName))
        throw EXMLError("Could not open file " + FileName);
    // For example, version "1.0", encoding "UTF-8" and an empty Extra give "<?xml version='1.0'
    // encoding='UTF-8' ?>", with a blank before "?>".
    WriteLine("<?xml version='" + Version + "' encoding='" + Encoding + "' " + Extra + "?>");
    WriteLine("");
}

TXMLFile::~TXMLFile() noexcept
{
    // After a failure nothing more is written and only the file is closed.
    if (FWriter.IsOpen() && !FWriter.Failed()) {
        try {
            while (!FOpen.empty())
                EndElement();
        } catch (...) {
            // Nothing can be reported from here; Close() is the way to learn
            // about a failure.
        }
    }
    FWriter.CloseQuietly();
}

void TXMLFile::StartRoot(const std::string& Name)
{
    // The flag is set first so StartElement's root check passes; from now on the indentation step
    // is fixed.
    FRoot = true;
    StartElement(Name, "");
}

void TXMLFile::StartElement(const std::string& Name, const std::string& /*Attributes*/)
{
    CheckRoot();
    CheckUsable();
    // For example, at indent 2 "item" gives "  <item>"; the name is written unescaped.
    WriteLine(std::string(FIndent, ' ') + "<" + Name + ">");
    FOpen.push_back(Name);
    FIndent += FIndentStep;
}

void TXMLFile::EndElement(const std::string& Name)
{
    CheckUsable();
    if (FOpen.empty())
        throw EXMLError("XML ERROR: No open element to end");
    // Both checks come before any write, so a refused call leaves the element stack and the
    // indentation unchanged.
    if (!Name.empty() && Name != FOpen.back())
        throw EXMLError("XML ERROR: end tag mismatch! Expected: </" + Name + ">, found </" +
                        FOpen.back() + ">");
    PopElement();
}

void TXMLFile::PopElement()
{
    // The indentation is reduced before writing, so the end tag lines up with its start tag.
    FIndent -= FIndentStep;
    WriteLine(std::string(FIndent, ' ') + "</" + FOpen.back() + ">");
    FOpen.pop_back();
}

void TXMLFile::WriteElement(const std::string& Name, const std::string& Value,
                            const std::string& Attributes)
{
    CheckRoot();
    CheckUsable();
    std::string line(FIndent, ' ');
    line += '<';
    line += Name;
    // Attributes are written verbatim; only the value is escaped.
    if (!Attributes.empty()) {
        line += ' ';
        line += Attributes;
    }
    line += '>';
    line += Escape(Value);
    line += "</";
    line += Name;
    line += '>';
    WriteLine(line);
}

void TXMLFile::WriteComment(const std::string& Text)
{
    CheckUsable();
    // The comment text is written as given, without escaping.
    WriteLine(std::string(FIndent, ' ') + "<!-- " + Text + " -->");
}

void TXMLFile::SetIndentationStep(int Step)
{
    if (FRoot)
        throw EXMLError("ERROR: Indentation may only be changed before the root element is defined");
    if (Step < 0)
        throw EXMLError("ERROR: Indentation step must not be negative");
    FIndentStep = Step;
}

void TXMLFile::Close()
{
    if (!FWriter.IsOpen())
        return;
    try {
        // If closing an element throws, the file is still closed quietly and the error is raised
        // again; otherwise the writer's Close reports any failure.
        while (!FOpen.empty())
            EndElement();
    } catch (...) {
        FWriter.CloseQuietly();
        throw;
    }
    FWriter.Close();
}

std::string TXMLFile::Escape(std::string_view Text)
{
    std::string out;
    // Space is reserved for about one extra character per eight, e.g. 90 for an 80-character text.
    out.reserve(Text.size() + Text.size() / 8);
    // Runs without a special character are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char* entity;
        switch (Text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\'': entity = "&apos;"; break;
        case '"': entity = "&quot;"; break;
        // A raw CR would reach a parser as a line break of its own (CR LF
        // read back as two breaks); the reference keeps it a CR.
        case '\r': entity = "&#13;"; break;
        default: continue;
        }
        // For example, "a<b": at i = 1 "a" and "&lt;" are appended and run becomes 2, then the
        // tail adds "b", giving "a&lt;b".
        out.append(Text.data() + run, i - run);
        out += entity;
        run = i + 1;
    }
    out.append(Text.data() + run, Text.size() - run);
    return out;
}

void TXMLFile::CheckRoot() const
{
    if (!FRoot)
        throw EXMLError("XML ERROR: No root element defined");
}

void TXMLFile::WriteLine(std::string_view Text)
{
    FWriter.Write(Text);
    // Only LF is written here; the writer stores it as CR LF.
    FWriter.Write("\n");
}
