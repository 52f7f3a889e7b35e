/*
 * Builds the log text of a failed request; a status of 0 reads "without an answer" instead.
 */
#include "backend/client/BackendError.h"

namespace zs::backend {

std::string BackendError::report() const {
    std::string text = "Backend request " + operation + " failed";
    text += status ? " with HTTP " + std::to_string(status) : std::string(" without an answer");
    return text + " (" + code + "): " + message;
}

}  // namespace zs::backend
