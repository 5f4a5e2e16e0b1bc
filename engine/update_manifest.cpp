// The manifest of the version: fetched, its signature checked where one is
// required, read, and refused when an item would land on the deployment's
// own files or on a name Windows reads as another.
#include "base/log.h"
#include "engine/channel_signature.h"
#include "engine/manifest.h"
#include "engine/protected_places.h"
#include "engine/update_thread.h"
#include "engine/user_texts.h"
#include "engine/windows_names.h"

RefPtr<MemStream> UpdateThread::fetchManifest() {
    const std::string path = serverPath_ + versionFile_;
    RefPtr<MemStream> text =
        manifestHttp_.requestDocument(host_, path, manifestTimeoutMs_, manifestAttempts_);
    if (!text) {
        log(RES, ERR, "Get config file err _serverIp:%s _configFile:%s", host_.c_str(),
            path.c_str());
        reporter().fail(user_text::kManifestNotFetched, kManifestNotFetched,
                        faultOf(manifestHttp_));
        return nullptr;
    }
    if (requireSignedMetadata_) {
        const MetadataCheck check =
            acceptChannelMetadata(manifestHttp_, host_, path, text->data(), text->size(),
                                  localRoot_, publisherKey_, SerialRecord::kRecordWhenAccepted);
        if (check != MetadataCheck::kAccepted) {
            reporter().fail(metadataRefusalText(check), metadataFailureStage(check));
            return nullptr;
        }
    }
    return text;
}

bool UpdateThread::readManifest(const MemStream& text) {
    if (!startsLikeManifest(text.data(), text.size()) ||
        !parseManifest(text.data(), text.size(), variants_, remoteItems_)) {
        log(RES, ERR, "Get config file err2 _serverIp:%s _configFile:%s", host_.c_str(),
            (serverPath_ + versionFile_).c_str());
        reporter().fail(user_text::kNotAManifest, kNotAManifest);
        return false;
    }
    for (const std::string& name : dropRepeatedNames(remoteItems_)) {
        log(RES, WARN, "Item %s is named again in the manifest; the first is kept", name.c_str());
    }
    return true;
}

// A manifest that would let an item replace the deployment's own files is
// not trusted with anything. An item whose place Windows would read as
// another file, a stream or a device can never be installed as named: the
// run fails on it before anything is fetched.
bool UpdateThread::sparesProtectedPlaces(const Run& run) {
    for (const FileItem& item : remoteItems_) {
        const std::string place = item.path + "/" + localFileName(item);
        if (const char* fault = windowsNameFault(place)) {
            noteItemFailure(item, targetPath(std::string(), item) + " " + fault);
            run.reporter.fail(user_text::kFetchFailed, kFailedLater);
            return false;
        }
        if (const char* reason = run.places.reasonFor(place)) {
            log(RES, ERR, "Refused item %s: %s would replace %s", item.name.c_str(),
                comparablePath(place).c_str(), reason);
            run.reporter.fail(user_text::kNotAManifest, kNotAManifest);
            return false;
        }
    }
    return true;
}
