#pragma once

#include <functional>
#include <string>

// Starting a program that something outside the program named: a page, a
// parameter string, a manifest. What starts must be the file whose
// signature was checked, so the command line is resolved to a path first
// (command_line.h), no shell is involved and nothing is searched for.
namespace platform {

struct SignedStart {
    enum class Outcome { kStarted, kNoProgram, kNoSignature, kNotAccepted, kCannotStart };
    Outcome outcome;
    // The resolved program file; empty for kNoProgram.
    std::string program;
};

// Starts the program commandLine names with the rest of the line as its
// parameters, handed over as written (startDetachedWithParameters), in a new
// console, only when its file carries publisherKeyPath's signature for role
// (code_signature.h) and accept, when given, takes the resolved file.
// Nothing waits for it.
SignedStart startSignedProgram(const std::string& commandLine, const std::string& role,
                               const std::string& publisherKeyPath,
                               const std::function<bool(const std::string& program)>& accept = {});

}  // namespace platform
