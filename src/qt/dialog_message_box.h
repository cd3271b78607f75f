#pragma once

#include "interfaces/message_box.h"

namespace tarnwick {

// Modal QMessageBox. There is no help viewer on this platform, so the help file
// and context of a request are not shown.
class QtMessageBox : public MessageBox {
public:
    Answer show(const MessageBoxRequest& request) override;
};

} // namespace tarnwick
