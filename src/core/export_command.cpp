#include "core/export_command.h"

#include <utility>

namespace tarnwick {
namespace {

constexpr ExportProgram kPrograms[] = {
    {"03", "EXP ", true, false, "Exp81_", "Exp_"},
    {"02", "EXP80 ", true, false, "Exp80_", "Exp80_"},
    {"01", "EXP73 ", false, true, "Exp73_", "Exp73_"},
};

std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces)
        out += piece;
    return out;
}

} // namespace

const ExportProgram* ExportProgramFor(std::string_view oracleVer) {
    std::string_view code = oracleVer.substr(0, 2);
    for (const ExportProgram& program : kPrograms)
        if (code == program.code)
            return &program;
    return nullptr;
}

std::string DailyStem(const ExportProgram& program, std::string_view user) {
    return cat({program.dailyPrefix, user});
}

std::string WeekStem(const ExportProgram& program, std::string_view user, std::string_view stamp) {
    return cat({program.weekPrefix, user, "_", stamp});
}

std::string DumpFileArgument(const SettingsRecord& settings, std::string_view stem) {
    return cat({settings.FilePath, "/", stem, ".dmp"});
}

std::string ConnectionWord(const SettingsRecord& settings) {
    return cat({settings.Connect[0], "/", settings.Connect[1], "@", settings.DatabaseName});
}

namespace {

// Everything after the connection word, from the blank that ends it.
std::string argumentsAfterConnection(const SettingsRecord& settings, const ExportProgram& program,
                                     std::string_view stem) {
    const std::string& user = settings.Connect[0];
    std::string line;
    if (program.grants)
        line += " GRANTS=Y ";
    line += cat({" FILE=", DumpFileArgument(settings, stem)});
    if (program.namesOwner)
        line += cat({" OWNER=", user});
    else
        line += cat({" LOG=", stem, ".log"});
    return line;
}

// In a parameter file '#' starts a comment, quotes, '=', commas and parentheses
// separate or group values, and blanks end them; control characters are taken as
// blanks. A value holding any of them would reach the export changed, and quoting
// it would change a password that must go in exactly as stored.
bool parameterFileReadsAsSyntax(std::string_view value) {
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7f || c == ' ' || std::string_view("#\"'=,()").find(char(c)) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

std::string WhyPasswordStaysOnCommandLine(const SettingsRecord& settings) {
    if (settings.PasswordOnCommandLine == "1")
        return "PasswordOnCommandLine=1 in the settings file";
    const std::pair<const char*, const std::string*> values[] = {
        {"user name", &settings.Connect[0]},
        {"password", &settings.Connect[1]},
        {"service name", &settings.DatabaseName},
    };
    for (const auto& [what, value] : values) {
        // Which character is not said: for the password that would be a clue to it.
        if (parameterFileReadsAsSyntax(*value))
            return std::string("the ") + what +
                   " holds a blank, a control character or one of # \" ' = , ( ) that a parameter file would read "
                   "as its own syntax";
    }
    return {};
}

std::string ExportCommandLine(const SettingsRecord& settings, const ExportProgram& program, std::string_view stem) {
    return cat({program.word, ConnectionWord(settings), argumentsAfterConnection(settings, program, stem)});
}

namespace {

template <typename StemOf>
ExportCommand commandFor(const SettingsRecord& settings, StemOf stemOf) {
    ExportCommand command;
    command.versionEntry = settings.OracleVer;
    const ExportProgram* program = ExportProgramFor(settings.OracleVer);
    if (!program)
        return command;
    std::string stem = stemOf(*program);
    std::string_view word = program->word.substr(0, program->word.find(' '));
    command.passwordVisibleBecause = WhyPasswordStaysOnCommandLine(settings);
    if (command.passwordVisibleBecause.empty()) {
        // The words after the connection word stay as they were: it holds no blank
        // or quote, so the line splits into the same words without it.
        command.commandLine = cat({word, argumentsAfterConnection(settings, *program, stem)});
        command.parameterFile = cat({"USERID=", ConnectionWord(settings), "\n"});
    } else {
        command.commandLine = ExportCommandLine(settings, *program, stem);
    }
    command.dumpFile = DumpFileArgument(settings, stem);
    command.program = std::string(word);
    command.password = settings.Connect[1];
    command.logFile = program->namesOwner ? std::string() : stem + ".log";
    return command;
}

} // namespace

ExportCommand DailyExportCommand(const SettingsRecord& settings) {
    return commandFor(settings, [&](const ExportProgram& p) { return DailyStem(p, settings.Connect[0]); });
}

ExportCommand WeekExportCommand(const SettingsRecord& settings, std::string_view stamp) {
    return commandFor(settings, [&](const ExportProgram& p) { return WeekStem(p, settings.Connect[0], stamp); });
}

} // namespace tarnwick
