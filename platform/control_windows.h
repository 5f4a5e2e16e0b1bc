#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/tray.h"

// The small standard windows through which the person steers the launcher's
// download from outside its skin: the settings dialog, the exit prompt and
// the tray icon. The program owns every text and every rule; these windows
// only lay out and report.
namespace platform {

struct SpeedSettingsForm {
    std::string caption;
    std::string groupLabel;
    std::string limitLabel;
    std::string unitLabel;
    std::string okLabel;
    std::string cancelLabel;
    // The number field's range, and how its up and down arrows read and
    // write its text.
    uint32_t maximum = 0;
    std::function<uint32_t(const std::string&)> readNumber;
    std::function<std::string(uint32_t)> showNumber;

    // In and out: the check box follows every click, whether or not the
    // dialog ends with OK.
    bool limitEnabled = false;
    // In: shown at the start; out, after OK: the field as the person left it.
    std::string limitText;
};

struct ExitPromptForm {
    std::string caption;
    std::string question;
    std::string limitChoiceLabel;
    std::string quitChoiceLabel;
    std::string unitLabel;
    std::string autoRunLabel;
    std::string okLabel;
    std::string cancelLabel;
    std::string limitText;
    bool autoRunChecked = false;
};

struct ExitPromptAnswer {
    enum class Choice { kLimitAndKeepRunning, kQuit };
    Choice choice = Choice::kLimitAndKeepRunning;
    std::string limitText;
    bool autoRun = false;
};

// Told on the loop thread.
class ExitPromptEvents {
  public:
    virtual void onExitPromptOk(const ExitPromptAnswer& answer) = 0;

  protected:
    ~ExitPromptEvents() = default;
};

// Made hidden; Cancel and the close box hide it, OK leaves it as it is for
// the program to decide. Loop thread only.
class ExitPromptWindow {
  public:
    virtual ~ExitPromptWindow() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class ControlWindowMaker {
  public:
    virtual ~ControlWindowMaker() = default;
    // Modal: returns when the person closes it; true for OK.
    virtual bool runSpeedSettings(SpeedSettingsForm& form) = 0;
    virtual std::unique_ptr<ExitPromptWindow> createExitPrompt(const ExitPromptForm& form,
                                                               ExitPromptEvents& events) = 0;
    // Empty when the program cannot have an icon at all.
    virtual std::unique_ptr<TrayIcon> createTrayIcon(const TrayIconSetup& setup,
                                                     TrayIconEvents& events) = 0;
};

}  // namespace platform
