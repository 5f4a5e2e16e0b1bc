#include "engine/xml_text.h"

#include <cstring>
#include <new>
#include <string_view>

#include "base/text.h"

namespace {

using Tables = rapidxml::internal::lookup_tables<0>;

// Reads the structure of a text exactly as the XML parser reads it with its
// default flags (same character classes from the parser's own tables, same
// order of decisions), but in a loop with a depth counter instead of
// recursion. A text it reads to the end within the depth is one the parser
// reads without going deeper; anything it cannot read the parser would
// refuse as well.
class StructureReader {
  public:
    enum class Verdict { kFits, kTooDeep, kMalformed };

    StructureReader(const char* text, int maxDepth)
        : at_(reinterpret_cast<const unsigned char*>(text)), maxDepth_(maxDepth) {}

    Verdict read() {
        if (at_[0] == 0xEF && at_[1] == 0xBB && at_[2] == 0xBF) {
            at_ += 3;
        }
        for (;;) {
            skipWhile(Tables::lookup_whitespace);
            if (depth_ == 0) {
                if (*at_ == 0) {
                    return Verdict::kFits;
                }
                if (*at_ != '<') {
                    return Verdict::kMalformed;
                }
            } else if (*at_ == 0) {
                return Verdict::kMalformed;
            } else if (*at_ != '<') {
                skipWhile(Tables::lookup_text);
                continue;
            }
            ++at_;
            Verdict verdict = depth_ > 0 && *at_ == '/' ? closeElement() : readNode();
            if (verdict != Verdict::kFits) {
                return verdict;
            }
        }
    }

  private:
    void skipWhile(const unsigned char* table) {
        while (table[*at_]) {
            ++at_;
        }
    }

    // Moves past the next occurrence of terminator; false at the end of data.
    // Comparisons stop at the text's terminating NUL, which ends the buffer.
    bool skipPast(const char* terminator) {
        const size_t length = std::strlen(terminator);
        while (std::strncmp(reinterpret_cast<const char*>(at_), terminator, length) != 0) {
            if (*at_ == 0) {
                return false;
            }
            ++at_;
        }
        at_ += length;
        return true;
    }

    bool startsWith(const char* prefix) const {
        return std::strncmp(reinterpret_cast<const char*>(at_), prefix, std::strlen(prefix)) == 0;
    }

    Verdict closeElement() {
        ++at_;
        skipWhile(Tables::lookup_node_name);
        skipWhile(Tables::lookup_whitespace);
        if (*at_ != '>') {
            return Verdict::kMalformed;
        }
        ++at_;
        --depth_;
        return Verdict::kFits;
    }

    // After '<': a declaration or processing instruction, a comment, CDATA,
    // a document type, another "<!" node, or an element.
    Verdict readNode() {
        if (*at_ == '?') {
            ++at_;
            return skipPast("?>") ? Verdict::kFits : Verdict::kMalformed;
        }
        if (*at_ != '!') {
            return readElement();
        }
        if (startsWith("!--")) {
            at_ += 3;
            return skipPast("-->") ? Verdict::kFits : Verdict::kMalformed;
        }
        if (startsWith("![CDATA[")) {
            at_ += 8;
            return skipPast("]]>") ? Verdict::kFits : Verdict::kMalformed;
        }
        if (startsWith("!DOCTYPE") && Tables::lookup_whitespace[at_[8]]) {
            at_ += 9;
            return readDocumentType();
        }
        ++at_;
        return skipPast(">") ? Verdict::kFits : Verdict::kMalformed;
    }

    Verdict readDocumentType() {
        while (*at_ != '>') {
            if (*at_ == 0) {
                return Verdict::kMalformed;
            }
            if (*at_ == '[') {
                ++at_;
                for (int brackets = 1; brackets > 0; ++at_) {
                    if (*at_ == 0) {
                        return Verdict::kMalformed;
                    }
                    brackets += *at_ == '[' ? 1 : *at_ == ']' ? -1 : 0;
                }
            } else {
                ++at_;
            }
        }
        ++at_;
        return Verdict::kFits;
    }

    Verdict readElement() {
        const unsigned char* name = at_;
        skipWhile(Tables::lookup_node_name);
        if (at_ == name) {
            return Verdict::kMalformed;
        }
        skipWhile(Tables::lookup_whitespace);
        while (Tables::lookup_attribute_name[*at_]) {
            skipWhile(Tables::lookup_attribute_name);
            skipWhile(Tables::lookup_whitespace);
            if (*at_ != '=') {
                return Verdict::kMalformed;
            }
            ++at_;
            skipWhile(Tables::lookup_whitespace);
            const unsigned char quote = *at_;
            if (quote != '"' && quote != '\'') {
                return Verdict::kMalformed;
            }
            // Values are most of a manifest's bytes: the library's search
            // finds the closing quote, or the end of the text, fastest.
            const char* close = std::strchr(reinterpret_cast<const char*>(at_ + 1), quote);
            if (!close) {
                return Verdict::kMalformed;
            }
            at_ = reinterpret_cast<const unsigned char*>(close) + 1;
            skipWhile(Tables::lookup_whitespace);
        }
        if (*at_ == '>') {
            ++at_;
            return ++depth_ > maxDepth_ ? Verdict::kTooDeep : Verdict::kFits;
        }
        if (at_[0] == '/' && at_[1] == '>') {
            at_ += 2;
            return Verdict::kFits;
        }
        return Verdict::kMalformed;
    }

    const unsigned char* at_;
    int depth_ = 0;
    const int maxDepth_;
};

}  // namespace

bool nestsDeeperThan(const char* text, int maxDepth) {
    return StructureReader(text, maxDepth).read() != StructureReader::Verdict::kFits;
}

XmlText::XmlText() : document_(std::make_unique<rapidxml::xml_document<>>()) {}

XmlText::~XmlText() = default;

bool XmlText::parse(const char* text, size_t length) {
    document_->clear();
    // Sized for the terminator up front: growing by it would copy a
    // manifest of megabytes once more into fresh memory.
    buffer_.clear();
    buffer_.reserve(length + 1);
    buffer_.insert(buffer_.end(), text, text + length);
    buffer_.push_back('\0');
    if (nestsDeeperThan(buffer_.data(), kMaxDepth)) {
        return false;
    }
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
