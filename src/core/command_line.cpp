/*
 * Turns the program's arguments into a CommandLine. One pass takes the --wait, --help, --version,
 * --settings and --names options off wherever they stand and collects every other word. The
 * leftovers are then joined and checked for "/A", the options that need /A are checked, and one
 * action is chosen. UsageText is the matching help text.
 */
#include "core/command_line.h"

#include "core/text.h"

namespace tarnwick {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false, version = false, settingsGiven = false, namesGiven = false;
    std::vector<std::string> rest;
    // Only the first problem is kept, so the message names the earliest thing found wrong.
    auto refuse = [&line](std::string problem) {
        if (line.problem.empty())
            line.problem = std::move(problem);
    };
    auto takeSettings = [&](const std::string& file) {
        // An empty name or the next option in the place of the file is a
        // forgotten file; a file whose name starts with "--" can be given as "./--…".
        if (file.empty() || startsWith(file, "--"))
            refuse("--settings needs the name of a settings file");
        else if (settingsGiven)
            refuse("--settings is given more than once");
        // The name is stored even when refused; with two --settings the later one is kept, but the
        // line is refused anyway.
        line.settingsFile = file;
        settingsGiven = true;
    };

    auto takeNames = [&](const std::string& value) {
        if (value == "daily")
            line.names = ScheduleMode::EveryDay;
        else if (value == "week")
            line.names = ScheduleMode::Week;
        else if (value.empty() || startsWith(value, "--"))
            refuse("--names needs daily or week");
        else
            refuse("--names takes daily or week, not " + value);
        // The duplicate check follows the value check, so a repeated --names with a bad value
        // reports the bad value.
        if (namesGiven)
            refuse("--names is given more than once");
        namesGiven = true;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--wait") {
            line.wait = true;
        } else if (word == "--help") {
            help = true;
        } else if (word == "--version") {
            version = true;
        } else if (word == "--settings") {
            // The following word is taken as the file only when it is not itself an option, so
            // "--settings --wait" refuses the missing file and still reads --wait.
            if (i + 1 < arguments.size() && !startsWith(arguments[i + 1], "--"))
                takeSettings(arguments[++i]);
            else
                takeSettings({});
        } else if (startsWith(word, "--settings=")) {
            // "--settings=" with nothing after the sign gives an empty value and is refused as a
            // missing file.
            takeSettings(word.substr(std::string_view("--settings=").size()));
        } else if (word == "--names") {
            if (i + 1 < arguments.size() && !startsWith(arguments[i + 1], "--"))
                takeNames(arguments[++i]);
            else
                takeNames({});
        } else if (startsWith(word, "--names=")) {
            takeNames(word.substr(std::string_view("--names=").size()));
        } else if (startsWith(word, "--")) {
            // Any other word beginning with "--" is refused, while words such as "/A" or "-x" go
            // to rest.
            refuse("unknown option " + word);
        } else {
            rest.push_back(word);
        }
    }
    // Leftover words are joined by one blank each: {"/A"} gives "/A", while {"/A", "x"} gives "/A
    // x", which is not unattended.
    for (std::size_t i = 0; i < rest.size(); ++i)
        line.rest += (i == 0 ? "" : " ") + rest[i];

    // Only a rest of exactly /A, blanks trimmed, means unattended; anything else opens the window.
    bool unattended = TrimBlanks(line.rest) == "/A";
    // --wait and --names without /A are refused unless --help or --version was asked for.
    if (line.problem.empty() && !help && !version && line.wait && !unattended)
        refuse("--wait works only together with /A");
    if (line.problem.empty() && !help && !version && namesGiven && !unattended)
        refuse("--names works only together with /A");
    // Any problem refuses the line, even beside --help; then help, then version, and last
    // unattended or window. So "--help --bogus" is Refused.
    if (!line.problem.empty())
        line.action = CommandLine::Action::Refused;
    else if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else
        line.action = unattended ? CommandLine::Action::Unattended : CommandLine::Action::Window;
    return line;
}

// The text describes the rules ReadCommandLine applies, including exit status 2 for a refused
// line, the value kExitUsage holds.
std::string UsageText() {
    return "Usage: tarnwick [--settings FILE]            open the window\n"
           "       tarnwick [--settings FILE] [--wait] [--names daily|week] /A\n"
           "                                               one export without asking (cron, systemd)\n"
           "       tarnwick --help | --version\n"
           "\n"
           "  /A               start the export and the batch file, then end at once;\n"
           "                   the exit status only says whether they could be started\n"
           "  --wait           with /A: wait for the export and the batch file to end;\n"
           "                   the exit status is the backup's outcome, and standard\n"
           "                   error carries a line for each failure or warning only\n"
           "  --names daily    with /A: the file names of the window's daily schedule\n"
           "                   (the same as without --names: Exp80_scott.dmp)\n"
           "  --names week     with /A: the names of the week rotation, with the weekday\n"
           "                   of the run's local date (Exp80_scott_Sat.dmp): seven\n"
           "                   generations, exactly as the window's timer writes them\n"
           "  --settings FILE  use FILE instead of $XDG_CONFIG_HOME/Tarnwick/Tarnwick.conf\n"
           "                   (one settings file per schema; a relative FILE is taken\n"
           "                   from the current folder; one instance per file)\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Exit status: 0 success, 1 failure, 2 a command line that is not understood\n"
           "(or no display for the window). With /A alone, success means that the export\n"
           "and the batch file were started; with --wait, that the export ended well\n"
           "(warnings included), the batch file, if any, ended with 0 and the AfterBackup\n"
           "program, if one is set, ended with 0. --wait also warns on standard error when\n"
           "NLS_LANG is not set: Oracle's export then converts to US7ASCII and may lose\n"
           "Japanese characters; set NLS_LANG to the database's character set, for\n"
           "example NLS_LANG=JAPANESE_JAPAN.JA16SJIS.\n"
           "\n"
           "AfterBackup=PROGRAM in the [Startup] section of the settings file runs PROGRAM\n"
           "once the window or --wait /A has followed an export to its end and finished\n"
           "with its dump, as: PROGRAM success|warnings|failure DUMP LOG (absolute paths).\n"
           "The batch file (BatFilePath) starts beside the export, not after it.\n";
}

} // namespace tarnwick
