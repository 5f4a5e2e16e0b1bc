/*
 * Holds the help of vela's subcommands as one table and turns it into text. findCommandHelp picks
 * an entry by name, formatCommandHelp lays out a single entry, and formatOverview lists the name
 * and summary of all of them. The table is built on the first use and shared by all three. It is
 * text only: nothing here ties an option or a default to the code that parses it, so both have to
 * be changed together. The manifest default s3ver.dat, for instance, also stands in
 * cmd_verify.cpp.
 */
#include "tools/vela/help_texts.h"

#include "base/text.h"
#include "base/text_wrap.h"

namespace {

// This option and the next two are listed by both fetch and update. Keeping them here gives both
// commands the same wording, so a change applies to both.
const OptionHelp kQuiet = {"-q, --quiet", "print only errors and the result"};
const OptionHelp kCaFile = {"--ca-file PEM",
                            "also trust this certificate authority for HTTPS, beside the "
                            "system's roots (default: ca_file of settings.ini beside vela)"};
const OptionHelp kProxy = {"--proxy URL",
                           "send every request through this HTTP proxy, "
                           "[http://][USER:PASSWORD@]HOST[:PORT] (port 1080 when not named), or "
                           "none for no proxy (default: proxy of settings.ini beside vela, else "
                           "http_proxy, https_proxy, all_proxy and no_proxy)"};

// Passed to wrapText for the option texts only. Summaries, details and examples are printed as
// they are written, which is why the longer details carry their own line breaks and have to be
// kept narrow by hand.
constexpr size_t kHelpWidth = 80;
// Six blanks, so that an option's text stands four columns further in than its spelling, which
// formatCommandHelp indents by two.
constexpr const char* kTextIndent = "      ";

}  // namespace

// Gives every command's help in the order in which formatOverview prints it, which differs from
// the order of allCommands. The names have to match the ones there, since the two tables are not
// linked by anything in this code. An entry lists name, summary, synopsis, options, details and
// example by position, so two swapped strings would still compile and only show in the printed
// help.
const std::vector<CommandHelp>& commandHelps() {
    // Built once and never changed afterwards, so references and pointers into it stay valid until
    // the program ends.
    static const std::vector<CommandHelp> helps = {
        {"event",
         "post one usage event to the analytics service",
         "[--endpoint URL] ID [VALUE]",
         {{"--endpoint URL", "where to post (default: analytics_endpoint of settings.ini)"}},
         "ID is the event's name without the \"cus_\" prefix; VALUE is optional.",
         "vela event --endpoint http://127.0.0.1:8081/tally start_game 1"},
        {"fetch",
         "fetch one URL with the updater's own HTTP client into a file",
         "URL -o FILE [OPTIONS]",
         {{"-o, --output FILE", "write the body here, through FILE.part (required)"},
          {"--timeout MS", "give up on a silent server after MS milliseconds (default 10000)"},
          {"--attempts N", "try at most N times, pausing longer after each failure (default 5)"},
          {"--range-start N", "ask for the body from byte N on (default 0)"},
          {"--range-length N", "ask for N bytes; 0 or less means to the end (default -1)"},
          {"--limit KIB_PER_S", "receive at most this many KiB per second (default 0: no limit)"},
          kCaFile,
          kProxy,
          kQuiet},
         "Progress goes to standard error while it is a terminal. Exit status 0 when the\n"
         "whole body was written, 1 when it could not be fetched or written, 2 when the\n"
         "command was misused.",
         "vela fetch http://127.0.0.1:8080/vela/channels/OrbisMicroClientNew/config.xml -o "
         "config.xml"},
        {"keygen",
         "make a publisher key pair (Ed25519, PEM) for code signatures",
         "PRIVATE.pem PUBLIC.pem",
         {},
         "Keep PRIVATE.pem off the content server; PUBLIC.pem goes beside the updater and\n"
         "the launcher and is named by publisher_key in settings.ini.",
         "vela keygen publisher.pem publisher.pub.pem"},
        {"logd",
         "print the log lines that programs send to the local log server",
         "[--port PORT] [--bind ADDRESS]",
         {{"--port PORT", "UDP port to listen on (default 2323)"},
          {"--bind ADDRESS", "address to listen on (default 127.0.0.1)"}},
         "Runs until interrupted.",
         "vela logd --port 2323"},
        {"publish",
         "turn a build folder into a version of a channel",
         "BUILD_DIR CHANNEL_DIR --version ID [OPTIONS]",
         {{"--version ID", "the new version's folder name below CHANNEL_DIR (required)"},
          {"--manifest NAME", "file name of the version manifest (default s3ver.dat)"},
          {"--previous VERSION_DIR",
           "an earlier version folder: unchanged files keep their version numbers there "
           "(default: none, every item starts at version 1)"},
          {"--archive GLOB",
           "files that are 7-Zip archives: delivered as they are and extracted into the "
           "client's folder, then deleted (default: none; repeatable)"},
          {"--store GLOB",
           "files delivered byte for byte, not packed; for files that do not shrink "
           "(default: none; repeatable; every other file is packed with LZMA)"},
          {"--plugin GLOB",
           "libraries the launcher registers as plug-ins after writing them; they must "
           "be signed, see --sign (default: none; repeatable)"},
          {"--sign GLOB",
           "files to sign with --sign-key before publishing (default: none; "
           "repeatable)"},
          {"--sign-key PRIVATE.pem",
           "the publisher's private key for --sign and for the signatures beside config.xml "
           "and the manifest (default: none, nothing is signed)"},
          {"--channel NAME",
           "the channel's name in those signatures (default: CHANNEL_DIR's folder name)"},
          {"--expires DURATION",
           "how long those signatures hold, e.g. 30d, 12h, 90m or 3600s (default 30d)"},
          {"--loading FILE",
           "the picture shown while the launcher updates; fetched first (default: none)"},
          {"--no-chunks",
           "leave the chunk store and the chunk index out; clients then fetch every "
           "changed file whole (default: files of 128 KiB and more are also cut "
           "into chunks in CHANNEL_DIR/chunks, which clients fetch only when they lack "
           "them)"},
          {"--new-files LIST",
           "write the paths the publish added, below CHANNEL_DIR, one a line, in the "
           "order to upload them: chunks, the version folder, config.xml last"}},
         "GLOB and FILE name paths below BUILD_DIR; a GLOB without '/' matches file names\n"
         "at any depth, '*' stays within a folder, '**' crosses folders. The version\n"
         "appears in CHANNEL_DIR/ID whole or not at all, and CHANNEL_DIR/config.xml then\n"
         "names it. Serve CHANNEL_DIR's parent so that clients find\n"
         "/vela/channels/CHANNEL/config.xml.",
         "vela publish build/ www/vela/channels/OrbisMicroClientNew --version 1.0.3 "
         "--archive 'data/*.7z' --store '*.png'"},
        {"sign",
         "sign programs and libraries (replacing an earlier signature)",
         "--key PRIVATE.pem [--as NAME] FILE...",
         {{"--key PRIVATE.pem", "the publisher's private key (required)"},
          {"--as NAME",
           "sign each file as the program NAME, e.g. a replacement updater "
           "built under another name (default: the file's own name)"}},
         "A signature names the program the file is signed as; a check expects one name.",
         "vela sign --key publisher.pem build/VelaClient.exe"},
        {"verify",
         "check code signatures; exit 0 only when every file verifies",
         "[--key PUBLIC.pem] [--as NAME] FILE...\n   or: vela verify [OPTIONS] CHANNEL_DIR",
         {{"--key PUBLIC.pem",
           "the publisher's public key (default: publisher_key of settings.ini beside vela)"},
          {"--as NAME",
           "expect each file signed as the program NAME (default: the file's own "
           "name)"},
          {"--channel NAME",
           "for a CHANNEL_DIR: the channel's name in its signatures "
           "(default: the folder's name)"},
          {"--manifest NAME", "for a CHANNEL_DIR: the manifest's file name (default s3ver.dat)"}},
         "Given a channel folder, checks the signatures beside config.xml and the manifest\n"
         "of the version it names.",
         "vela verify --key publisher.pub.pem game/VelaClient.exe"},
        {"record",
         "show the header and the XML of a local version record",
         "FILE",
         {},
         "The local record (s3ver.dat in a game folder) lists what the last update\n"
         "installed. Exit status 1 when the file is missing or damaged.",
         "vela record game/s3ver.dat"},
        {"update",
         "bring a folder up to a version on a content server, headless",
         "--root DIR --server [https://]HOST[:PORT]/PATH [OPTIONS]",
         {{"--root DIR", "the game folder to update; it must exist (required)"},
          {"--server [https://]HOST[:PORT]/PATH",
           "the version folder on the content server; plain HTTP without a scheme (required)"},
          {"--manifest NAME", "the manifest there and the local record (default s3ver.dat)"},
          {"--variants",
           "pick items by the version's variant table, as the launcher does "
           "(default: off)"},
          {"--key PUBLIC.pem",
           "the publisher's public key for delivered plug-ins; checked "
           "before anything is fetched (default: publisher_key of "
           "settings.ini beside vela)"},
          {"--signed-metadata",
           "refuse config.xml and manifests without a valid publisher "
           "signature (default: require_signed_metadata of settings.ini)"},
          {"--verify",
           "read and hash every file, also those unchanged since the engine last read "
           "them (default: verify_files of settings.ini)"},
          {"--attempts N", "tries per fetch before giving up (default 5)"},
          kCaFile,
          kProxy,
          {"--parallel N",
           "items fetched at once in the last phase, 1 to 64; 1 fetches them one after "
           "another (default: parallel_fetches of settings.ini beside vela, else 6)"},
          {"--timeout MS", "give up on a silent server after MS milliseconds (default 10000)"},
          kQuiet,
          {"-v, --verbose", "also print the engine's log lines"}},
         "Progress goes to standard error (one line redrawn in place on a terminal); the\n"
         "result goes to standard output. Exit status 0 when the folder is up to date,\n"
         "1 when the update failed or the disk has too little room for it (nothing is\n"
         "fetched then), 2 when the command was misused, 3 when the channel's\n"
         "metadata has no valid signature, 4 when it is older than metadata accepted\n"
         "before, 5 when its signature has expired.",
         "vela update --root game/ --parallel 8 --server "
         "127.0.0.1:8080/vela/channels/OrbisMicroClientNew/1.0.3"},
    };
    return helps;
}

// Returns a pointer into the shared table, which the caller must not delete, or null when no
// command has that name. Callers have to check for null before they format the result.
const CommandHelp* findCommandHelp(const std::string& name) {
    for (const CommandHelp& help : commandHelps()) {
        // Compares the whole name, case included: "fetch" is found, "Fetch" and "fet" are not.
        if (name == help.name) {
            return &help;
        }
    }
    return nullptr;
}

// Puts the page together from usage line, summary, options, details and example. Each section
// after the summary brings its own blank line in front, so one that is left out leaves no gap: for
// keygen, which has no options, the details follow the summary after a single blank line.
std::string formatCommandHelp(const CommandHelp& help) {
    // The table's strings go in as arguments, not as the format, so a percent sign in a help text
    // would be printed as it is. A synopsis may span lines: the one of verify continues with "
    // or: ", seven characters like "usage: ", so both forms line up.
    std::string text =
        formatString("usage: vela %s %s\n\n%s\n", help.name, help.synopsis, help.summary);
    // keygen and record have an empty list; without this check they would show a heading with
    // nothing below it.
    if (!help.options.empty()) {
        text += "\noptions:\n";
        for (const OptionHelp& option : help.options) {
            text += formatString("  %s\n", option.spelling) +
                    wrapText(option.text, kTextIndent, kHelpWidth);
        }
    }
    // Looks at the first character, so details has to point to a string; an entry without details
    // needs "" and not a null pointer.
    if (*help.details != '\0') {
        text += formatString("\n%s\n", help.details);
    }
    // Only the first line of an example is indented here, so examples are written as one line,
    // however long.
    return text + formatString("\nexample:\n  %s\n", help.example);
}

// Lists the commands directly from the table, so a command added there appears here without
// further work. The options are left to the single pages, to which the last line points.
std::string formatOverview() {
    std::string text =
        "usage: vela [--version] [--help] COMMAND [ARGS...]\n\n"
        "The operators' tool for Vela channels.\n\ncommands:\n";
    for (const CommandHelp& help : commandHelps()) {
        // Pads the name to eight columns. With two blanks before it and one after, every summary
        // starts after 11 characters: "sign" is followed by five blanks, "publish" by two. A name
        // longer than eight characters would not be cut but would push its own summary to the
        // right.
        text += formatString("  %-8s %s\n", help.name, help.summary);
    }
    return text + "\n'vela help COMMAND' or 'vela COMMAND --help' shows a command's options.\n";
}
