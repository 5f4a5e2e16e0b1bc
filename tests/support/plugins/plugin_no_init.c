/* A library without the registration export. */
int plugin_version(void) {
    return 1;
}
