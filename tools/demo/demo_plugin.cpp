// The demo plug-in: the engine loads it after writing it and calls this.
extern "C" bool plugin_init() {
    return true;
}
