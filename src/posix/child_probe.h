#pragma once

#include <chrono>
#include <functional>

namespace tarnwick {

// Runs `probe` in a child process and takes its answer if it comes within
// `limit`; otherwise the child is killed and the answer is no. For questions to
// the outside world that can block without end (a display behind a dead link, a
// compositor or a session bus that accepts and never answers) and for libraries
// that must not take us down when they fail. Call it before any thread is
// started: the child may use whatever the parent had set up.
bool AnswersInChild(const std::function<bool()>& probe, std::chrono::milliseconds limit);

} // namespace tarnwick
