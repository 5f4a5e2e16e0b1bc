// The demo installer: the launcher starts it once the full client is in
// place. It only adds a line to installer_started.txt beside itself, so a
// second start shows as a second line.
#include <cstdio>
#include <string>

#include "base/paths.h"

int main() {
    const std::string record = programFolder() + "installer_started.txt";
    FILE* file = std::fopen(record.c_str(), "ab");
    if (file == nullptr) {
        return 1;
    }
    std::fputs("installer started\n", file);
    return std::fclose(file) == 0 ? 0 : 1;
}
