#include "engine/manifest.h"

#include <cstring>

#include "base/text.h"
#include "engine/xml_text.h"

namespace {

constexpr char kManifestStart[] = "<s3ver>";

std::string lowerCase(std::string text) {
    toLowerInPlace(text);
    return text;
}

// The item of one "file" element, or false when it is to be left out.
bool readItem(const XmlText::Node* element, VariantSupport variants, FileItem& item) {
    auto name = XmlText::attribute(element, "name");
    auto version = XmlText::attribute(element, "ver");
    auto file = XmlText::attribute(element, "file");
    if (!name || !version || !file) {
        return false;
    }
    item.name = *name;
    item.version = decimalValue(*version);
    item.file = lowerCase(*file);
    item.path = lowerCase(XmlText::attribute(element, "path").value_or(""));
    if (leavesLocalFolder(item.file) || leavesLocalFolder(item.path)) {
        return false;
    }
    item.init = XmlText::attribute(element, "init").has_value();
    item.check = XmlText::attribute(element, "check").value_or("");
    item.igorneFile = XmlText::attribute(element, "igorneFile").value_or("");
    item.unzip = XmlText::attribute(element, "unzip").value_or("");
    item.size = XmlText::attribute(element, "size").value_or("");
    if (variants == VariantSupport::kOn) {
        item.verdata = XmlText::attribute(element, "verdata").value_or("");
    }
    return true;
}

}  // namespace

bool startsLikeManifest(const char* text, size_t length) {
    const size_t prefix = sizeof kManifestStart - 1;
    return length >= prefix && std::memcmp(text, kManifestStart, prefix) == 0;
}

bool parseManifest(const char* text, size_t length, VariantSupport variants,
                   std::vector<FileItem>& items) {
    XmlText xml;
    if (!xml.parse(text, length)) {
        return false;
    }
    XmlText::Node* root = xml.root();
    if (!XmlText::nameIs(root, "s3ver")) {
        return true;
    }
    XmlText::Node* program = XmlText::firstChildElement(root);
    if (!XmlText::nameIsNoCase(program, "programe")) {
        return true;
    }
    for (XmlText::Node* element = XmlText::firstChildElement(program); element;
         element = XmlText::nextSiblingElement(element)) {
        FileItem item;
        if (XmlText::nameIsNoCase(element, "file") && readItem(element, variants, item)) {
            items.push_back(std::move(item));
        }
    }
    return true;
}
