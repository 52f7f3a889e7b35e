// Whole-text number parsing for command-line options, script lines and stored texts: the whole
// text must be the number ("12x", "" and out-of-range values are refused); and the splitting of
// such texts into their parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

/// A base-10 whole number; false when the text is not one or does not fit.
bool parseInt64(const std::string& text, int64_t& out);
/// A decimal number ("1.5", "2e3"); false when the text is not one or overflows.
bool parseDouble(const std::string& text, double& out);
/// The parts of `text` between the separators, as they stand: "a;;b" gives "a", "" and "b", and
/// an empty text one empty part.
std::vector<std::string_view> splitText(std::string_view text, char sep);

}  // namespace zs
