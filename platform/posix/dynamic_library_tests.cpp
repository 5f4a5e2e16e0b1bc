/*
 * Loads a test plug-in and the C library to check symbol lookup, unloading and refused loads.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

namespace {

TEST(DynamicLibrary, FindsExportsOfALoadedLibrary) {
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.load(VELA_PLUGIN_OK));
    auto init = reinterpret_cast<bool (*)()>(library.symbol("plugin_init"));
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init());
    EXPECT_EQ(library.symbol("no_such_export"), nullptr);
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    // After unload the handle is null, so the lookup answers null without asking the loader.
    EXPECT_EQ(library.symbol("plugin_init"), nullptr);
}

TEST(DynamicLibrary, NonLibrariesAndMissingFilesDoNotLoad) {
    platform::DynamicLibrary library;
    EXPECT_FALSE(library.load("/nonexistent/plugin.so"));
    // This source file exists but is no shared object, so the refusal comes from its contents.
    EXPECT_FALSE(library.load(__FILE__));
    EXPECT_FALSE(library.isLoaded());
}

TEST(DynamicLibrary, SystemLibrariesAreFoundByTheirName) {
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.loadSystem("libc.so.6"));
    EXPECT_NE(library.symbol("strlen"), nullptr);
    EXPECT_FALSE(library.loadSystem("libvela-no-such-library.so.1"));
}

}  // namespace
