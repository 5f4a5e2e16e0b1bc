#pragma once

#include <string>

// Login parameters with the values of keys that carry secrets (a key whose
// name holds token, key, pass, pwd, sign, session or ticket, in any letter
// case) replaced by "***", for log lines and log datagrams, which any local
// process can read: the platform hands the updater a login token, and the
// launcher's pages hand their login to the game client. Pairs are
// "key=value", separated by ',', ';', '&' or blanks; a value in double
// quotes runs to the closing quote.
std::string maskSecretParameters(const std::string& parameters);
