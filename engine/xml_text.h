#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A parsed XML text. The parser works in place and throws on malformed
// input; this class keeps its own copy of the text and turns every parse
// failure into a false result.
class XmlText {
  public:
    using Node = rapidxml::xml_node<>;

    // The parser recurses once per level of nesting, so a hostile text could
    // exhaust the stack; our documents need three levels.
    static constexpr int kMaxDepth = 64;

    // False when the text is not well-formed or nested too deeply.
    bool parse(const char* text, size_t length);
    XmlText();
    ~XmlText();

    // The document's first element, or null.
    Node* root() { return firstChildElement(document_.get()); }

    static Node* firstChildElement(Node* parent);
    static Node* nextSiblingElement(Node* node);
    static bool nameIs(const Node* node, const char* name);
    static bool nameIsNoCase(const Node* node, const char* name);
    // The first attribute of exactly this name, when there is one.
    static std::optional<std::string> attribute(const Node* node, const char* name);

  private:
    std::vector<char> buffer_;
    // The document carries a 64 KiB pool: too much for a worker's stack.
    std::unique_ptr<rapidxml::xml_document<>> document_;
};

// Whether the parser must not be given the NUL-terminated text: its elements
// nest deeper than maxDepth, or it is not well-formed where the parser would
// refuse it too. Read without recursion, by the parser's own rules.
bool nestsDeeperThan(const char* text, int maxDepth);
