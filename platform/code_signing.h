#pragma once

#include <string>

// The publisher's side of code signatures (see code_signature.h): making the
// key pair and signing files. Used by the operators' tool and by tests, never
// by the shipped programs. Failures give a reason in `error`; no key material
// ever appears in it.
namespace platform {

// Writes a new private key (readable by the owner only) and its public key,
// both as PEM files.
bool generateSigningKeys(const std::string& privateKeyPath, const std::string& publicKeyPath,
                         std::string& error);

// Signs the file in place with the private key of a PEM file, as the program
// `role` (a file name such as "VelaClient.exe"). A signature already present
// is replaced, so signing twice leaves one signature.
bool signFile(const std::string& filePath, const std::string& role,
              const std::string& privateKeyPath, std::string& error);

// Signs a statement text (see code_signature_statement.h) and gives it back
// with its signature line in `signedText`.
bool signStatement(const std::string& text, const std::string& privateKeyPath,
                   std::string& signedText, std::string& error);

}  // namespace platform
