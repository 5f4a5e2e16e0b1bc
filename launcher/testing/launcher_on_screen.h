#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/testing/program_path.h"
#include "launcher/testing/wait_for.h"
#include "launcher/testing/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

// The built VelaLauncher.exe on a private X server, driven with real pointer
// and key events (XTEST through xdotool) and looked at on the screen.

// The main window's title.
extern const char kLauncherTitle[];
// The content server's answer to the version check: version 1.
extern const char kVersionConfig[];

// Runs a program found on PATH and returns its standard output.
std::string run(std::vector<std::string> command);

using Rgb = XScreen::Rgb;
bool near(const Rgb& a, const Rgb& b, int tolerance);
bool differs(const Rgb& a, const Rgb& b);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Skips without Xvfb or xdotool. The desktop behind the windows is grey, so
// see-through pixels can be told from black ones; the content server
// answers the version check with version 1.
class LauncherOnScreen : public ::testing::Test {
  protected:
    static constexpr unsigned long kDesktopGrey = 0x808080;

    void SetUp() override;

    // The program with a private home and servers, env assignments added.
    std::vector<std::string> launcherCommand(const std::string& binary = VELA_LAUNCHER_BINARY,
                                             const std::vector<std::string>& env = {}) const;
    // The first shown window with this exact title; empty when there is none.
    std::string visibleWindow(const std::string& title);
    Geometry geometryOf(const std::string& window);
    // A real click at a point of the window.
    void click(const Geometry& window, int x, int y);
    // Keys to a window: "type:TEXT" types the text, anything else is one
    // xdotool key. Keys go to the window under the pointer and with the
    // focus: without a window manager nothing else decides.
    void typeInto(const std::string& window, const std::vector<std::string>& keys);
    // A window's pixels, focused, with the pointer away so that no hover shows.
    std::vector<uint32_t> pixelsOf(const std::string& window);
    // A compositor on the private screen, so that see-through pixels show
    // the desktop; null when xcompmgr is not installed.
    std::unique_ptr<ChildProcess> startCompositor() const;
    // A window manager (openbox) on the private screen, managing it once
    // this returns; null when openbox is not installed.
    std::unique_ptr<ChildProcess> startWindowManager() const;
    // Where a screenshot goes: VELA_TEST_ARTIFACTS when set, else the home.
    std::string artifact(const std::string& name) const;

    XvfbDisplay display_;
    XScreen screen_;
    TempDir home_;
    ScriptedServer server_{{ServerScript::reply(httpOk(kVersionConfig))}};
};
