/*
 * Checks how manifest text becomes file items, which items and texts are refused, and how printed
 * manifests read back. Most tests pass text through parseManifest, which tries a quick reader for
 * the plain shape and falls back to the full XML parser. The two must agree, so one test runs a
 * list of edge cases through both and compares the results. The last tests cover the opening-bytes
 * check and the writer, whose two styles print different sets of attributes.
 */
#include "engine/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channel_config.h"
#include "engine/manifest_writer.h"
#include "engine/xml_text.h"

namespace {

// Serves texts that must be well-formed, even when they give no items. It uses EXPECT_TRUE because
// the ASSERT macros return without a value and cannot be used in a function that returns one.
std::vector<FileItem> parse(const std::string& text,
                            VariantSupport variants = VariantSupport::kOff) {
    std::vector<FileItem> items;
    EXPECT_TRUE(parseManifest(text.data(), text.size(), variants, items)) << text;
    return items;
}

// The elements go in as they are, without escaping, so a case can hold entities, broken markup or
// a NUL.
std::string manifestOf(const std::string& fileElements) {
    return "<s3ver><programe>" + fileElements + "</programe></s3ver>";
}

// The file and path are lowered while the name and check keep their case.
TEST(Manifest, ReadsEveryAttribute) {
    auto items = parse(
        manifestOf("<file name=\"Map\" ver=\"3\" file=\"Data/Map.PAK\" path=\"Res/X\" init=\"0\" "
                   "check=\"0123456789abcdef0123456789ABCDEF\" igorneFile=\"1\" unzip=\"1\" "
                   "size=\"2048\" verdata=\"skins\"/>"),
        VariantSupport::kOn);
    ASSERT_EQ(items.size(), 1u);
    const FileItem& item = items[0];
    EXPECT_EQ(item.name, "Map");
    EXPECT_EQ(item.version, 3);
    EXPECT_EQ(item.file, "data/map.pak");
    EXPECT_EQ(item.path, "res/x");
    EXPECT_TRUE(item.init);  // the value is not read
    EXPECT_EQ(item.check, "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(item.igorneFile, "1");
    EXPECT_EQ(item.unzip, "1");
    EXPECT_EQ(item.size, "2048");
    EXPECT_EQ(item.verdata, "skins");
    EXPECT_TRUE(item.staged.empty());
    EXPECT_EQ(localFileName(item), "map.pak");
    // Only the last component of file counts for the target: "data/map.pak" gives "map.pak", which
    // goes below the item's path "res/x".
    EXPECT_EQ(targetPath("/games/", item), "/games/res/x/map.pak");
}

// The helper's default is VariantSupport::kOff, so the attribute is present in the text but the
// item's field stays empty.
TEST(Manifest, VariantSetsAreReadOnlyWhenSupported) {
    auto items = parse(manifestOf("<file name=\"a\" ver=\"1\" file=\"a\" verdata=\"skins\"/>"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].verdata, "");
}

TEST(Manifest, VersionsReadLikeTheCLibrary) {
    // Digits are read up to the first other character, and text without a number gives 0.
    // 4294967297 is 2^32 + 1 and wraps to 1 in 32 bits. An empty ver still counts as present, so
    // its item is kept with version 0, unlike an item with no ver at all.
    const std::pair<const char*, int32_t> cases[] = {{"12abc", 12}, {"abc", 0}, {"  -7", -7},
                                                     {"+3", 3},     {"", 0},    {"4294967297", 1}};
    for (auto [text, version] : cases) {
        auto items =
            parse(manifestOf(std::string("<file name=\"a\" file=\"a\" ver=\"") + text + "\"/>"));
        ASSERT_EQ(items.size(), 1u) << text;
        EXPECT_EQ(items[0].version, version) << text;
    }
}

TEST(Manifest, LeavesOutIncompleteAndEscapingItems) {
    // Each element stands alone in its manifest, so an empty result means that very item was left
    // out while the text itself still parsed. The quote in the path is written as an entity, so
    // the check on paths has to see the decoded value.
    const std::pair<const char*, const char*> cases[] = {
        {"no name", "<file ver=\"1\" file=\"a\"/>"},
        {"no ver", "<file name=\"a\" file=\"a\"/>"},
        {"no file", "<file name=\"a\" ver=\"1\"/>"},
        {"attribute names are exact", "<file Name=\"a\" ver=\"1\" file=\"a\"/>"},
        {"path up two levels", "<file name=\"a\" ver=\"1\" file=\"a\" path=\"..\\..\"/>"},
        {"drive in file", "<file name=\"a\" ver=\"1\" file=\"C:/x.dll\"/>"},
        {"up inside file", "<file name=\"a\" ver=\"1\" file=\"data/../../x.dll\"/>"},
        {"quote in path", "<file name=\"a\" ver=\"1\" file=\"a\" path=\"x&quot;y\"/>"},
        {"colon in path", "<file name=\"a\" ver=\"1\" file=\"a\" path=\"x:y\"/>"},
    };
    for (auto [name, element] : cases) {
        EXPECT_TRUE(parse(manifestOf(element)).empty()) << name;
    }
    // Dots that do not make a ".." component are ordinary names.
    EXPECT_EQ(
        parse(manifestOf("<file name=\"a\" ver=\"1\" file=\"..a/b..\" path=\"...\"/>")).size(), 1u);
}

TEST(Manifest, OnlyFileElementsBelowTheFirstChildCount) {
    // The list and its file elements match in any case, and other elements between them are passed
    // over. The second list is not read, because only the root's first child element is looked at.
    auto items = parse(
        "<s3ver><PROGRAME><File name=\"one\" ver=\"1\" file=\"1\"/><note/>"
        "<FILE name=\"two\" ver=\"2\" file=\"2\"/></PROGRAME>"
        "<programe><file name=\"later\" ver=\"1\" file=\"3\"/></programe></s3ver>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "one");
    EXPECT_EQ(items[1].name, "two");

    // Unlike the list, the root must match in case. A wrong root or a wrong first child is no
    // error: the text parses and gives no items.
    EXPECT_TRUE(parse("<S3VER><programe><file name=\"a\" ver=\"1\" file=\"a\"/></programe></S3VER>")
                    .empty());
    EXPECT_TRUE(parse("<s3ver><other/><programe><file name=\"a\" ver=\"1\" file=\"a\"/>"
                      "</programe></s3ver>")
                    .empty());
}

TEST(Manifest, AppendsInDocumentOrder) {
    // Starting with one item shows that parsing appends and leaves what the caller already had in
    // place.
    std::vector<FileItem> items(1);
    std::string text = manifestOf(
        "<file name=\"b\" ver=\"1\" file=\"b\"/><file name=\"a\" ver=\"1\" file=\"a\"/>");
    ASSERT_TRUE(parseManifest(text.data(), text.size(), VariantSupport::kOff, items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].name, "b");
    EXPECT_EQ(items[2].name, "a");
}

TEST(Manifest, TextsThatAreNotWellFormedAppendNothing) {
    const std::string cases[] = {
        manifestOf("<file name=\"a\" ver=\"1\" file=\"a\">"),
        "<s3ver><programe><file name=\"a\" ver=\"1\" file=\"a\"/></programe>",
        "<s3ver><programe a=\"1\" a=\"2></programe></s3ver>",
        std::string(200, '<'),
        // Texts that end inside markup are read up to their last byte, not past it.
        "<s3ver><?",
        "<s3ver><!--",
        "<s3ver><![CDATA[",
        "<s3ver><!x",
        // Deeper nesting than any manifest has is refused before parsing.
        "<s3ver>" +
            [] {
                // Every tag is closed again, so the depth is the one reason to refuse this text.
                std::string deep;
                for (int i = 0; i < 1000; ++i)
                    deep += "<a>";
                for (int i = 0; i < 1000; ++i)
                    deep += "</a>";
                return deep;
            }() +
            "</s3ver>",
    };
    for (const std::string& text : cases) {
        std::vector<FileItem> items;
        EXPECT_FALSE(parseManifest(text.data(), text.size(), VariantSupport::kOff, items))
            << text.substr(0, 80);
        // The text without its closing root tag is the telling case: the quick reader has already
        // appended item "a" when it finds the end missing. parseManifest must cut the list back to
        // its earlier size before the full parser has its turn.
        EXPECT_TRUE(items.empty());
    }
}

// Puts the levels between open and close, with inner at the bottom: two levels around "x" give
// open, "<b><b>x</b></b>", close. The pieces are joined as given, so a caller can leave the outer
// tags unbalanced.
std::string nested(const std::string& open, int levels, const std::string& inner,
                   const std::string& close) {
    std::string text = open;
    for (int i = 0; i < levels; ++i) {
        text += "<b>";
    }
    text += inner;
    for (int i = 0; i < levels; ++i) {
        text += "</b>";
    }
    return text + close;
}

// However the nesting is spelled, the reader counts it as the parser would;
// a text past the limit is refused, never handed to the parser's recursion.
TEST(Manifest, DeepNestingIsRefusedHoweverItIsSpelled) {
    // In the first two cases a depth count that took a quote in an element name for the start of a
    // value would skip ahead to the matching quote in the innermost element. It would then miss
    // all 200000 levels between them.
    const std::pair<const char*, std::string> cases[] = {
        {"a quote in an element name", nested("<s3ver><a\">", 200000, "<c\"/>", "</a\"></s3ver>")},
        {"an apostrophe in an element name",
         nested("<s3ver><a'>", 200000, "<c'/>", "</a'></s3ver>")},
        {"an unclosed quote in an attribute-like name",
         nested("<s3ver><a b\"=\"x>", 200000, "", "</s3ver>")},
        {"a byte-order mark first", nested("\xEF\xBB\xBF<s3ver>", 200000, "", "</s3ver>")},
        {"a document type with brackets",
         nested("<!DOCTYPE s3ver [<!ENTITY x \"[\">]><s3ver>", 200000, "", "</s3ver>")},
    };
    for (const auto& [name, text] : cases) {
        std::vector<FileItem> items;
        EXPECT_FALSE(parseManifest(text.data(), text.size(), VariantSupport::kOff, items)) << name;
        std::string id;
        // The channel version reader gets the same texts, since it must refuse them as well.
        EXPECT_FALSE(readChannelVersion(text.data(), text.size(), id)) << name;
    }
}

TEST(Manifest, MarkupInsideValuesCommentsAndDataDoesNotCountAsNesting) {
    // These 100 opened and closed tags are placed in a comment, a data section, a processing
    // instruction and an attribute value, where none of them is an element.
    const std::string inner = nested("", 100, "", "");
    const std::string text = "<s3ver><!-- " + inner + " --><programe><![CDATA[" + inner + "]]>" +
                             "<?pi " + inner + "?><file name=\"" + inner +
                             "\" ver='1' file='x' path=\"a>b\"/></programe></s3ver>";
    std::vector<FileItem> items;
    ASSERT_TRUE(parseManifest(text.data(), text.size(), VariantSupport::kOff, items));
    ASSERT_EQ(items.size(), 1u);
    // The value must come back whole, with its angle brackets untouched.
    EXPECT_EQ(items[0].name, inner);
    // With the root this makes exactly XmlText::kMaxDepth levels, the deepest text still accepted.
    // It has no programe list, so the result shows only that it parses.
    const std::string deepButAllowed = nested("<s3ver>", XmlText::kMaxDepth - 1, "", "</s3ver>");
    EXPECT_TRUE(
        parseManifest(deepButAllowed.data(), deepButAllowed.size(), VariantSupport::kOff, items));
}

// Every field of every item, for comparing two readings.
std::string describe(const std::vector<FileItem>& items) {
    std::string text;
    for (const FileItem& item : items) {
        // The bars keep neighbouring fields apart: without them, "ab" before an empty field would
        // look the same as "a" before "b".
        text += std::to_string(item.version) + "|" + item.name + "|" + item.file + "|" + item.path +
                "|" + (item.init ? "init" : "") + "|" + item.check + "|" + item.unzip + "|" +
                item.igorneFile + "|" + item.size + "|" + item.verdata + "\n";
    }
    return text;
}

// Texts at the edges of the shape our writer prints, which is read without
// building a document tree: each reads exactly as the full parser reads it.
TEST(Manifest, ThePlainShapeReadsAsTheFullParserReadsIt) {
    const std::string item = "<file name=\"a\" ver=\"1\" file=\"A\"/>";
    FileItem printed;
    // The ampersand is printed as an entity, which the quick reader does not decode, so this case
    // goes to the full parser although our own writer made it.
    printed.name = "x<y>'\"&z";
    printed.version = 4;
    printed.file = "d/x";
    printed.check = "0123456789abcdef0123456789abcdef";
    const std::pair<const char*, std::string> cases[] = {
        {"as our writer prints it", printManifest({printed, printed}, ManifestStyle::kPublished)},
        {"blanks wherever they may be",
         "<s3ver >\r\n\t<programe\t>\n<file  name = 'a' ver=\"1\"\tfile='a'\n/>\n</programe >\n"
         "</s3ver>\n"},
        {"a double quote inside single quotes", manifestOf("<file name='a\"b' ver='1' file='a'/>")},
        {"markup inside a value", manifestOf("<file name=\"<a>\" ver=\"1\" file=\"a\"/>")},
        {"an entity in a value", manifestOf("<file name=\"a&amp;b\" ver=\"1\" file=\"a\"/>")},
        {"no blank between attributes", manifestOf("<file name=\"a\"ver=\"1\" file=\"a\"/>")},
        {"the first of repeated attributes",
         manifestOf("<file name=\"a\" name=\"b\" ver=\"1\" file=\"a\"/>")},
        {"a file element with a closing tag",
         manifestOf("<file name=\"a\" ver=\"1\" file=\"a\"></file>")},
        {"an element name in capitals", manifestOf("<FILE name=\"a\" ver=\"1\" file=\"a\"/>")},
        {"a longer element name", manifestOf("<files name=\"a\" ver=\"1\" file=\"a\"/>")},
        {"another element among the files", manifestOf(item + "<dir/>" + item)},
        {"a comment among the files", manifestOf(item + "<!-- x -->" + item)},
        {"text among the files", manifestOf(item + "x" + item)},
        {"an incomplete item", manifestOf("<file name=\"a\" file=\"a\"/>" + item)},
        {"an item leaving the folder", manifestOf("<file name=\"a\" ver=\"1\" file=\"../a\"/>")},
        {"a declaration first", "<?xml version=\"1.0\"?>" + manifestOf(item)},
        {"an element after the root", manifestOf(item) + "<x/>"},
        {"a NUL after the root", manifestOf(item) + std::string(1, '\0') + "junk"},
        {"a NUL inside a value",
         manifestOf("<file name=\"a" + std::string(1, '\0') + "\" ver=\"1\" file=\"a\"/>")},
        {"a second list",
         "<s3ver><programe>" + item + "</programe><programe>" + item + "</programe></s3ver>"},
        {"the list in capitals", "<s3ver><PROGRAME>" + item + "</PROGRAME></s3ver>"},
        {"an attribute on the root", "<s3ver v=\"1\"><programe>" + item + "</programe></s3ver>"},
        {"an unclosed value", manifestOf("<file name=\"a/>")},
        {"no end", "<s3ver><programe>" + item + "</programe>"},
        {"an attribute without a value", manifestOf("<file name ver=\"1\" file=\"a\"/>")},
    };
    for (const auto& [name, text] : cases) {
        std::vector<FileItem> plain, tree;
        // The full parser's answer is the measure, so the rows state no expected outcome. Both the
        // return value and the items must match, which also covers texts that both readers refuse.
        EXPECT_EQ(parseManifest(text.data(), text.size(), VariantSupport::kOn, plain),
                  parseManifestTree(text.data(), text.size(), VariantSupport::kOn, tree))
            << name;
        EXPECT_EQ(describe(plain), describe(tree)) << name;
    }
}

TEST(Manifest, OnlyTheExactOpeningBytesLookLikeAManifest) {
    // The opening tag alone is enough, since nothing after its seven bytes is looked at. A blank
    // before the '>' is refused here, although parseManifest accepts "<s3ver >". The last row is
    // shorter than the prefix, so the length has to be checked before the bytes are compared.
    const std::pair<std::string, bool> cases[] = {
        {"<s3ver><programe/></s3ver>", true},
        {"<s3ver>", true},
        {"<?xml version=\"1.0\"?><s3ver/>", false},
        {"\xEF\xBB\xBF<s3ver>", false},
        {" <s3ver>", false},
        {"<s3ver ", false},
        {"<S3VER>", false},
        {"<s3ve", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(startsLikeManifest(text.data(), text.size()), expected) << text;
    }
}

TEST(ManifestWriter, PrintsTheRecordAttributesInTheirOrder) {
    FileItem item;
    item.version = 5;
    item.name = "a&b";
    item.file = "data/a.pak";
    item.init = true;
    item.check = "d41d8cd98f00b204e9800998ecf8427e";
    item.verdata = "skins";
    FileItem archive;
    archive.version = -1;
    archive.name = "pack";
    archive.file = "pack.7z";
    archive.unzip = "1";
    archive.igorneFile = "1";
    archive.path = "res";
    archive.size = "300";
    // The local record drops init, check and verdata even when they are set. An empty unzip is
    // still printed, while an empty igorneFile, path or size is left out.
    EXPECT_EQ(printManifest({item, archive}, ManifestStyle::kLocalRecord),
              "<s3ver>\n"
              "\t<programe>\n"
              "\t\t<file ver=\"5\" name=\"a&amp;b\" file=\"data/a.pak\" unzip=\"\"/>\n"
              "\t\t<file ver=\"-1\" name=\"pack\" file=\"pack.7z\" unzip=\"1\" igorneFile=\"1\" "
              "path=\"res\" size=\"300\"/>\n"
              "\t</programe>\n"
              "</s3ver>\n"
              "\n"    // the document's own line end
              "\n");  // and the one the record adds
}

TEST(ManifestWriter, APublishedManifestReadsBackWhole) {
    FileItem item;
    item.version = 2;
    // The quote and angle brackets would end the value or look like markup if printed raw, so this
    // name reads back only if the writer escapes it.
    item.name = "quote\"d <name>";
    item.file = "bin/plugin.so";
    item.path = "bin";
    item.init = true;
    item.check = "d41d8cd98f00b204e9800998ecf8427e";
    item.igorneFile = "x";
    item.unzip = "yes";
    item.size = "77";
    item.verdata = "skins";
    FileItem plain;
    plain.name = plain.file = "b";
    std::string text = printManifest({item, plain}, ManifestStyle::kPublished);
    // A published manifest must begin with the exact bytes expected of a content server's answer,
    // so the writer may put no declaration or blank first.
    ASSERT_TRUE(startsLikeManifest(text.data(), text.size()));
    auto items = parse(text, VariantSupport::kOn);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, item.name);
    EXPECT_EQ(items[0].version, item.version);
    EXPECT_EQ(items[0].file, item.file);
    EXPECT_EQ(items[0].path, item.path);
    EXPECT_TRUE(items[0].init);
    EXPECT_EQ(items[0].check, item.check);
    EXPECT_EQ(items[0].igorneFile, item.igorneFile);
    EXPECT_EQ(items[0].unzip, item.unzip);
    EXPECT_EQ(items[0].size, item.size);
    EXPECT_EQ(items[0].verdata, item.verdata);
    // Presence alone sets init, so the writer has to leave the attribute out when it is false;
    // printing it as "0" would read back as true.
    EXPECT_FALSE(items[1].init);
    EXPECT_EQ(items[1].unzip, "");
}

}  // namespace
