#include "core/export_run.h"

#include "core/error_report.h"
#include "core/export_command.h"
#include "core/text.h"

namespace tarnwick {

ExportStarter::Outcome ExportStarter::start(const ExportCommand& command, const std::string& batFilePath) {
    Outcome outcome;
    LaunchRequest exportRequest;
    exportRequest.commandLine = command.commandLine;
    // A second export into the same dump file, from here or any other Tarnwick,
    // is refused while this one runs.
    exportRequest.exclusiveFile = command.dumpFile;
    LaunchResult exportLaunch = launcher_.launch(exportRequest);
    if (auto* error = std::get_if<ErrorInfo>(&exportLaunch)) {
        outcome.error = *error;
        return outcome;
    }
    outcome.exportStarted = true;

    std::string batch = TrimBlanks(batFilePath);
    if (!batch.empty()) {
        LaunchRequest batchRequest;
        batchRequest.commandLine = batch;
        batchRequest.wholeLineMayNameAFile = true;
        LaunchResult batchLaunch = launcher_.launch(batchRequest);
        if (auto* error = std::get_if<ErrorInfo>(&batchLaunch))
            outcome.error = *error;
    }
    return outcome;
}

bool ExportRun::cmdGetFile_Click() {
    if (backup_.AutoRun == 0) {
        MessageBoxRequest question;
        question.text = "ﾊﾞｯｸｱｯﾌﾟを実行します。\r\nよろしいですか？";
        question.buttons = Buttons::YesNo;
        question.icon = Icon::Question;
        question.defaultButton = Answer::Yes;
        question.title = backup_.AppTitle;
        if (box_.show(question) == Answer::No)
            return false;
    }

    ExportCommand command = DailyExportCommand(backup_.Settings);
    ExportStarter::Outcome outcome = starter_.start(command, backup_.Settings.BatFilePath);
    if (!outcome.error)
        return true;
    ShowErrorReport(box_, backup_.AppTitle, *outcome.error, kGetFileReport);
    return false;
}

} // namespace tarnwick
