#include "engine/item_installer.h"

#include "base/log.h"
#include "base/lzma.h"
#include "base/paths.h"
#include "base/vfile.h"
#include "engine/plugin_registration.h"

namespace {

constexpr char kNoDataText[] = "数据为空";
constexpr char kUnpackText[] = "解包错误";
constexpr char kOpenText[] = "更新错误,请关闭所有浏览器或注销后重试";
constexpr char kWriteText[] = "文件写入错误,请关闭所有浏览器或注销后重试";
constexpr char kLoadText[] = "加载错误";
constexpr char kNoInitText[] = "调用错误1";
constexpr char kInitFailedText[] = "调用错误2";

}  // namespace

bool ItemInstaller::install(const FileItem& item) const {
    if (!item.data) {
        return fail(kNoDataText);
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
            return fail(kUnpackText);
        }
    }
    if (!writeFile(target, *data)) {
        return false;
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
        return fail(kOpenText);
    }
    size_t written = std::fwrite(data.data(), 1, data.size(), file.handle);
    bool closed = std::fclose(file.handle) == 0;
    file.handle = nullptr;
    if (written != data.size() || !closed) {
        log(RES, ERR, "Write file %s err", target.c_str());
        return fail(kWriteText);
    }
    return true;
}

bool ItemInstaller::registerPlugIn(const std::string& target) const {
    switch (registerPlugin(target, publisherKey_)) {
        case PluginRegistration::kRegistered:
            return true;
        case PluginRegistration::kNotLoaded:
            log(RES, ERR, "load library %s err", target.c_str());
            return fail(kLoadText);
        case PluginRegistration::kNoInit:
            log(RES, ERR, "get reg func err: %s", target.c_str());
            return fail(kNoInitText);
        case PluginRegistration::kInitFailed:
            log(RES, ERR, "register err: %s", target.c_str());
            return fail(kInitFailedText);
    }
    return false;
}
