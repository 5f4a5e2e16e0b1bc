/*
 * Holds the file names, server paths and window texts that the updater's code and its tests share.
 */
#pragma once

// The channel this updater serves, fixed in the program.

constexpr const char* kOwnProgramName = "VelaUpdate.exe";
constexpr const char* kNewProgramName = "VelaUpdateNew.exe";
constexpr const char* kUpdateScriptName = "update.bat";
constexpr const char* kInstanceMutexName = "LANTERN_OF_ASH_SKYFETCH_VELAORBIS";
// Repeats kChannelFolder with the file name added, so a change of channel has to touch both.
constexpr const char* kChannelConfigPath = "/vela/channels/OrbisMicroClientNew/config.xml";
constexpr const char* kChannelFolder = "/vela/channels/OrbisMicroClientNew/";
// Relative to the folder the updater runs in.
constexpr const char* kLogFileName = "log/update.log";
constexpr const char* kClientProgramName = "VelaClient.exe";

constexpr const char* kWindowTitle = "岚烬";
constexpr const char* kWindowClassName = "SKYFETCH";
constexpr const char* kSecondInstanceText = "程序不允许多开";
constexpr const char* kSecondInstanceCaption = "ERROR";
constexpr const char* kFailureCaption = "错误";
