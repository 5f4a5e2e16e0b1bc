#pragma once

#include <string>

namespace platform {

// Why the file at path cannot serve as a publisher's public key: empty when
// it holds an Ed25519 public key in PEM form, otherwise an English cause
// such as "No such file or directory" or "not an Ed25519 public key". Lets a
// program refuse a wrong key before it fetches anything.
std::string publisherKeyProblem(const std::string& path);

// Said at start by a program whose settings name no publisher key: it still
// updates, but no delivered program passes its check, the client included.
inline constexpr char kNoPublisherKeyText[] = "未配置发布者公钥，无法启动游戏，请联系客服";
inline constexpr char kNoPublisherKeyLogLine[] =
    "No publisher_key in settings.ini: the game client will not be started";

}  // namespace platform
