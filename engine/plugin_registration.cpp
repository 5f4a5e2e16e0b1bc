/*
 * Takes a plug-in through signature check, loading, export lookup and call, where the first step
 * that fails decides the result.
 */
#include "engine/plugin_registration.h"

#include "base/paths.h"
#include "platform/code_signature.h"
#include "platform/dynamic_library.h"

PluginRegistration registerPlugin(const std::string& path, const std::string& publisherKey) {
    // This has to come before load, since loading a library can already run its initialisers.
    if (!platform::verifyCodeSignature(path, fileNamePart(path), publisherKey)) {
        return PluginRegistration::kNotLoaded;
    }
    platform::DynamicLibrary library;
    if (!library.load(path)) {
        return PluginRegistration::kNotLoaded;
    }
    using Init = bool (*)();
    auto init = reinterpret_cast<Init>(library.symbol("plugin_init"));
    if (!init) {
        return PluginRegistration::kNoInit;
    }
    return init() ? PluginRegistration::kRegistered : PluginRegistration::kInitFailed;
}
