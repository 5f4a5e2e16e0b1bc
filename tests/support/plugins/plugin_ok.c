/* A plug-in whose registration succeeds. */
#include <stdbool.h>

bool plugin_init(void) {
    return true;
}
