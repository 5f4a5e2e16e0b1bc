#pragma once

#include <string>
#include <vector>

// The end-to-end tests run the built programs. With VELA_WINDOWS_BUILD set
// to a Windows build folder (build-windows/x86_64), the same cases run that
// build's programs under Wine instead, so Linux and Windows share one list.
bool testingWindowsBuild();

// The program file to run or copy: the Linux build's, or the Windows
// program of the same name from the same sub-folder of the Windows build.
std::string programFile(const std::string& linuxProgram);

// The plug-in library to deliver: the Linux build's, or the Windows build's
// of the same name (a DLL) from its tests/plugins folder.
std::string pluginFile(const std::string& linuxPlugin);

// How to start a program file (perhaps a copy of programFile): on its own,
// or under Wine.
std::vector<std::string> programCommand(const std::string& file);

// What the program under test wrote to a text stream, with line ends as on
// Linux: a Windows program's text streams end lines in CR LF.
std::string withLinuxLineEnds(std::string text);
