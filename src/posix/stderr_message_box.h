#pragma once

#include <cstdio>

#include "interfaces/message_box.h"

namespace tarnwick {

// For the unattended run with no display: nobody can press a button, so each box
// is written to standard error (title, then text) and taken as answered with
// its default button.
class StderrMessageBox : public MessageBox {
public:
    explicit StderrMessageBox(std::FILE* out = stderr) : out_(out) {}
    Answer show(const MessageBoxRequest& request) override;

private:
    std::FILE* out_;
};

} // namespace tarnwick
