#include "posix/stderr_message_box.h"

#include <string>

namespace tarnwick {

Answer StderrMessageBox::show(const MessageBoxRequest& request) {
    // One line break style on a terminal or in a log, whatever the box used.
    std::string text;
    for (std::size_t i = 0; i < request.text.size(); ++i) {
        char c = request.text[i];
        if (c == '\r') {
            text += '\n';
            if (i + 1 < request.text.size() && request.text[i + 1] == '\n')
                ++i;
        } else {
            text += c;
        }
    }
    std::fprintf(out_, "%s: %s\n", request.title.c_str(), text.c_str());
    std::fflush(out_);
    if (request.buttons == Buttons::YesNo)
        return request.defaultButton == Answer::No ? Answer::No : Answer::Yes;
    return Answer::OK;
}

} // namespace tarnwick
