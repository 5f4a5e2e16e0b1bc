#include "launcher/app/string_table.h"

namespace {

struct StringEntry {
    uint32_t id;
    const char* text;
};

// Titles 156, 157, 158 and 161 belong to editions this build does not make;
// they stay in the table so that every edition reads the same ids.
constexpr StringEntry kStrings[] = {
    {135, "岚烬下载器"},
    {136, "微软雅黑"},
    {137, "安装需预留:"},
    {138, "7GB"},
    {140, "请选择安装目录!"},
    {142, "退出"},
    {141, "安装目录选取"},
    {144, "%d%%"},
    {145, "请阅读并同意《隐私政策》《游戏管理协议》"},
    {146, "已阅读并同意"},
    {147, "《游戏管理协议》"},
    {148, "________________"},
    {149, "安装成功"},
    {150, "《隐私政策》"},
    {151, "《用户协议》"},
    {152, "《儿童隐私政策》"},
    {153, "____________"},
    {154, "请阅读并同意《用户协议》《隐私政策》《儿童隐私政策》"},
    {155, "请阅读并同意《用户协议》《隐私政策》"},
    {156, "岚烬-官方版下载器"},
    {157, "岚烬下载器"},
    {158, "云帆岚烬下载器"},
    {159, "Orbis岚烬下载器"},
    {160, "2.8GB"},
    {161, "青檐岚烬下载器"},
    {176, "安装至:"},
    {177, "当前磁盘空间:"},
    {178, "%.2fGB"},
};

}  // namespace

const char* launcherString(uint32_t id) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return "";
}
