#pragma once

#include <string>

// The bytes of a gzip file holding text, as a server sends a compressed
// body or nginx's gzip_static serves a ".gz" beside a file.
std::string gzipText(const std::string& text);
