#pragma once

#include <string>

#include "base/deployment_settings.h"

// Settings without which no run can end well: the content server host, and
// a publisher key that is really a key. Empty when the run may start;
// otherwise one English line naming the file and the key, so the updater can
// say so at once instead of retrying for the better part of an hour.
std::string deploymentProblem(const std::string& iniPath, const DeploymentSettings& settings);
