#include "core/export_command.h"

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

std::string ExportCommandLine(const SettingsRecord& settings, const ExportProgram& program, std::string_view stem) {
    const std::string& user = settings.Connect[0];
    std::string line = cat({program.word, user, "/", settings.Connect[1], "@", settings.DatabaseName});
    if (program.grants)
        line += " GRANTS=Y ";
    line += cat({" FILE=", DumpFileArgument(settings, stem)});
    if (program.namesOwner)
        line += cat({" OWNER=", user});
    else
        line += cat({" LOG=", stem, ".log"});
    return line;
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
    command.commandLine = ExportCommandLine(settings, *program, stem);
    command.dumpFile = DumpFileArgument(settings, stem);
    command.program = program->word.substr(0, program->word.find(' '));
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
