// The OpenAPI 3 description of the backend, made from the endpoint table so that the document
// and the checks cannot drift apart.
#pragma once

#include "backend/Json.h"

#include <string>

namespace zs::backend {

class OpenApi {
public:
    static Json document(const std::string& titleId);
};

}  // namespace zs::backend
