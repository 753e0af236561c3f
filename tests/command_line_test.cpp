// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The command line of tavrix-scan and tavrix-report: what reaches the program
// and the words of each usage error.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "scan/scan_run.h"

namespace tavrix::cli {
namespace {

// What a command line of a flag, a value option, -j and names was made of.
struct Parsed {
    // Without a value where the parse was accepted. A refused value of -j is no problem here: it
    // shows only as zero jobs.
    std::optional<std::string> problem;
    bool flag = false;
    std::string value = "default";
    unsigned jobs = 0;
    std::vector<std::string> names;
    bool help = false;
};

// Builds a new CommandLine for each call, so that no value of one case reaches the next. The
// arguments are taken by value because argv needs pointers to writable characters, and those
// strings have to live until the parse is over.
Parsed Parse(std::vector<std::string> args) {
    CommandLine commandLine("tavrix-test", "Tests.");
    Parsed parsed;
    // With the override disabled a flag takes no value, so "--flag=yes" is a usage error instead
    // of setting the flag.
    commandLine.App().add_flag("-f,--flag", parsed.flag, "A flag.")->disable_flag_override();
    LastValueWins(commandLine.App().add_option("-o,--output", parsed.value, "A value."))->type_name("FILE");
    commandLine.AddJobsOption();
    commandLine.App().add_option("NAME", parsed.names, "A name.");
    // Laid out as main receives it: the program's name first, then the arguments, then a null
    // pointer that argc leaves out. For {"-o", "a"} argc is 3 and argv has 4 entries.
    std::vector<char*> argv{const_cast<char*>("tavrix-test")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    parsed.problem = commandLine.Parse(static_cast<int>(args.size() + 1), argv.data());
    parsed.jobs = commandLine.Jobs();
    parsed.help = commandLine.HelpAsked();
    return parsed;
}

TEST(CommandLine, ArgumentsReachTheProgramAsTheirBytes) {
    struct Case {
        std::vector<std::string> args;
        std::string value;
        std::vector<std::string> names;
    };
    // The lone bytes e9, fe and ff are not valid UTF-8, while c3 a9 is; both kinds have to come
    // out unchanged, from names and from each way of writing an option's value.
    for (const Case& c : {
             Case{{"caf\xe9", "\xff\xfe", "caf\xc3\xa9"}, "default", {"caf\xe9", "\xff\xfe", "caf\xc3\xa9"}},
             Case{{"-o", "s\xfe.skv", "s\xff.skv"}, "s\xfe.skv", {"s\xff.skv"}},
             Case{{"--output=out\xff.skv", "x"}, "out\xff.skv", {"x"}},
             Case{{"-oout\xff", "x"}, "out\xff", {"x"}},
             // The last value wins; "--" ends the options; a lone "-" and ',' or '=' are no syntax.
             Case{{"-o", "a", "--output", "b", "--", "-f", "--output=c"}, "b", {"-f", "--output=c"}},
             Case{{"-", "a,b", "x=y"}, "default", {"-", "a,b", "x=y"}},
             // An empty value stays empty, never the next argument.
             Case{{"--output=", "x"}, "", {"x"}},
             Case{{"-o", "", "x"}, "", {"x"}},
             Case{{"x", ""}, "default", {"x", ""}},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.problem, std::nullopt);
        EXPECT_EQ(parsed.value, c.value);
        EXPECT_EQ(parsed.names, c.names);
    }
}

TEST(CommandLine, UsageErrorsAreNamedAsTheUserWroteThem) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    // The text names the one option at fault, not the whole argument: "-fQ" is the known -f and an
    // unknown Q, and in "-fo" it is -o that lacks its value.
    for (const Case& c : {
             Case{{"--frob", "x"}, "Unknown option 'frob'."},
             Case{{"x", "--frob=1"}, "Unknown option 'frob'."},
             Case{{"-fQ", "x"}, "Unknown option 'Q'."},
             Case{{"--", "x", "-Z"}, ""},  // after "--" a name, not an option
             Case{{"--flag=yes", "x"}, "Unexpected value after '--flag'."},
             Case{{"x", "-o"}, "Missing value after '-o'."},
             Case{{"x", "-fo"}, "Missing value after '-o'."},
             Case{{"x", "--jobs"}, "Missing value after '--jobs'."},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = Parse(c.args);
        // An accepted command line is compared as the empty text, which is what the case with "--"
        // expects.
        EXPECT_EQ(parsed.problem.value_or(""), c.problem);
    }
}

TEST(CommandLine, JobsAreANumberFromOneTo1024) {
    // Without -j the number is that of the processors available, so the expected value is asked
    // for at run time.
    EXPECT_EQ(Parse({"x"}).jobs, tavrix::AvailableProcessors());
    struct Case {
        std::vector<std::string> args;
        unsigned jobs;
    };
    // Zero stands for every refused value, so a caller has to check for it. 4294967297 is 2^32 + 1
    // and would pass as 1 if it were narrowed to 32 bits before the range check; "03" is read as
    // decimal 3.
    for (const Case& c : {Case{{"-j", "1"}, 1}, Case{{"-j7"}, 7}, Case{{"--jobs=1024"}, 1024}, Case{{"-j", "03"}, 3},
                          Case{{"-j", "2", "-j", "5"}, 5}, Case{{"-j", "0"}, 0}, Case{{"-j", "1025"}, 0},
                          Case{{"-j", "-2"}, 0}, Case{{"-j", "x"}, 0}, Case{{"-j", "2x"}, 0}, Case{{"--jobs="}, 0},
                          Case{{"-j", "4294967297"}, 0}}) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.problem, std::nullopt);
        EXPECT_EQ(parsed.jobs, c.jobs);
    }
}

TEST(CommandLine, HelpListsTheOptionsInColumnsAndHidesHelpAll) {
    // Help is asked for by --help-all too, though the text below does not list it, and by -h after
    // a name.
    EXPECT_TRUE(Parse({"--help-all"}).help);
    EXPECT_TRUE(Parse({"x", "-h"}).help);
    // AddJobsOption is not called here, which is why the expected text has no -j.
    CommandLine commandLine("tavrix-test", "Tests all.");
    bool flag = false;
    std::string value;
    std::vector<std::string> names;
    commandLine.App().add_flag("-f,--flag", flag, "A flag.");
    commandLine.App()
        .add_option("-o,--output", value,
                    "A value with a text long enough to be wrapped into a second line beside the option names, and "
                    "into a third.")
        ->type_name("FILE");
    commandLine.App().add_option("NAME", names, "A name.");
    // The option names take 23 columns with their margins, and a wrapped line is indented by as
    // many. The first line of the long text ends at column 75, since the next word, "second",
    // would take it to 82.
    EXPECT_EQ(commandLine.Help(),
              "Usage: tavrix-test [options] NAME...\n"
              "Tests all.\n"
              "\n"
              "Options:\n"
              "  -h, --help           Print this help and exit.\n"
              "  --version            Print the version and the licence and exit.\n"
              "  -f, --flag           A flag.\n"
              "  -o, --output <FILE>  A value with a text long enough to be wrapped into a\n"
              "                       second line beside the option names, and into a third.\n"
              "\n"
              "Arguments:\n"
              "  NAME                 A name.\n");
}

}  // namespace
}  // namespace tavrix::cli
