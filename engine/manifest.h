#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/file_item.h"

// Version manifests: the XML list of the files of a version,
//
//   <s3ver><programe><file name="..." ver="3" file="data/map.pak" .../>...
//
// The same structure is the body of the local version record.

// Only the launcher's engine knows variant sets; elsewhere "verdata" is not
// read, so an item never refers to one.
enum class VariantSupport { kOff, kOn };

// A manifest from the content server starts with exactly these bytes: no
// declaration, no byte-order mark, no blanks. Anything else is not trusted to
// be one (a hijacked name server answers with someone else's page).
bool startsLikeManifest(const char* text, size_t length);

// Appends the file items of the text in document order. Items without a
// name, ver or file, and items whose file or path could lead outside the
// local folder, are left out. A text without the s3ver root or its programe
// element gives no items. False, appending nothing, when the text is not
// well-formed XML.
bool parseManifest(const char* text, size_t length, VariantSupport variants,
                   std::vector<FileItem>& items);
// The same through the full XML parser, whatever the text's shape.
// parseManifest reads the shape our own writer gives straight from the text;
// this holds it to the same result.
bool parseManifestTree(const char* text, size_t length, VariantSupport variants,
                       std::vector<FileItem>& items);

// Leaves out every item whose name an earlier item has already: items are
// looked up by name, which finds the first, and each name stands for one
// staged file. Returns the names left out, in order.
std::vector<std::string> dropRepeatedNames(std::vector<FileItem>& items);
