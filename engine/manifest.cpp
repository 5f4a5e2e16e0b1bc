#include "engine/manifest.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "engine/xml_text.h"

namespace {

constexpr char kManifestStart[] = "<s3ver>";

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    toLowerInPlace(lower);
    return lower;
}

// The attributes of one "file" element, each the first of its exact name.
struct ItemAttributes {
    using Value = std::optional<std::string_view>;
    Value name, version, file, path, init, check, igorneFile, unzip, size, verdata;
};

// One pass over the element's attributes: a manifest has tens of thousands
// of items, and looking each name up on its own walks the list ten times.
ItemAttributes attributesOf(const XmlText::Node* element) {
    static constexpr std::pair<std::string_view, ItemAttributes::Value ItemAttributes::*>
        kFields[] = {{"name", &ItemAttributes::name},
                     {"ver", &ItemAttributes::version},
                     {"file", &ItemAttributes::file},
                     {"path", &ItemAttributes::path},
                     {"init", &ItemAttributes::init},
                     {"check", &ItemAttributes::check},
                     {"igorneFile", &ItemAttributes::igorneFile},
                     {"unzip", &ItemAttributes::unzip},
                     {"size", &ItemAttributes::size},
                     {"verdata", &ItemAttributes::verdata}};
    ItemAttributes found;
    for (const auto* attribute = element->first_attribute(); attribute;
         attribute = attribute->next_attribute()) {
        const std::string_view name(attribute->name(), attribute->name_size());
        for (const auto& [fieldName, field] : kFields) {
            if (name == fieldName) {
                if (!(found.*field)) {
                    found.*field = std::string_view(attribute->value(), attribute->value_size());
                }
                break;
            }
        }
    }
    return found;
}

// The item of one "file" element, or false when it is to be left out.
bool readItem(const XmlText::Node* element, VariantSupport variants, FileItem& item) {
    const ItemAttributes found = attributesOf(element);
    if (!found.name || !found.version || !found.file) {
        return false;
    }
    item.name = *found.name;
    item.version = decimalValue(*found.version);
    item.file = lowerCase(*found.file);
    item.path = lowerCase(found.path.value_or(""));
    if (leavesLocalFolder(item.file) || leavesLocalFolder(item.path)) {
        return false;
    }
    item.init = found.init.has_value();
    item.check = found.check.value_or("");
    item.igorneFile = found.igorneFile.value_or("");
    item.unzip = found.unzip.value_or("");
    item.size = found.size.value_or("");
    if (variants == VariantSupport::kOn) {
        item.verdata = found.verdata.value_or("");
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
    // Room for every element at once: growing the list step by step would
    // move tens of thousands of items into fresh memory several times.
    size_t elements = 0;
    for (XmlText::Node* element = XmlText::firstChildElement(program); element;
         element = XmlText::nextSiblingElement(element)) {
        ++elements;
    }
    items.reserve(items.size() + elements);
    for (XmlText::Node* element = XmlText::firstChildElement(program); element;
         element = XmlText::nextSiblingElement(element)) {
        FileItem item;
        if (XmlText::nameIsNoCase(element, "file") && readItem(element, variants, item)) {
            items.push_back(std::move(item));
        }
    }
    return true;
}
