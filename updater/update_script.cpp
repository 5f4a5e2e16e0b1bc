#include "updater/update_script.h"

#include "updater/updater_constants.h"

std::string buildUpdateScript(const std::string& checkedName) {
    // cmd reads a script in the console's code page, which may lack letters
    // of the folder's name; "%~dp0" (the script's own folder) and "%~f0" (the
    // script itself) come from the name it was started by, letters intact,
    // so the script's own bytes stay ASCII. rename takes a bare name as its
    // target.
    const std::string own = std::string("\"%~dp0") + kOwnProgramName + "\"";
    return ":try\r\n"
           "choice /t 1 /d y >nul\r\n"
           "del " +
           own +
           "\r\n"
           "if exist " +
           own +
           " goto :try\r\n"
           "rename \"%~dp0" +
           checkedName + "\" " + kOwnProgramName +
           "\r\n"
           "del \"%~f0\"";
}
