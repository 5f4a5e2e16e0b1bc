#pragma once

#include <string>
#include <vector>

// The Wine server of the prefix that runner (scripts/wine-run.sh) uses, kept
// up while this object lives, with the prefix's own services started by one
// unmeasured run: a program measured under Wine afterwards pays for its own
// start-up only, as a Windows program pays nothing for the system's.
class WineSession {
  public:
    // warmUp: a command run once under the runner, e.g. the program with
    // --version.
    WineSession(std::string runner, const std::vector<std::string>& warmUp);
    // Ends the server if this session started it.
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    bool ok() const { return ok_; }
    // The processor time the server has used so far, in seconds: the work it
    // does for a program is not in the program's own figures. Zero when the
    // session did not start the server itself and so cannot tell which it is.
    double serverCpuSeconds() const;
    // The command that runs arguments under Wine.
    std::vector<std::string> command(const std::vector<std::string>& arguments) const;

  private:
    std::string runner_;
    bool startedServer_ = false;
    std::string serverProcess_;  // its folder in /proc, when known
    bool ok_ = false;
};

// A path of this machine as a Windows program under Wine names it: on drive
// Z: with '\' between the parts.
std::string wineView(const std::string& path);
