#include "updater/update_script.h"

#include "updater/updater_constants.h"

std::string buildUpdateScript(const std::string& ownFile, const std::string& newFile,
                              const std::string& scriptFile) {
    // rename takes a bare name as its target.
    return ":try\r\n"
           "choice /t 1 /d y >nul\r\n"
           "del \"" +
           ownFile +
           "\"\r\n"
           "if exist \"" +
           ownFile +
           "\" goto :try\r\n"
           "rename \"" +
           newFile + "\" " + kOwnProgramName +
           "\r\n"
           "del \"" +
           scriptFile + "\"";
}
