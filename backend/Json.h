// The JSON value type of the backend's requests and answers.
#pragma once

#include <nlohmann/json.hpp>

namespace zs::backend {

using Json = nlohmann::json;

}  // namespace zs::backend
