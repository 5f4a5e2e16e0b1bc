#include "launcher/download/server_version.h"

#include "base/log.h"
#include "engine/channel_config.h"

bool fetchServerVersion(VHttp& http, const std::string& contentServerHost, UpdateThread& engine,
                        std::string& versionUrlBase) {
    http.setBodyLimit(kMaxChannelDocumentBytes);
    RefPtr<MemStream> body =
        http.request(contentServerHost, kFullClientConfigPath, 10000, 999, 0, -1);
    if (!body) {
        logError(RES, "Get config file err");
        return false;
    }
    std::string versionId;
    if (!readChannelVersion(body->data(), body->size(), versionId)) {
        return false;
    }
    versionUrlBase = contentServerHost + kFullClientFolder + versionId;
    engine.setServer(versionUrlBase);
    engine.setVersionFile(kFullClientManifest);
    log(MAIN, INFO, "Now Server Version:%s", versionId.c_str());
    return true;
}
