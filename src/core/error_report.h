#pragma once

#include <string>
#include <string_view>

#include "interfaces/error_info.h"
#include "interfaces/message_box.h"

namespace tarnwick {

// The two handlers of the main window name themselves in the report and break
// lines with CR LF; the folder chooser's report has no place line and breaks with a
// lone CR.
struct ReportForm {
    std::string_view place; // empty: no place line
    std::string_view lineBreak;
};

inline constexpr std::string_view kPlaceGetFile = "ｴﾗｰ場所 cmdGetFile_Click";
inline constexpr std::string_view kPlaceTimer1 = "ｴﾗｰ場所 Timer1_Timer";

inline constexpr ReportForm kGetFileReport{kPlaceGetFile, "\r\n"};
inline constexpr ReportForm kTimer1Report{kPlaceTimer1, "\r\n"};
inline constexpr ReportForm kDriveReport{"", "\r"};

std::string ErrorReportText(const ErrorInfo& error, const ReportForm& form);

// Shows the report and waits for OK.
void ShowErrorReport(MessageBox& box, const std::string& title, const ErrorInfo& error, const ReportForm& form);

} // namespace tarnwick
