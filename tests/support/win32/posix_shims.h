#pragma once

// The few POSIX calls that the shared test sources make, for their Windows
// build; forced into every test source there by vela_add_tests.
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) {
        return 0;
    }
    return ::_putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return ::_putenv_s(name, "");
}

// Tests never run as an administrator there.
inline unsigned geteuid() {
    return 1000;
}
