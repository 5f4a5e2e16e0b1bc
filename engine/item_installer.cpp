#include "engine/item_installer.h"

#include "base/log.h"
#include "base/lzma.h"
#include "base/paths.h"
#include "base/vfile.h"
#include "engine/plugin_registration.h"
#include "engine/user_texts.h"
#include "platform/files.h"

bool ItemInstaller::install(const FileItem& item) const {
    if (!item.data) {
        return fail(user_text::kNoData);
    }
    const std::string target = targetPath(localRoot_, item);
    if (!item.path.empty()) {
        makeParentDirs(target);
    }
    RefPtr<MemStream> data = item.data;
    if (item.unzip.empty()) {
        data = decompressLzma(*item.data);
        if (!data) {
            log(RES, ERR, "unzip %s err", item.name.c_str());
            return fail(user_text::kUnpack);
        }
    }
    if (!writeFile(target, *data)) {
        return false;
    }
    if (!platform::makeRunnableIfProgram(target)) {
        log(RES, ERR, "Make runnable %s err", target.c_str());
    }
    if (item.name == kLoadingPictureName) {
        reporter_.post(kUpdateLoadingPicture, 0);
    }
    return !item.init || registerPlugIn(target);
}

bool ItemInstaller::fail(const char* text) const {
    reporter_.fail(text, kFailedLater);
    return false;
}

// A file written in part is as broken as one not written at all, and a full
// disk may only show when stdio flushes its buffer at the close.
bool ItemInstaller::writeFile(const std::string& target, const MemStream& data) const {
    VFile file;
    if (!file.open(target, VFile::kCreate)) {
        log(RES, ERR, "Open file %s err", target.c_str());
        return fail(user_text::kOpen);
    }
    size_t written = std::fwrite(data.data(), 1, data.size(), file.handle);
    bool closed = std::fclose(file.handle) == 0;
    file.handle = nullptr;
    if (written != data.size() || !closed) {
        log(RES, ERR, "Write file %s err", target.c_str());
        return fail(user_text::kWrite);
    }
    return true;
}

bool ItemInstaller::registerPlugIn(const std::string& target) const {
    switch (registerPlugin(target, publisherKey_)) {
        case PluginRegistration::kRegistered:
            return true;
        case PluginRegistration::kNotLoaded:
            log(RES, ERR, "load library %s err", target.c_str());
            return fail(user_text::kLoad);
        case PluginRegistration::kNoInit:
            log(RES, ERR, "get reg func err: %s", target.c_str());
            return fail(user_text::kNoInit);
        case PluginRegistration::kInitFailed:
            log(RES, ERR, "register err: %s", target.c_str());
            return fail(user_text::kInitFailed);
    }
    return false;
}
