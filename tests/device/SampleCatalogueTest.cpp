/*
 * Reads the sample catalogue's JSON from the source tree and checks it against the picture files
 * stored beside it. The app entries go first and fill the set of ids; the icon entries come second
 * and are checked against that set, so the order of the two loops matters. A required key that is
 * absent makes at() throw, which gtest reports as a failure of the test.
 */
#include "device/DesktopActivity.h"

#include "engine/platform/Files.h"
#include "engine/render/ImageCheck.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace bb {
namespace {

// The dev server's sample catalogue (made by tools/assetgen) in the form the game reads: every
// entry well formed, every file it names present, a picture that passes the downloaded-picture
// checks, and every store link a page the phone's store opens for that very app.
TEST(SampleCatalogue, IsWellFormedAndEveryFileItNamesIsAPictureTheGameAccepts)
{
    const std::string root = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/remote_config";
    const FileReadResult conf = Files::ReadAll(root + "/conf/normal.conf");
    ASSERT_TRUE(conf.ok) << conf.message;
    const auto catalogue = nlohmann::json::parse(conf.data);
    EXPECT_EQ(catalogue.at("show"), "true");

    // Splits at commas and keeps empty fields: "a.png,3" gives "a.png" and "3", and "a.png," gives
    // "a.png" and an empty string.
    auto parts = [](const std::string& entry) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t comma; (comma = entry.find(',', start)) != std::string::npos; start = comma + 1)
            out.push_back(entry.substr(start, comma - start));
        out.push_back(entry.substr(start));
        return out;
    };
    // An ASSERT inside a lambda leaves only the lambda, so a picture that cannot be loaded is
    // reported and the loops go on to the next one.
    auto expectPicture = [&](const std::string& path, int w, int h) {
        std::string error;
        const auto texture = ImageCheck::LoadFile(path, error);
        ASSERT_NE(texture, nullptr) << error;
        EXPECT_EQ(texture->Width(), w) << path;
        EXPECT_EQ(texture->Height(), h) << path;
    };

    std::set<std::string> ids;
    ASSERT_GE(catalogue.at("app").size(), 6u);
    for (const auto& app : catalogue.at("app")) {
        const std::string id = app.at("id");
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second) << "one entry per app";
        EXPECT_EQ(DesktopActivity::StorePagePackageOf(app.at("url")), id);
        EXPECT_NE(app.at("url").get<std::string>().find('?'), std::string::npos) << "the referrer is added with &";
        EXPECT_GT(app.at("priority").get<int>(), 0);
        EXPECT_GT(app.at("reward").get<int>(), 0);
        EXPECT_FALSE(app.at("title").get<std::string>().empty());
        EXPECT_FALSE(app.at("desc").get<std::string>().empty());
        EXPECT_TRUE(app.at("lanscape_pic").empty());
        ASSERT_FALSE(app.at("portrait_pic").empty());
        for (const auto& pic : app.at("portrait_pic")) {
            const auto p = parts(pic);
            ASSERT_EQ(p.size(), 2u) << pic;
            EXPECT_GT(std::stoi(p[1]), 0);
            expectPicture(root + "/pic/" + p[0], 720, 1280);
        }
    }
    // Counts the icons with no third field, the ones tied to no app.
    int forNoApp = 0;
    std::set<std::string> iconApps;
    for (const auto& icon : catalogue.at("icon")) {
        const auto p = parts(icon);
        // A third field, when there is one, is the id of the icon's app; the insert below fails on
        // a second icon for the same app.
        ASSERT_GE(p.size(), 2u) << icon;
        EXPECT_GT(std::stoi(p[1]), 0);
        expectPicture(root + "/icon/" + p[0], 192, 192);
        if (p.size() == 2)
            ++forNoApp;
        else
            EXPECT_TRUE(iconApps.insert(p[2]).second && ids.count(p[2])) << icon;
    }
    EXPECT_EQ(iconApps, ids) << "every app has its icon";
    EXPECT_EQ(forNoApp, 1);
}

} // namespace
} // namespace bb
