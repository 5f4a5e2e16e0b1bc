#include "updater/update_script.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateScript, ByteForByteWithQuotedPathsAndNoFinalLineEnd) {
    const std::string folder = "C:\\Games\\Lantern Of Ash\\";
    EXPECT_EQ(buildUpdateScript(folder + "VelaUpdate.exe", folder + "VelaUpdateNew.exe",
                                folder + "update.bat"),
              ":try\r\n"
              "choice /t 1 /d y >nul\r\n"
              "del \"C:\\Games\\Lantern Of Ash\\VelaUpdate.exe\"\r\n"
              "if exist \"C:\\Games\\Lantern Of Ash\\VelaUpdate.exe\" goto :try\r\n"
              "rename \"C:\\Games\\Lantern Of Ash\\VelaUpdateNew.exe\" VelaUpdate.exe\r\n"
              "del \"C:\\Games\\Lantern Of Ash\\update.bat\"");
}

}  // namespace
