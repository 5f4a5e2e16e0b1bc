#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// Prints file items in the manifest structure (see manifest.h) with the XML
// library's default formatting, one element per line and tab indentation,
// followed by one extra line feed. The text starts with "<s3ver>", so it
// passes as a manifest.
enum class ManifestStyle {
    // What the local version record keeps of an installed item: ver, name,
    // file and unzip always, then igorneFile, path and size when not empty.
    kLocalRecord,
    // Every attribute a manifest on the content server carries, each only
    // when set.
    kPublished,
};

std::string printManifest(const std::vector<FileItem>& items, ManifestStyle style);
