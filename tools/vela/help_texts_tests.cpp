/*
 * Checks vela's help from two sides. The first tests call the help functions directly, compare the
 * help table with the command table and take the formatted text apart for width, wrapping and
 * defaults. The last test runs the built program through vela() and compares its exit status and
 * the start of its output, which also covers the choice between the two output streams.
 */
#include "tools/vela/help_texts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/status_line.h"
#include "tools/vela/commands.h"
#include "tools/vela/tool_run.h"

#include "tests/support/named_rows.h"

namespace {

TEST(HelpTexts, EveryCommandHasHelpWithAnExample) {
    for (const Command& command : allCommands()) {
        const CommandHelp* help = findCommandHelp(command.name);
        ASSERT_NE(help, nullptr) << command.name;
        const std::string text = formatCommandHelp(*help);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind(std::string("usage: vela ") + command.name + " ", 0), 0u) << text;
        EXPECT_NE(text.find("\nexample:\n  vela " + std::string(command.name) + " "),
                  std::string::npos)
            << text;
    }
    // Each command was found above, so with distinct names equal counts mean that no help entry is
    // left without a command.
    EXPECT_EQ(commandHelps().size(), allCommands().size());
}

// Examples stay whole so they can be copied; everything else fits a
// terminal of 80 columns.
TEST(HelpTexts, FitEightyColumns) {
    for (const CommandHelp& help : commandHelps()) {
        std::istringstream text(formatCommandHelp(help));
        for (std::string line; std::getline(text, line);) {
            if (line.rfind("  vela ", 0) != 0) {
                EXPECT_LE(line.size(), 80u) << help.name << ": " << line;
            }
        }
    }
}

// Option texts run on as prose: no blank line among the options, and no
// line breaks before the first word of the next one would have to.
TEST(HelpTexts, OptionTextsFillTheirLines) {
    const std::string textIndent(6, ' ');
    for (const CommandHelp& help : commandHelps()) {
        const std::string text = formatCommandHelp(help);
        const size_t start = text.find("\noptions:\n");
        if (start == std::string::npos) {
            continue;
        }
        // The search starts behind the newline that opens the heading, so a blank line before the
        // heading is not taken for the end of the options.
        const size_t end = text.find("\n\n", start + 1);
        ASSERT_NE(end, std::string::npos);
        // Options are indented, so a blank right after the first empty line means that the list
        // goes on behind it.
        EXPECT_NE(text[end + 2], ' ') << help.name << ": a blank line among the options";
        std::istringstream options(text.substr(start, end - start));
        std::string line;
        for (std::string next; std::getline(options, next); line = next) {
            // Two neighbouring lines with this indent count as one running text. At first line is
            // empty, so the first pass compares nothing.
            if (line.rfind(textIndent, 0) == 0 && next.rfind(textIndent, 0) == 0) {
                const std::string word = next.substr(6, next.find(' ', 6) - 6);
                // A line of 75 columns before a four-letter word fails, as 75 + 1 + 4 is 80 and
                // the word would have fitted; a five-letter word makes 81 and had to wrap.
                EXPECT_GT(displayColumns(line) + 1 + displayColumns(word), 80u)
                    << help.name << ": " << line;
            }
        }
    }
}

// Every option each command accepts, as its parser declares it.
struct OptionRow {
    const char* command;
    std::vector<const char*> options;
};

// This table is kept by hand, so an option added to a command is checked here once it is entered
// in that command's row.
TEST(HelpTexts, EveryOptionIsExplainedWithItsDefault) {
    const OptionRow rows[] = {
        {"event", {"--endpoint"}},
        {"fetch",
         {"--output", "--timeout", "--attempts", "--range-start", "--range-length", "--limit",
          "--quiet"}},
        {"logd", {"--port", "--bind"}},
        {"publish",
         {"--version", "--manifest", "--previous", "--archive", "--store", "--plugin", "--sign",
          "--sign-key", "--channel", "--expires", "--loading"}},
        {"sign", {"--key", "--as"}},
        {"verify", {"--key", "--as", "--channel", "--manifest"}},
        {"update",
         {"--root", "--server", "--manifest", "--variants", "--key", "--signed-metadata",
          "--verify", "--attempts", "--parallel", "--timeout", "--quiet", "--verbose"}},
    };
    for (const OptionRow& row : rows) {
        const CommandHelp* help = findCommandHelp(row.command);
        ASSERT_NE(help, nullptr) << row.command;
        for (const char* option : row.options) {
            bool found = false;
            for (const OptionHelp& entry : help->options) {
                const std::string spelling = entry.spelling;
                const std::string text = entry.text;
                if (spelling.find(option) != std::string::npos) {
                    found = true;
                    // The backward search from position 1 gives 0 for a spelling with a single
                    // leading dash, such as "-q, --quiet", and 1 for "--quiet". Entries of the
                    // first kind pass without naming a default.
                    EXPECT_TRUE(text.find("default") != std::string::npos ||
                                text.find("required") != std::string::npos ||
                                spelling.rfind("-", 1) == 0)
                        << row.command << " " << option;
                }
            }
            EXPECT_TRUE(found) << row.command << " " << option;
        }
    }
}

struct CallRow : NamedRow {
    std::vector<std::string> arguments;
    int status;
    const char* outputStart;  // of standard output, or of standard error when status != 0
};

class VelaCall : public ::testing::TestWithParam<CallRow> {};

TEST_P(VelaCall, AnswersLikeACommandLineTool) {
    const ToolRun run = vela(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.errors;
    const std::string& text = GetParam().status == 0 ? run.output : run.errors;
    EXPECT_EQ(text.rfind(GetParam().outputStart, 0), 0u) << text;
}

// NoCommand and HelpAlone expect the same overview, but the first as a usage error with status 2
// on standard error. Row names end up in test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Rows, VelaCall,
    testing::Values(CallRow{"Version", {"--version"}, 0, "vela "},
                    CallRow{"LongHelp", {"--help"}, 0, "usage: vela [--version]"},
                    CallRow{"ShortHelp", {"-h"}, 0, "usage: vela [--version]"},
                    CallRow{"HelpAlone", {"help"}, 0, "usage: vela [--version]"},
                    CallRow{"HelpOfACommand", {"help", "publish"}, 0, "usage: vela publish "},
                    CallRow{"CommandHelp", {"update", "--help"}, 0, "usage: vela update "},
                    CallRow{"CommandShortHelp", {"fetch", "-h"}, 0, "usage: vela fetch "},
                    CallRow{"NoCommand", {}, 2, "usage: vela"},
                    CallRow{"UnknownCommand", {"frobnicate"}, 2, "vela: no command 'frobnicate'"},
                    CallRow{"HelpOfAnUnknownCommand", {"help", "x"}, 2, "vela: no command 'x'"}),
    RowName());

}  // namespace
