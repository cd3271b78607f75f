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
    bool help = false, version = false, settingsGiven = false;
    std::vector<std::string> rest;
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
        line.settingsFile = file;
        settingsGiven = true;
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
            if (i + 1 < arguments.size() && !startsWith(arguments[i + 1], "--"))
                takeSettings(arguments[++i]);
            else
                takeSettings({});
        } else if (startsWith(word, "--settings=")) {
            takeSettings(word.substr(std::string_view("--settings=").size()));
        } else if (startsWith(word, "--")) {
            refuse("unknown option " + word);
        } else {
            rest.push_back(word);
        }
    }
    for (std::size_t i = 0; i < rest.size(); ++i)
        line.rest += (i == 0 ? "" : " ") + rest[i];

    bool unattended = TrimBlanks(line.rest) == "/A";
    if (line.problem.empty() && !help && !version && line.wait && !unattended)
        refuse("--wait works only together with /A");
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

std::string UsageText() {
    return "Usage: tarnwick [--settings FILE]            open the window\n"
           "       tarnwick [--settings FILE] [--wait] /A  one export without asking (cron, systemd)\n"
           "       tarnwick --help | --version\n"
           "\n"
           "  /A               start the export and the batch file, then end at once;\n"
           "                   the exit status only says whether they could be started\n"
           "  --wait           with /A: wait for the export and the batch file to end;\n"
           "                   the exit status is the backup's outcome, and standard\n"
           "                   error carries a line for each failure or warning only\n"
           "  --settings FILE  use FILE instead of $XDG_CONFIG_HOME/Tarnwick/Tarnwick.conf\n"
           "                   (one settings file per schema; a relative FILE is taken\n"
           "                   from the current folder; one instance per file)\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Exit status: 0 success, 1 failure, 2 a command line that is not understood\n"
           "(or no display for the window). With /A alone, success means that the export\n"
           "and the batch file were started; with --wait, that the export ended well\n"
           "(warnings included) and the batch file, if any, ended with 0.\n";
}

} // namespace tarnwick
