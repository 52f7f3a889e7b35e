// A failed backend request as the game sees it: the service's answer, or no answer at all.
#pragma once

#include <string>

namespace zs::backend {

struct BackendError {
    /// HTTP status of the answer; 0 when none came (unreachable, timed out).
    int status = 0;
    /// The service's error code ("insufficient_funds", ...), or "timeout" / "unreachable".
    std::string code;
    /// Readable text, fit for the game's information panel.
    std::string message;
    /// The request that failed (its operation name).
    std::string operation;

    /// The whole report for the log: operation, status, code and message.
    std::string report() const;
};

}  // namespace zs::backend
