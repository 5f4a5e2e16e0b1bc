#include "engine/manifest.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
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
    Value name, version, file, path, init, check, sha256, igorneFile, unzip, size, verdata;
};

// Keeps the first value of each attribute an item knows.
void noteAttribute(std::string_view name, std::string_view value, ItemAttributes& found) {
    static constexpr std::pair<std::string_view, ItemAttributes::Value ItemAttributes::*>
        kFields[] = {
            {"name", &ItemAttributes::name},      {"ver", &ItemAttributes::version},
            {"file", &ItemAttributes::file},      {"path", &ItemAttributes::path},
            {"init", &ItemAttributes::init},      {"check", &ItemAttributes::check},
            {"sha256", &ItemAttributes::sha256},  {"igorneFile", &ItemAttributes::igorneFile},
            {"unzip", &ItemAttributes::unzip},    {"size", &ItemAttributes::size},
            {"verdata", &ItemAttributes::verdata}};
    for (const auto& [fieldName, field] : kFields) {
        if (name == fieldName) {
            if (!(found.*field)) {
                found.*field = value;
            }
            return;
        }
    }
}

// One pass over the element's attributes: a manifest has tens of thousands
// of items, and looking each name up on its own walks the list ten times.
ItemAttributes attributesOf(const XmlText::Node* element) {
    ItemAttributes found;
    for (const auto* attribute = element->first_attribute(); attribute;
         attribute = attribute->next_attribute()) {
        noteAttribute(std::string_view(attribute->name(), attribute->name_size()),
                      std::string_view(attribute->value(), attribute->value_size()), found);
    }
    return found;
}

// The item of one "file" element's attributes, or false when it is to be
// left out.
bool readItem(const ItemAttributes& found, VariantSupport variants, FileItem& item) {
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
    item.sha256 = found.sha256.value_or("");
    item.igorneFile = found.igorneFile.value_or("");
    item.unzip = found.unzip.value_or("");
    item.size = found.size.value_or("");
    if (variants == VariantSupport::kOn) {
        item.verdata = found.verdata.value_or("");
    }
    return true;
}

// The shape every manifest and record we write has: the root, its one list
// and nothing but self-closed file elements whose values need no decoding,
// blanks between them. Read straight from the text, with no document tree:
// a run with nothing to fetch spends most of its time reading these.
// Anything else gives nothing and is left to the full parser, which reads
// this shape to the same items.
class PlainManifestReader {
  public:
    PlainManifestReader(const char* text, size_t length) : at_(text), end_(text + length) {}

    bool read(VariantSupport variants, std::vector<FileItem>& items) {
        if (!take("<s3ver") || !closeTag() || !(skipBlanks(), take("<programe")) || !closeTag()) {
            return false;
        }
        items.reserve(items.size() + elementsAhead());
        for (;;) {
            skipBlanks();
            if (take("</programe")) {
                break;
            }
            ItemAttributes found;
            if (!take("<file") || !readAttributes(found)) {
                return false;
            }
            FileItem item;
            if (readItem(found, variants, item)) {
                items.push_back(std::move(item));
            }
        }
        if (!closeTag() || !(skipBlanks(), take("</s3ver")) || !closeTag()) {
            return false;
        }
        skipBlanks();
        return at_ == end_;
    }

  private:
    using Tables = rapidxml::internal::lookup_tables<0>;

    // Room for every item at once: growing the list step by step would move
    // tens of thousands of items into fresh memory several times.
    size_t elementsAhead() const {
        const std::string_view rest(at_, static_cast<size_t>(end_ - at_));
        size_t count = 0;
        for (size_t at = rest.find('<'); at != std::string_view::npos;
             at = rest.find('<', at + 1)) {
            ++count;
        }
        return count;
    }

    static bool in(const unsigned char* table, char c) {
        return table[static_cast<unsigned char>(c)] != 0;
    }
    bool take(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }
    void skipBlanks() {
        while (at_ != end_ && in(Tables::lookup_whitespace, *at_)) {
            ++at_;
        }
    }
    // After a tag's name: blanks, then '>'; the name must have ended there.
    bool closeTag() {
        skipBlanks();
        return take(">");
    }

    // name="value" pairs up to "/>"; a value that holds an entity or a NUL
    // (which would end the full parser's text) is not plain.
    bool readAttributes(ItemAttributes& found) {
        for (;;) {
            const char* before = at_;
            skipBlanks();
            if (take("/>")) {
                return true;
            }
            const char* name = at_;
            while (at_ != end_ && in(Tables::lookup_attribute_name, *at_)) {
                ++at_;
            }
            if (at_ == name || before == name) {
                return false;
            }
            const std::string_view attribute(name, static_cast<size_t>(at_ - name));
            skipBlanks();
            if (!take("=")) {
                return false;
            }
            skipBlanks();
            if (at_ == end_ || (*at_ != '"' && *at_ != '\'')) {
                return false;
            }
            const char quote = *at_++;
            const char* value = at_;
            while (at_ != end_ && *at_ != quote && *at_ != '&' && *at_ != '\0') {
                ++at_;
            }
            if (at_ == end_ || *at_ != quote) {
                return false;
            }
            noteAttribute(attribute, std::string_view(value, static_cast<size_t>(at_ - value)),
                          found);
            ++at_;
        }
    }

    const char* at_;
    const char* end_;
};

}  // namespace

bool startsLikeManifest(const char* text, size_t length) {
    const size_t prefix = sizeof kManifestStart - 1;
    return length >= prefix && std::memcmp(text, kManifestStart, prefix) == 0;
}

bool parseManifest(const char* text, size_t length, VariantSupport variants,
                   std::vector<FileItem>& items) {
    const size_t before = items.size();
    if (PlainManifestReader(text, length).read(variants, items)) {
        return true;
    }
    items.resize(before);
    return parseManifestTree(text, length, variants, items);
}

bool parseManifestTree(const char* text, size_t length, VariantSupport variants,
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
        if (XmlText::nameIsNoCase(element, "file") &&
            readItem(attributesOf(element), variants, item)) {
            items.push_back(std::move(item));
        }
    }
    return true;
}

std::vector<std::string> dropRepeatedNames(std::vector<FileItem>& items) {
    std::vector<bool> repeated(items.size());
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            repeated[i] = !seen.insert(items[i].name).second;
        }
    }
    std::vector<std::string> dropped;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (repeated[i]) {
            dropped.push_back(std::move(items[i].name));
        } else if (kept++ != i) {
            items[kept - 1] = std::move(items[i]);
        }
    }
    items.resize(kept);
    return dropped;
}
