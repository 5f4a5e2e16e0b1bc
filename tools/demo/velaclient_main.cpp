// The demo game client: the updater starts it with the platform's parameter
// string, so it only writes down what it was given and ends.
#include <cstdio>
#include <string>

#include "base/paths.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    std::string record = programFolder() + "client_started.txt";
    FILE* file = std::fopen(record.c_str(), "wb");
    if (file == nullptr) {
        return 1;
    }
    std::fprintf(file, "%s\n", line.c_str());
    return std::fclose(file) == 0 ? 0 : 1;
}
