// The parts a combined-information request asks for, with the shape of the profile.
#pragma once

#include <string>
#include <vector>

namespace zs::backend {

struct CombinedInfoRequest {
    bool accountInfo = false;
    bool profile = false;
    bool statistics = false;
    bool titleData = false;
    bool userData = false;
    bool readOnlyData = false;
    bool inventory = false;
    std::vector<std::string> userDataKeys;   ///< empty: all
    std::vector<std::string> titleDataKeys;  ///< empty: all
    bool showDisplayName = true;
    bool showContactEmail = false;
    bool showLocations = true;
};

}  // namespace zs::backend
