/* A stand-in game client for tests: writes its arguments, one a line, to
 * "client_args.txt" beside itself, through a temporary name so a reader never
 * sees half of it. Lines end in '\n' on every system. On Windows its own
 * folder comes from the wide calls, so a folder in letters the system's
 * code page lacks works too. */
#include <stdio.h>
#include <string.h>

/* The arguments after the program's name, one a line; closes out. */
static void writeLines(FILE* out, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        fprintf(out, "%s\n", argv[i]);
    }
    fclose(out);
}

#ifdef _WIN32
#include <windows.h>

static int writeArguments(int argc, char** argv) {
    wchar_t folder[4096];
    DWORD length = GetModuleFileNameW(NULL, folder, 4096);
    if (length == 0 || length >= 4096) {
        return 1;
    }
    wchar_t* separator = wcsrchr(folder, L'\\');
    if (separator) {
        separator[1] = L'\0';
    }
    wchar_t temporary[4200];
    wchar_t final[4200];
    _snwprintf(temporary, 4200, L"%lsclient_args.tmp", folder);
    _snwprintf(final, 4200, L"%lsclient_args.txt", folder);
    FILE* out = _wfopen(temporary, L"wb");
    if (!out) {
        return 1;
    }
    writeLines(out, argc, argv);
    return MoveFileExW(temporary, final, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
#else
/* argv[0] is the path it was started by. */
static int writeArguments(int argc, char** argv) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", argv[0]);
    char* slash = strrchr(folder, '/');
    if (slash) {
        slash[1] = '\0';
    } else {
        folder[0] = '\0';
    }
    char temporary[4200];
    char final[4200];
    snprintf(temporary, sizeof temporary, "%sclient_args.tmp", folder);
    snprintf(final, sizeof final, "%sclient_args.txt", folder);
    FILE* out = fopen(temporary, "wb");
    if (!out) {
        return 1;
    }
    writeLines(out, argc, argv);
    return rename(temporary, final) == 0 ? 0 : 1;
}
#endif

int main(int argc, char** argv) {
    return writeArguments(argc, argv);
}
