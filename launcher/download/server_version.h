#pragma once

#include <string>

#include "engine/update_thread.h"
#include "net/vhttp.h"

// Where the full client is published on the content server.
constexpr char kFullClientFolder[] = "/vela/velafullclientorbis/";
constexpr char kFullClientConfigPath[] = "/vela/velafullclientorbis/config.xml";
constexpr char kFullClientManifest[] = "fullclientver.dat";

// Asks the content server which package version is current and points the
// engine at it: versionUrlBase becomes contentBase + the version id. False,
// with versionUrlBase untouched, when the configuration cannot be fetched or
// names no version.
bool fetchServerVersion(VHttp& http, const std::string& contentServerHost, UpdateThread& engine,
                        std::string& versionUrlBase);
