// Sanitizer settings for test programs that run GTK. Compiled into each such
// program directly: the runtimes look these hooks up by name, so a library
// member that nothing else references would never be linked in.

// GTK, fontconfig and D-Bus keep process-lifetime allocations that the leak
// checker reports at exit; our own objects are checked in the other programs.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

// GLib's locks are futexes the thread checker cannot see, so every hand-over
// through the main loop looks like a race to it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libfontconfig.so\n"
           "race:libgdk-3.so\nrace:libgtk-3.so\n";
}
