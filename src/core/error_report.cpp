/*
 * Builds an error report's text from an ErrorInfo and a ReportForm and shows it in an OK-only box
 * with an exclamation icon. The text is the number, an optional place line, the source sentence
 * and the description, joined by the form's line break. The box also carries the error's help file
 * and context.
 */
#include "core/error_report.h"

namespace tarnwick {

// With kDriveReport, number 5 gives "ｴﾗｰ番号  5", then CR, the source line, CR and the description,
// with no place line.
std::string ErrorReportText(const ErrorInfo& error, const ReportForm& form) {
    // A non-negative number gets a leading blank where a negative one has its sign.
    std::string number = error.number >= 0 ? " " + std::to_string(error.number) : std::to_string(error.number);
    std::string text = "ｴﾗｰ番号 " + number;
    text += form.lineBreak;
    if (!form.place.empty()) {
        text += form.place;
        text += form.lineBreak;
    }
    text += error.source + " でｴﾗｰが発生しました。 ";
    text += form.lineBreak;
    text += error.description;
    return text;
}

void ShowErrorReport(MessageBox& box, const std::string& title, const ErrorInfo& error, const ReportForm& form) {
    MessageBoxRequest request;
    request.text = ErrorReportText(error, form);
    request.buttons = Buttons::OK;
    request.icon = Icon::Exclamation;
    request.defaultButton = Answer::OK;
    request.title = title;
    request.helpFile = error.helpFile;
    request.helpContext = error.helpContext;
    box.show(request);
}

} // namespace tarnwick
