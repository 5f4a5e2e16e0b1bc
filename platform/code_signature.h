#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/code_signature_statement.h"

// Trust in delivered programs and libraries: a file is trusted only when it
// carries a valid code signature made by the publisher whose public key the
// deployment configures (publisherKeyPath: a PEM file), and only in the role
// it was signed for: the signed statement names the program the file is
// (see code_signature_statement.h), so a signed client cannot pose as the
// updater. Without a configured key nothing is trusted. On Linux the
// signature is embedded at the end of the file (see
// posix/embedded_signature.h); a signed program or library still runs and
// loads as before.
namespace platform {

// The roles of the programs the system starts. A plug-in's role is its own
// file name. Roles compare without regard to case.
namespace code_role {
inline constexpr char kClient[] = "VelaClient.exe";
inline constexpr char kUpdater[] = "VelaUpdate.exe";
// Publishers sign a replacement updater under the name it is delivered as.
inline constexpr char kDeliveredUpdater[] = "VelaUpdateNew.exe";
inline constexpr char kInstaller[] = "VelaInstall.exe";
// The installed game's own launcher, which the start-game button runs.
inline constexpr char kGameLauncher[] = "Ashen_Vigil.exe";
}  // namespace code_role

// The kind of statement a code signature carries.
inline constexpr char kCodeStatementKind[] = "code";

// The role the file was signed as, when its signature is valid.
std::optional<std::string> verifiedCodeRole(const std::string& filePath,
                                            const std::string& publisherKeyPath);

// A valid signature that names the role expected.
bool verifyCodeSignature(const std::string& filePath, const std::string& expectedRole,
                         const std::string& publisherKeyPath);

// Whether the publisher's key made the statement's signature.
bool verifyStatement(const SignedStatement& statement, const std::string& publisherKeyPath);

// Lower-case hex SHA-256, the digest signed statements carry.
std::string sha256Hex(const uint8_t* data, size_t size);

}  // namespace platform
