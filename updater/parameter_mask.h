#pragma once

#include <string>

// The updater's parameter string with the values of keys that carry secrets
// (a key whose name holds token, key, pass, pwd, sign, session or ticket, in
// any letter case) replaced by "***", for log lines and log datagrams: the
// platform hands the updater a login token in that string. Pairs are
// "key=value", separated by ',', ';', '&' or blanks; a value in double
// quotes runs to the closing quote.
std::string maskSecretParameters(const std::string& parameters);
