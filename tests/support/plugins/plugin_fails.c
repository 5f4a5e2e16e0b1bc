/* A plug-in whose registration reports failure. */
#include <stdbool.h>

bool plugin_init(void) {
    return false;
}
