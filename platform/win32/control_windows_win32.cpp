/*
 * Builds the speed settings dialog and the exit prompt out of FormWindow controls, and passes
 * requests for a tray icon on. The settings dialog is modal: it runs inside the call and returns
 * its result through the form it was given. The exit prompt lives as long as its owner keeps it,
 * is shown and hidden on request, and reports OK through its events. In both, controls are
 * addressed by id, and the form's onCommand callback receives what the person does.
 */
#include "platform/win32/control_windows_win32.h"

#include <windows.h>
// The common controls need the Windows types first.
#include <commctrl.h>

#include <algorithm>

#include "platform/win32/form_window.h"

namespace platform::win32 {

namespace {

// Control ids, as the launcher's dialogs have always numbered them.
constexpr int kFieldId = 1006;
constexpr int kGroupId = 1007;
constexpr int kLimitCheckId = 1008;
constexpr int kUpDownId = 1010;
constexpr int kLimitChoiceId = 1011;
constexpr int kQuitChoiceId = 1012;
constexpr int kAutoRunId = 1002;
constexpr int kLabelId = 1100;
constexpr int kUnitId = 1101;

// Lays the pair out from its right edge: with right at 320, OK covers 150 to 230 and Cancel 240 to
// 320. The standard ids IDOK and IDCANCEL are the ones the onCommand handlers test for.
void addButtons(FormWindow& form, const std::string& ok, const std::string& cancel, int right,
                int y) {
    form.add(L"BUTTON", ok, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, right - 170, y, 80, 26);
    form.add(L"BUTTON", cancel, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, right - 80, y, 80, 26);
}

// The up and down arrows step the number by the program's own rules for
// reading and showing it (thousands separators and all).
void stepField(FormWindow& form, const SpeedSettingsForm& settings, int delta) {
    const int64_t now = settings.readNumber(form.textOf(kFieldId));
    // The sum is held between 0 and the maximum in 64 bits before it is narrowed to unsigned: one
    // step down from 0 stays at 0 and does not wrap round to a huge number.
    const int64_t next = std::clamp<int64_t>(now + delta, 0, settings.maximum);
    form.setText(kFieldId, settings.showNumber(static_cast<uint32_t>(next)));
    // The arrows' own position follows the field, typed changes included.
    ::SendDlgItemMessageW(form.handle(), kUpDownId, UDM_SETPOS32, 0, static_cast<LPARAM>(now));
}

bool runSettings(SpeedSettingsForm& settings) {
    FormWindow form(settings.caption, 330, 130);
    // A dialog that cannot be created looks like a cancelled one to the caller.
    if (!form.handle()) {
        return false;
    }
    form.add(L"BUTTON", settings.groupLabel, BS_GROUPBOX, kGroupId, 10, 8, 310, 70);
    form.add(L"BUTTON", settings.limitLabel, WS_TABSTOP | BS_AUTOCHECKBOX, kLimitCheckId, 24, 36,
             130, 24);
    // ES_NUMBER limits only what is typed, so text set by the program may still hold separators.
    form.add(L"EDIT", settings.limitText, WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, kFieldId, 160,
             36, 90, 24);
    // UDS_SETBUDDYINT is left out, so the arrows do not write a number into the field themselves;
    // stepField does. The empty size is fine because UDM_SETBUDDY places the control at the
    // field's right edge.
    form.add(UPDOWN_CLASSW, "", UDS_ALIGNRIGHT | UDS_ARROWKEYS, kUpDownId, 0, 0, 0, 0);
    ::SendDlgItemMessageW(form.handle(), kUpDownId, UDM_SETBUDDY,
                          reinterpret_cast<WPARAM>(::GetDlgItem(form.handle(), kFieldId)), 0);
    ::SendDlgItemMessageW(form.handle(), kUpDownId, UDM_SETRANGE32, 0,
                          static_cast<LPARAM>(settings.maximum));
    form.add(L"STATIC", settings.unitLabel, 0, kUnitId, 270, 40, 45, 20);
    addButtons(form, settings.okLabel, settings.cancelLabel, 320, 92);
    form.setChecked(kLimitCheckId, settings.limitEnabled);

    bool ok = false;
    // The handlers capture locals by reference, which holds because runModal returns before those
    // locals go.
    form.onCommand = [&](int id, int notification) {
        if (id == kLimitCheckId && notification == BN_CLICKED) {
            settings.limitEnabled = form.checked(kLimitCheckId);
        } else if (id == IDOK) {
            settings.limitText = form.textOf(kFieldId);
            ok = true;
            form.stopModal();
        } else if (id == IDCANCEL) {
            form.stopModal();
        }
    };
    form.onNotify = [&](NMHDR& header) {
        // This notice comes before the arrows change their position, and iDelta carries the signed
        // step.
        if (header.idFrom == kUpDownId && header.code == UDN_DELTAPOS) {
            stepField(form, settings, reinterpret_cast<NMUPDOWN&>(header).iDelta);
        }
    };
    form.runModal();
    // Still false unless OK was pressed, however else the dialog ended.
    return ok;
}

// The controls are made once, in the constructor. Nothing here resets them on show or hide, so the
// choices and the typed number are still there when the prompt comes back.
class Win32ExitPrompt : public ExitPromptWindow {
  public:
    Win32ExitPrompt(const ExitPromptForm& setup, ExitPromptEvents& events)
        : form_(setup.caption, 340, 170), events_(events) {
        form_.add(L"STATIC", setup.question, 0, kLabelId, 14, 12, 300, 20);
        // WS_GROUP opens the radio group here and the one on the auto-run box closes it; the quit
        // choice in between has none, so choosing either clears the other.
        form_.add(L"BUTTON", setup.limitChoiceLabel, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                  kLimitChoiceId, 14, 40, 190, 24);
        form_.add(L"EDIT", setup.limitText, WS_TABSTOP | ES_AUTOHSCROLL, kFieldId, 208, 40, 70, 24);
        form_.add(L"STATIC", setup.unitLabel, 0, kUnitId, 284, 44, 45, 20);
        form_.add(L"BUTTON", setup.quitChoiceLabel, BS_AUTORADIOBUTTON, kQuitChoiceId, 14, 68, 190,
                  24);
        form_.add(L"BUTTON", setup.autoRunLabel, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
                  kAutoRunId, 14, 100, 300, 24);
        addButtons(form_, setup.okLabel, setup.cancelLabel, 330, 134);
        // The limit choice starts selected, which agrees with the number field being enabled from
        // the start.
        form_.setChecked(kLimitChoiceId, true);
        form_.setChecked(kAutoRunId, setup.autoRunChecked);
        form_.onCommand = [this](int id, int notification) { command(id, notification); };
    }

    void show() override { form_.show(); }
    void hide() override { form_.hide(); }

  private:
    void command(int id, int notification) {
        if ((id == kLimitChoiceId || id == kQuitChoiceId) && notification == BN_CLICKED) {
            // Only the limit choice uses the number.
            form_.enable(kFieldId, form_.checked(kLimitChoiceId));
        } else if (id == IDOK) {
            ExitPromptAnswer answer;
            answer.choice = form_.checked(kQuitChoiceId)
                                ? ExitPromptAnswer::Choice::kQuit
                                : ExitPromptAnswer::Choice::kLimitAndKeepRunning;
            // The number is passed on as typed; reading and checking it is left to the receiver.
            answer.limitText = form_.textOf(kFieldId);
            answer.autoRun = form_.checked(kAutoRunId);
            // OK leaves the prompt on screen, so the receiver hides it when the answer suits.
            // Cancel hides it at once and reports nothing.
            events_.onExitPromptOk(answer);
        } else if (id == IDCANCEL) {
            hide();
        }
    }

    FormWindow form_;
    ExitPromptEvents& events_;
};

class Win32ControlWindowMaker : public ControlWindowMaker {
  public:
    // A second request while the dialog is up (a click posted before it
    // opened) is dropped: one dialog holds the settings.
    bool runSpeedSettings(SpeedSettingsForm& form) override {
        if (settingsOpen_) {
            return false;
        }
        // The modal loop inside runSettings keeps handling messages, so this method can be entered
        // again before it returns; the flag is what catches that.
        settingsOpen_ = true;
        const bool ok = runSettings(form);
        settingsOpen_ = false;
        return ok;
    }
    std::unique_ptr<ExitPromptWindow> createExitPrompt(const ExitPromptForm& form,
                                                       ExitPromptEvents& events) override {
        return std::make_unique<Win32ExitPrompt>(form, events);
    }
    std::unique_ptr<TrayIcon> createTrayIcon(const TrayIconSetup& setup,
                                             TrayIconEvents& events) override {
        // The qualifier is needed: the plain name would find this method and not the function in
        // the namespace.
        return win32::createTrayIcon(setup, events);
    }

  private:
    bool settingsOpen_ = false;
};

}  // namespace

std::unique_ptr<ControlWindowMaker> createControlWindowMaker() {
    // The up-down control's window class belongs to this set and must be registered before a
    // settings dialog creates one.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    return std::make_unique<Win32ControlWindowMaker>();
}

}  // namespace platform::win32
