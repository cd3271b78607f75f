/*
 * Records every request and pops the next scripted answer; once the script runs out, a YesNo box
 * gets Yes and any other gets OK.
 */
#include "support/scripted_message_box.h"

namespace tarnwick {

Answer ScriptedMessageBox::show(const MessageBoxRequest& request) {
    shown.push_back(request);
    if (script_.empty())
        return request.buttons == Buttons::YesNo ? Answer::Yes : Answer::OK;
    Answer next = script_.front();
    script_.pop_front();
    return next;
}

std::vector<std::string> ScriptedMessageBox::texts() const {
    std::vector<std::string> out;
    for (const MessageBoxRequest& request : shown)
        out.push_back(request.text);
    return out;
}

} // namespace tarnwick
