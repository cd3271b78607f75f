/*
 * Stands in for the notifier: notify appends summary, body and urgency to shown in call order, so
 * tests can check what would have appeared.
 */
#pragma once

#include <string>
#include <vector>

#include "interfaces/notifier.h"

namespace tarnwick {

// Keeps every notification instead of showing it.
class FakeNotifier : public Notifier {
public:
    struct Shown {
        std::string summary;
        std::string body;
        Urgency urgency;
    };
    void notify(const std::string& summary, const std::string& body, Urgency urgency) override {
        shown.push_back({summary, body, urgency});
    }
    std::vector<Shown> shown;
};

} // namespace tarnwick
