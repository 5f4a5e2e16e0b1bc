#pragma once

#include <string>

// A delivered plug-in library is registered by calling its export
// "plugin_init" (no arguments, a one-byte boolean result) once, with the
// library loaded just for the call. Only a library signed by the publisher
// is loaded at all.
enum class PluginRegistration {
    kRegistered,
    kNotLoaded,   // not signed by the publisher, or not a loadable library
    kNoInit,      // no "plugin_init" export
    kInitFailed,  // "plugin_init" returned false
};

PluginRegistration registerPlugin(const std::string& path, const std::string& publisherKey);
