// The player record's text form: the shipped template decodes, a decoded record writes back to
// the same values, unknown keys are ignored and missing ones read as 0, damaged texts refuse.
#include "account/DataUser.h"
#include "backend/TitleConfig.h"
#include "engine/core/ContentDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zs {
namespace {

std::string templateText() {
    std::string error;
    auto title = backend::TitleConfig::load(contentPath("title/title.json").string(), &error);
    EXPECT_TRUE(title) << error;
    return title ? title->titleData.at("PlayerData") : std::string();
}

TEST(DataUser, TheShippedTemplateDecodesAndWritesBackUnchanged) {
    const std::string text = templateText();
    auto records = decodeDataUsers(text);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    const DataUser& u = records->front();
    EXPECT_EQ(u.Version, "1.5");
    EXPECT_EQ(u.TutorialGuide, 0);
    EXPECT_EQ(u.Dataskins.size(), 8u);
    EXPECT_EQ(u.Dataevent.size(), 10u);
    EXPECT_EQ(u.Dataskins[0].Skins, 1);
    EXPECT_EQ(u.Dataskins[0].NameSkins, "SURVIVOR");
    // Every key the template holds comes back with its value, in the same order.
    EXPECT_EQ(nlohmann::ordered_json::parse(encodeDataUsers(*records)), nlohmann::ordered_json::parse(text));
}

TEST(DataUser, UnknownKeysAreIgnoredAndMissingOnesReadAsZero) {
    auto records = decodeDataUsers(R"([{"Exp": 12, "Extra": {"a": 1}, "SensX": 1.5,
        "Dataevent": [{"Events": 2}]}, {"Version": "x"}])");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].Exp, 12);
    EXPECT_EQ((*records)[0].ExpTotal, 0);
    EXPECT_EQ((*records)[0].Version, "");
    EXPECT_DOUBLE_EQ((*records)[0].SensX, 1.5);
    ASSERT_EQ((*records)[0].Dataevent.size(), 1u);
    EXPECT_EQ((*records)[0].Dataevent[0].Events, 2);
    EXPECT_EQ((*records)[0].Dataevent[0].NameEvent, "");
    // Both elements are written back, the second untouched.
    auto again = decodeDataUsers(encodeDataUsers(*records));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[1].Version, "x");
    EXPECT_DOUBLE_EQ((*again)[0].SensX, 1.5);
}

TEST(DataUser, DamagedTextsAreRefusedWithAReason) {
    const char* cases[] = {
        "",
        "{not json",
        R"({"Exp": 1})",
        R"([1, 2])",
        R"([{"Exp": "many"}])",
        R"([{"Exp": 99999999999}])",
        R"([{"Dataskins": {"Skins": 1}}])",
        R"([{"Dataevent": [3]}])",
        R"([{"Version": 15}])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(decodeDataUsers(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zs
