/* A stand-in game client for tests: writes its arguments, one a line, to
 * "client_args.txt" beside itself (argv[0] is the path it was started by,
 * with '/' or on Windows '\\'), through a temporary name so a reader never
 * sees half of it. Lines end in '\n' on every system. On Windows, where a
 * program gets one command line and splits it itself, that line goes first,
 * in UTF-8, to "client_command_line.txt". */
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>

static int recordCommandLine(const char* path) {
    char line[32768 * 3];
    if (!WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, NULL, NULL)) {
        return 0;
    }
    FILE* out = fopen(path, "wb");
    if (!out) {
        return 0;
    }
    fputs(line, out);
    return fclose(out) == 0;
}
#endif

int main(int argc, char** argv) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", argv[0]);
    char* slash = strrchr(folder, '/');
    char* backslash = strrchr(folder, '\\');
    if (backslash && (!slash || backslash > slash)) {
        slash = backslash;
    }
    if (slash) {
        slash[1] = '\0';
    } else {
        folder[0] = '\0';
    }
    char temporary[4200];
    char final[4200];
    snprintf(temporary, sizeof temporary, "%sclient_args.tmp", folder);
    snprintf(final, sizeof final, "%sclient_args.txt", folder);
#ifdef _WIN32
    char commandLine[4200];
    snprintf(commandLine, sizeof commandLine, "%sclient_command_line.txt", folder);
    if (!recordCommandLine(commandLine)) {
        return 1;
    }
#endif
    FILE* out = fopen(temporary, "wb");
    if (!out) {
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        fprintf(out, "%s\n", argv[i]);
    }
    fclose(out);
    return rename(temporary, final) == 0 ? 0 : 1;
}
