#pragma once

#include <deque>
#include <vector>

#include "interfaces/message_box.h"

namespace tarnwick {

// Answers boxes from a script, in order, and records every box shown. A box
// with no scripted answer gets OK (or Yes for a question), so no test blocks.
class ScriptedMessageBox : public MessageBox {
public:
    Answer show(const MessageBoxRequest& request) override;

    void answer(Answer next) { script_.push_back(next); }
    std::vector<std::string> texts() const;

    std::vector<MessageBoxRequest> shown;

private:
    std::deque<Answer> script_;
};

} // namespace tarnwick
