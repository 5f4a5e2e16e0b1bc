/*
 * Walks one fixed path through the parsed XML, from the root to filever to version, and gives up
 * at the first step that does not match.
 */
#include "engine/channel_config.h"

#include "engine/xml_text.h"

bool readChannelVersion(const char* text, size_t length, std::string& versionId) {
    XmlText xml;
    if (!xml.parse(text, length)) {
        return false;
    }
    XmlText::Node* root = xml.root();
    if (!XmlText::nameIs(root, "s3config")) {
        return false;
    }
    XmlText::Node* fileVersion = XmlText::firstChildElement(root);
    if (!XmlText::nameIsNoCase(fileVersion, "filever")) {
        return false;
    }
    XmlText::Node* version = XmlText::firstChildElement(fileVersion);
    if (!XmlText::nameIsNoCase(version, "version")) {
        return false;
    }
    auto id = XmlText::attribute(version, "id");
    if (!id) {
        return false;
    }
    // Written only once every step has matched, so a false return leaves the caller's string as it
    // was.
    versionId = *id;
    return true;
}
