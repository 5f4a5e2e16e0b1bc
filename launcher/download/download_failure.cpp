/*
 * Turns the engine's failure message into a cause, and the cause into the status line's text. The
 * stage is looked at first, and the fetch fault counts only when the stage doesn't settle the
 * cause.
 */
#include "launcher/download/download_failure.h"

DownloadFailure downloadFailureOf(intptr_t stage, FetchFault fault) {
    if (isMetadataRefusal(stage)) {
        return DownloadFailure::kSignature;
    }
    if (stage == kDiskTooSmall) {
        return DownloadFailure::kDisk;
    }
    // An answer that is no manifest, or one whose items would land outside
    // the folder, is the server's fault.
    if (stage == kNotAManifest) {
        return DownloadFailure::kServer;
    }
    // The same stage can have different causes: kFailedLater with kRefused is the server's fault,
    // with kNotStored the disk's.
    switch (fault) {
        case FetchFault::kUnanswered:
            return DownloadFailure::kNetwork;
        case FetchFault::kRefused:
            return DownloadFailure::kServer;
        case FetchFault::kNotStored:
            return DownloadFailure::kDisk;
        // No fetch failed, so what remains is a file that could not be installed.
        case FetchFault::kNone:
            break;
    }
    return DownloadFailure::kInstall;
}

const char* downloadFailureText(DownloadFailure failure) {
    switch (failure) {
        case DownloadFailure::kNetwork:
            return "网络连接中断，请检查网络后继续下载";
        case DownloadFailure::kServer:
            return "服务器资源获取失败，请稍后继续下载";
        case DownloadFailure::kDisk:
            return "磁盘空间不足，请清理磁盘后继续下载";
        case DownloadFailure::kSignature:
            return "版本文件校验失败，请稍后继续下载";
        case DownloadFailure::kInstall:
            return "安装文件写入失败，请稍后继续下载";
    }
    // Reached only by a value outside the enum.
    return "";
}
