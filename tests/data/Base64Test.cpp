// Base64: the standard alphabet and padding, and strict refusal of anything else.
#include "data/Base64.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

TEST(Base64, EncodesTheStandardVectors) {
    struct Case { std::string_view bytes, text; };
    constexpr Case kCases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        std::string out;
        ASSERT_TRUE(Base64::decode(c.text, out));
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(Base64, RefusesTextOutsideTheStrictForm) {
    constexpr std::string_view kBad[] = {
        "Zg=",        // length not a multiple of four
        "Zg==Zg==",   // padding in the middle
        "Z===",       // three padding characters
        "Zm9v\n",     // whitespace
        "Zm-v",       // URL-safe alphabet
        "Zh==",       // unused bits set
        "Zm9=",       // unused bits set with one pad
        "=Zm9",       // padding first
    };
    for (auto text : kBad) {
        SCOPED_TRACE(text);
        std::string out;
        EXPECT_FALSE(Base64::decode(text, out));
    }
}

}  // namespace
}  // namespace zs
