// Saves the whole screen of DISPLAY as a PNG: the demo's picture of the
// launcher on a private X server.
//   screen_shot FILE.png WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>

#include "launcher/testing/x_screen.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: screen_shot FILE.png WIDTH HEIGHT\n", stderr);
        return 2;
    }
    XScreen screen;
    if (!screen.ok()) {
        std::fputs("screen_shot: no display\n", stderr);
        return 1;
    }
    return screen.save(argv[1], std::atoi(argv[2]), std::atoi(argv[3])) ? 0 : 1;
}
