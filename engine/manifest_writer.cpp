/*
 * Turns a list of file items into XML text: printManifest builds a tree with one element per item
 * and prints it once it is complete. The style picks one of two attribute helpers, and both write
 * through addAttribute, or through addIfSet for values that may be left out. Attribute values are
 * copied into the document's pool, so the document has to exist until printing is done.
 */
#include "engine/manifest_writer.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <iterator>
#include <memory>
#include <string>

namespace {

using Document = rapidxml::xml_document<>;
using Node = rapidxml::xml_node<>;

// Names and values must outlive the document's nodes: the document keeps
// copies in its own pool.
void addAttribute(Document& document, Node* element, const char* name, const std::string& value) {
    const char* copy = document.allocate_string(value.c_str(), value.size() + 1);
    // Unlike the value, the name is not copied: the attribute keeps the pointer, so callers must
    // pass a string that outlives the document, as the literals here do. The 0 makes the library
    // measure the name itself.
    element->append_attribute(document.allocate_attribute(name, copy, 0, value.size()));
}

void addIfSet(Document& document, Node* element, const char* name, const std::string& value) {
    if (!value.empty()) {
        addAttribute(document, element, name, value);
    }
}

// unzip is written even when empty, unlike in the published form, while init, check, sha256 and
// verdata are left out altogether.
void addRecordAttributes(Document& document, Node* element, const FileItem& item) {
    addAttribute(document, element, "ver", std::to_string(item.version));
    addAttribute(document, element, "name", item.name);
    addAttribute(document, element, "file", item.file);
    addAttribute(document, element, "unzip", item.unzip);
    addIfSet(document, element, "igorneFile", item.igorneFile);
    addIfSet(document, element, "path", item.path);
    addIfSet(document, element, "size", item.size);
}

void addPublishedAttributes(Document& document, Node* element, const FileItem& item) {
    addAttribute(document, element, "ver", std::to_string(item.version));
    addAttribute(document, element, "name", item.name);
    addAttribute(document, element, "file", item.file);
    addIfSet(document, element, "path", item.path);
    // A false init becomes an empty string, which addIfSet drops, so the attribute is either 1 or
    // absent.
    addIfSet(document, element, "init", item.init ? "1" : "");
    addIfSet(document, element, "check", item.check);
    addIfSet(document, element, "sha256", item.sha256);
    addIfSet(document, element, "igorneFile", item.igorneFile);
    addIfSet(document, element, "unzip", item.unzip);
    addIfSet(document, element, "size", item.size);
    addIfSet(document, element, "verdata", item.verdata);
}

}  // namespace

std::string printManifest(const std::vector<FileItem>& items, ManifestStyle style) {
    // The document carries a 64 KiB pool: too much for a worker's stack.
    auto owner = std::make_unique<Document>();
    Document& document = *owner;
    Node* root = document.allocate_node(rapidxml::node_element, "s3ver");
    document.append_node(root);
    Node* program = document.allocate_node(rapidxml::node_element, "programe");
    root->append_node(program);
    // Appending keeps the order of the list. An empty list still prints both enclosing elements.
    for (const FileItem& item : items) {
        Node* element = document.allocate_node(rapidxml::node_element, "file");
        program->append_node(element);
        if (style == ManifestStyle::kLocalRecord) {
            addRecordAttributes(document, element, item);
        } else {
            addPublishedAttributes(document, element, item);
        }
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), document);
    text += '\n';
    return text;
}
