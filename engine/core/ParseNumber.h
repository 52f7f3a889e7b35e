// Whole-text number parsing for command-line options and script lines: the whole text must be
// the number ("12x", "" and out-of-range values are refused).
#pragma once

#include <cstdint>
#include <string>

namespace zs {

/// A base-10 whole number; false when the text is not one or does not fit.
bool parseInt64(const std::string& text, int64_t& out);
/// A decimal number ("1.5", "2e3"); false when the text is not one or overflows.
bool parseDouble(const std::string& text, double& out);

}  // namespace zs
