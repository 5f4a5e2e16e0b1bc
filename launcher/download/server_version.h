#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/update_thread.h"
#include "net/vhttp.h"

// Where the full client is published on the content server.
constexpr char kFullClientFolder[] = "/vela/velafullclientorbis/";
constexpr char kFullClientConfigPath[] = "/vela/velafullclientorbis/config.xml";
constexpr char kFullClientManifest[] = "fullclientver.dat";

// The launcher shows no window until it knows the version, so a server that
// stays away may not keep the person waiting for long: no further attempt
// starts once it would begin after this much time since the first. The
// whole wait is this plus at most one attempt's time-out.
constexpr uint32_t kServerVersionWaitMs = 20000;

// Asks the content server which package version is current and points the
// engine at it: versionUrlBase becomes contentBase + the version id. False,
// with versionUrlBase untouched, when the configuration cannot be fetched in
// time or names no version.
bool fetchServerVersion(VHttp& http, const std::string& contentServerHost, UpdateThread& engine,
                        std::string& versionUrlBase);
// The same, with the wait measured on nowMs (milliseconds).
bool fetchServerVersionForTesting(VHttp& http, const std::string& contentServerHost,
                                  UpdateThread& engine, std::string& versionUrlBase,
                                  const std::function<uint64_t()>& nowMs);
