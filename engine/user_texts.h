#pragma once

// The engine's failure texts for the user, fixed in the program. The window
// shows the one in the engine's errorText after a failure message.
namespace user_text {

inline constexpr char kManifestNotFetched[] = "获取版本错误，请检查网络重试";
inline constexpr char kNotAManifest[] =
    "获取版本错误，请检查hosts文件是否正确或遭DNS劫持，如需帮忙请联系客服";
inline constexpr char kFetchFailed[] = "下载版本错误";
inline constexpr char kRecordNotOpened[] = "更新版本文件错误";
inline constexpr char kRecordNotWritten[] = "版本文件写入错误";

inline constexpr char kNoData[] = "数据为空";
inline constexpr char kUnpack[] = "解包错误";
inline constexpr char kOpen[] = "更新错误,请关闭所有浏览器或注销后重试";
inline constexpr char kWrite[] = "文件写入错误,请关闭所有浏览器或注销后重试";
inline constexpr char kLoad[] = "加载错误";
inline constexpr char kNoInit[] = "调用错误1";
inline constexpr char kInitFailed[] = "调用错误2";

}  // namespace user_text
