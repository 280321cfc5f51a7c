// Names and descriptions in Cyrillic, Greek, CJK and Latin-1 letters, with
// typographic quotes, dashes, the euro sign and a CR LF, in databases whose
// own character set is UTF8, WIN1251 or NONE: the XML, read back by
// xmllint, gives every text exactly; the HTML carries every name and text.
// (The SQL script's round trip is RoundTripTest's.)
#include "ExportTestUtil.h"

#include "export/HTMLExport.h"
#include "export/HTMLText.h"
#include "export/XMLExport.h"
#include "xml/XMLFile.h"

namespace varnel::exporttest {
namespace {

using varnel::test::Charset;

struct CharsetCase {
    const char* name;
    Charset charset;
};

class UnicodeExport : public ExportTest, public ::testing::WithParamInterface<CharsetCase> {
protected:
    UnicodeExport()
        : ExportTest({.schema = "unicode.sql",
                      .descriptions = "unicode_descriptions.sql",
                      .charset = GetParam().charset,
                      .names = Charset::UTF8})
    {
    }

    // The string value of an XPath over the exported document, as xmllint
    // reads it.
    std::string XPath(const std::string& file, const std::string& path)
    {
        std::string out;
        EXPECT_EQ(varnel::test::runCommand("xmllint --xpath 'string(" + path + ")' '" + file + "' 2>&1", &out), 0)
            << path << ": " << out;
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Where the description of "kind owner member" (DescriptionsOf) is in
    // the document.
    static std::string PathOf(const std::string& key)
    {
        std::istringstream in(key);
        std::string kind, owner, member;
        in >> kind >> owner >> member;
        const std::string o = "\"" + owner + "\"", m = "\"" + member + "\"";
        if (kind == "relation")
            return "/database/tables/table[table_name=" + o + "]/table_description | /database/views/view[view_name=" +
                   o + "]/view_description";
        if (kind == "field")
            return "/database/tables/table[table_name=" + o + "]/table_fields/table_field[table_field_name=" + m +
                   "]/table_field_description | /database/views/view[view_name=" + o +
                   "]/view_fields/view_field[view_field_name=" + m + "]/view_field_description";
        if (kind == "procedure")
            return "/database/procedures/procedure[procedure_name=" + o + "]/procedure_description";
        return "/database/procedures/procedure[procedure_name=" + o +
               "]/procedure_parameters/procedure_parameter[procedure_parameter_name=" + m +
               "]/procedure_parameter_description";
    }
};

TEST_P(UnicodeExport, XmlGivesEveryTextExactlyAndHtmlCarriesThem)
{
    const auto described = DescriptionsOf(db_.path());
    ASSERT_EQ(described.at("relation Книги "), "Книги библиотеки — «каталог» за 5 €");
    ASSERT_EQ(described.at("field PLAIN_TABLE ID"), "Первая строка\r\nвторая — “строка” €");

    XMLExport(Cat(), Out("catalogue.xml"));
    std::string out;
    ASSERT_EQ(varnel::test::runCommand("xmllint --noout '" + Out("catalogue.xml") + "' 2>&1", &out), 0) << out;
    int texts = 0;
    for (const auto& [key, text] : described) {
        if (text == "<null>")
            continue;
        EXPECT_EQ(XPath(Out("catalogue.xml"), PathOf(key)), text) << key;
        ++texts;
    }
    EXPECT_EQ(texts, 13);

    HTMLExport(settings_, Cat(), Out("doc.html"));
    const std::string html = Read("doc.html");
    // The template's own CR LFs come out as CR CR LF.
    EXPECT_EQ(html.rfind("<html>\r\r\n\r\r\n<head>\r\r\n<meta charset=\"utf-8\">", 0), 0u);
    for (const auto& [key, text] : described) {
        std::string stored;
        varnel::io::AppendTextFileBytes(stored, RenderHTMLDescription(text));
        if (text != "<null>") {
            EXPECT_NE(html.find(stored), std::string::npos) << key;
        }
    }
    for (const char* name : {"Книги", "Τιμή", "書名", "Größe", "Café", "Обзор", "Поиск", "Запрос", "Ergebnis"})
        EXPECT_NE(html.find(name), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Databases, UnicodeExport,
                         ::testing::Values(CharsetCase{"utf8", Charset::UTF8}, CharsetCase{"win1251", Charset::WIN1251},
                                           CharsetCase{"none", Charset::NONE}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnel::exporttest
