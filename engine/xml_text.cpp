#include "engine/xml_text.h"

#include <cstring>
#include <new>
#include <string_view>

#include "base/text.h"

namespace {

// Index just past the first occurrence of terminator at or after from, or the
// end of the text.
size_t skipPast(std::string_view text, size_t from, std::string_view terminator) {
    size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? text.size() : at + terminator.size();
}

// Index just past the '>' that closes a start or end tag opened before from,
// skipping quoted values; selfClosing tells whether it was "/>".
size_t skipTag(std::string_view text, size_t from, bool& selfClosing) {
    char quote = 0;
    for (size_t at = from; at < text.size(); ++at) {
        char c = text[at];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = at > from && text[at - 1] == '/';
            return at + 1;
        }
    }
    selfClosing = false;
    return text.size();
}

}  // namespace

bool nestsDeeperThan(const char* data, size_t length, int maxDepth) {
    std::string_view text(data, length);
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = skipPast(text, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = skipPast(text, at + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = skipPast(text, at + 2, "?>");
        } else if (rest.starts_with("<!")) {
            at = skipPast(text, at + 2, ">");
        } else {
            bool closing = rest.starts_with("</");
            bool selfClosing = false;
            at = skipTag(text, at + 1, selfClosing);
            if (closing) {
                --depth;
            } else if (!selfClosing && ++depth > maxDepth) {
                return true;
            }
        }
    }
    return false;
}

XmlText::XmlText() : document_(std::make_unique<rapidxml::xml_document<>>()) {}

XmlText::~XmlText() = default;

bool XmlText::parse(const char* text, size_t length) {
    document_->clear();
    if (nestsDeeperThan(text, length, kMaxDepth)) {
        return false;
    }
    buffer_.assign(text, text + length);
    buffer_.push_back('\0');
    try {
        document_->parse<0>(buffer_.data());
    } catch (const rapidxml::parse_error&) {
        document_->clear();
        return false;
    } catch (const std::bad_alloc&) {
        document_->clear();
        return false;
    }
    return true;
}

XmlText::Node* XmlText::firstChildElement(Node* parent) {
    Node* child = parent->first_node();
    while (child && child->type() != rapidxml::node_element) {
        child = child->next_sibling();
    }
    return child;
}

XmlText::Node* XmlText::nextSiblingElement(Node* node) {
    Node* sibling = node->next_sibling();
    while (sibling && sibling->type() != rapidxml::node_element) {
        sibling = sibling->next_sibling();
    }
    return sibling;
}

bool XmlText::nameIs(const Node* node, const char* name) {
    return node && std::string_view(node->name(), node->name_size()) == name;
}

bool XmlText::nameIsNoCase(const Node* node, const char* name) {
    return node && equalsNoCase(std::string(node->name(), node->name_size()), name);
}

std::optional<std::string> XmlText::attribute(const Node* node, const char* name) {
    rapidxml::xml_attribute<>* found = node->first_attribute(name, std::strlen(name), true);
    if (!found) {
        return std::nullopt;
    }
    return std::string(found->value(), found->value_size());
}
