#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

enum class Buttons { OK, YesNo };
enum class Icon { None, Exclamation, Information, Question };
enum class Answer { OK, Yes, No };

struct MessageBoxRequest {
    std::string text;
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::OK;
    std::string title;
    std::string helpFile;
    std::int32_t helpContext = 0;

    bool operator==(const MessageBoxRequest&) const = default;
};

// Every prompt of the program goes through here, so tests can answer the boxes
// and see exactly what a user would. The real implementation is QtMessageBox.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual Answer show(const MessageBoxRequest& request) = 0;
};

} // namespace tarnwick
