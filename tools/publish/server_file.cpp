/*
 * Turns one source file into the file a server delivers, either byte for byte or LZMA-packed, and
 * records its hashes and sizes. The file is held in memory as a whole, and the hashes and
 * installed size are taken before packing, so they describe what clients install.
 */
#include "tools/publish/server_file.h"

#include <vector>

#include "base/lzma.h"
#include "base/md5.h"
#include "base/sha256.h"
#include "tools/publish/file_bytes.h"
#include "tools/publish/lzma_alone_encoder.h"

bool writeServerFile(const std::string& sourcePath, Transport transport,
                     const std::string& targetPath, ServerFileFacts& facts, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(sourcePath, bytes)) {
        error = "cannot read " + sourcePath + " (or it changed while it was read)";
        return false;
    }
    facts.md5 = md5OfData(bytes.data(), bytes.size());
    // Archives, which the manifest gives no MD5 for, are delivered as is;
    // the SHA-256 of the large packed items would cost time for nothing.
    if (transport == Transport::kAsIs) {
        facts.sha256 = sha256Hex(sha256Of(bytes.data(), bytes.size()));
    }
    facts.installedSize = bytes.size();
    if (transport == Transport::kPacked) {
        // The limit applies to the unpacked size, so it is checked before any time goes into
        // packing.
        if (bytes.size() > kMaxLzmaDecodedSize) {
            error = sourcePath + " is larger than clients unpack; publish it as is (--store)";
            return false;
        }
        std::vector<uint8_t> packed;
        if (!encodeLzmaAlone(bytes.data(), bytes.size(), kDefaultLzmaPreset, packed)) {
            error = "cannot pack " + sourcePath;
            return false;
        }
        // From here on bytes holds what the server gets, so the write and publishedSize below
        // serve both transports.
        bytes.swap(packed);
    }
    if (!writeFileBytes(targetPath, bytes.data(), bytes.size())) {
        error = "cannot write " + targetPath;
        return false;
    }
    facts.publishedSize = bytes.size();
    return true;
}
