/*
 * Checks the rules by which the promotion reads its catalogue and chooses what to offer. The plain
 * tests call the parsers, the referrer encoder and the weighted choice directly; the fixture's
 * tests fill the catalogue's app and icon lists by hand and look at what comes out. The parts meet
 * in the promotion test, where an app or icon is chosen and its store link gets the encoded
 * referrer. Random tests set a fixed seed first, so their counts are the same on every run. The
 * last tests cover the filters for shown texts, links and package names.
 */
#include "promotion/PromotionFixture.h"

#include "promotion/CatalogueText.h"
#include "promotion/WeightedChoice.h"

#include "engine/core/Random.h"

#include <map>
#include <set>
#include <vector>

namespace bb::test {
namespace {

// An entry reads as name, weight, package. A weight that is present but not a whole number gives
// Stop, while a refused name or package gives Skip.
TEST(SelfAdEntry, IconAndPictureEntriesSplitIntoNameWeightAndPackage)
{
    using Read = SelfAd::EntryRead;
    struct Case {
        const char* text;
        bool withPackage;
        // The result decides which other fields count: name and id are compared only after Ok, the
        // weight after Ok and Skip, and after Stop none of them.
        Read read;
        const char* name;
        int weight;
        const char* id;
    };
    // A missing weight is 1, a negative one becomes 0 and one too large becomes kMaxWeight. Blanks
    // around the parts are dropped and parts after the third are ignored. A skipped entry still
    // reports its weight: "a.png,3,nodots" gives 3.
    const Case cases[] = {
        {"a.png", true, Read::Ok, "a.png", 1, ""},
        {"a.png,5", true, Read::Ok, "a.png", 5, ""},
        {"a.png,5,com.example.app", true, Read::Ok, "a.png", 5, "com.example.app"},
        {"a.png,5,com.example.app,extra,parts", true, Read::Ok, "a.png", 5, "com.example.app"},
        {" a.png , 7 ", false, Read::Ok, "a.png", 7, ""},
        {"p1.jpg,+3", false, Read::Ok, "p1.jpg", 3, ""},
        {"p1.jpg,5,com.example.app", false, Read::Ok, "p1.jpg", 5, ""}, // pictures have no package
        {"a.png,-2", true, Read::Ok, "a.png", 0, ""},
        {"a.png,99999999999999999999", true, Read::Ok, "a.png", SelfAd::kMaxWeight, ""},
        {"a.png,x", true, Read::Stop, "", 1, ""},
        {"a.png,,com.example.app", true, Read::Stop, "", 1, ""},
        {"a.png,4.5", true, Read::Stop, "", 1, ""},
        {"a.png,0x10", true, Read::Stop, "", 1, ""},
        {"../etc/passwd,3", true, Read::Skip, "", 3, ""},
        {"pic/../../x.png", false, Read::Skip, "", 1, ""},
        {"a.png?x=1", true, Read::Skip, "", 1, ""},
        {".hidden.png", true, Read::Skip, "", 1, ""},
        {"", true, Read::Skip, "", 1, ""},
        {"a.png,3,not a package", true, Read::Skip, "", 3, ""},
        {"a.png,3,nodots", true, Read::Skip, "", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SelfAd::Entry entry;
        std::string why;
        const Read read = SelfAd::ParseEntry(c.text, c.withPackage, entry, why);
        EXPECT_EQ(read, c.read) << why;
        if (read == Read::Ok) {
            EXPECT_EQ(entry.name, c.name);
            EXPECT_EQ(entry.id, c.id);
        }
        // After Stop the weight could not be read, so nothing is promised about it.
        if (read != Read::Stop) {
            EXPECT_EQ(entry.weight, c.weight);
        }
        if (read != Read::Ok) {
            EXPECT_FALSE(why.empty()) << "the log line says why";
        }
    }
}

TEST(SelfAdReferrer, PercentEncodesEveryByteButTheUnreservedOnes)
{
    // The plain text is utm_source=com.example.game&utm_campaign=p1.jpg,quit. It becomes the value
    // of a single link parameter, so its own = and & must be encoded, or the & would end that
    // parameter early.
    EXPECT_EQ(SelfAdUnitData::EncodeReferrer(SelfAdUnitData::ReferrerText("com.example.game", "p1.jpg", "quit")),
              "utm_source%3Dcom.example.game%26utm_campaign%3Dp1.jpg%2Cquit");
    // Encoding works byte by byte with two upper-case hex digits: the two bytes of an accented e
    // give %C3%A9 and a newline gives %0A, with its leading zero. A blank is %20, not a plus sign,
    // and the percent sign itself is encoded too.
    const std::pair<const char*, const char*> cases[] = {
        {"-_.~!*'()", "-_.~!*'()"}, {"AZaz09", "AZaz09"}, {" ", "%20"},        {"=&,", "%3D%26%2C"},
        {"/?#", "%2F%3F%23"},         {"%", "%25"},        {"\xC3\xA9", "%C3%A9"}, {"\n", "%0A"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(SelfAdUnitData::EncodeReferrer(text), encoded) << text;
}

TEST(SelfAdWeights, PickReturnsTheCandidateWithTheSmallestRunningTotalAboveR)
{
    // The running totals are a = 3, z = 3 and b = 4. For r = 2 the first total above it is a's;
    // for r = 3 neither 3 is above it, so b is taken. Weight 0 adds nothing to the total, so z can
    // never be first.
    WeightedChoice<char> choice;
    choice.Add(3, 'a');
    choice.Add(0, 'z');
    choice.Add(1, 'b');
    ASSERT_EQ(choice.Total(), 4);
    const std::map<int, char> expected{{0, 'a'}, {1, 'a'}, {2, 'a'}, {3, 'b'}};
    for (const auto& [r, who] : expected)
        EXPECT_EQ(choice.Pick(r), who) << "r = " << r;
    // Valid values of r run from 0 to Total() - 1; at the total itself no running total is larger.
    EXPECT_EQ(choice.Pick(4), std::nullopt);

    WeightedChoice<char> zeros;
    zeros.Add(0, 'a');
    zeros.Add(0, 'b');
    EXPECT_EQ(zeros.PickRandom(), std::nullopt) << "a total of 0 chooses nothing";
    EXPECT_EQ(WeightedChoice<char>().PickRandom(), std::nullopt);
}

// The promotion chooses when the network lets it (an icon that has just arrived, a catalogue that
// came late), so its draws come from a stream of its own: whatever it picks, the game's next
// random numbers are those of its seed, and a game replays the same at any pace of the server.
// Its picks used to take numbers from the game's stream, so the balls of a game depended on when
// the promotion's files had arrived. The promotion's own picks replay with the run's seed.
TEST(SelfAdWeights, PicksLeaveTheGamesRandomNumbersAlone)
{
    WeightedChoice<int> choice;
    for (int i = 0; i < 10; ++i)
        choice.Add(1, i);
    const auto picks = [&] {
        // The value -1 belongs to no candidate, so a failed pick cannot pass for one of the
        // numbers 0 to 9.
        std::vector<int> out;
        for (int i = 0; i < 100; ++i)
            out.push_back(choice.PickRandom().value_or(-1));
        return out;
    };
    Random::Seed(77);
    // Notes the first number the game's stream gives for this seed. After seeding again and making
    // 100 picks, the stream must still give this same number, which shows that none was taken from
    // it.
    const uint64_t gameFirst = Random::NextU64();
    Random::Seed(77);
    const std::vector<int> first = picks();
    EXPECT_EQ(Random::NextU64(), gameFirst) << "the picks drew from the game's stream";
    // Seeding has to restart the promotion's stream as well, or the second hundred picks would
    // carry on where the first stopped.
    Random::Seed(77);
    EXPECT_EQ(picks(), first) << "the same seed, the same picks";
    // With ten equal weights, a given candidate misses all 100 picks with a chance of 0.9 to the
    // power of 100, about 0.00003.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 10u) << "every candidate comes up";
}

// Gives the tests that need the catalogue object itself a checked way to reach it; the static
// choosers are called without it.
class SelfAdChoice : public PromotionFixture {
protected:
    SelfAd* Catalogue()
    {
        SelfAd* catalogue = SelfAd::Instance();
        // ASSERT_NE cannot be used in a function that returns a value, so a null instance is
        // marked as a failure here and still returned.
        EXPECT_NE(catalogue, nullptr);
        return catalogue;
    }
};

TEST_F(SelfAdChoice, AppsOfWeightThreeAndFiveAreChosenAboutThreeAndFiveEighthsOfTheTime)
{
    Random::Seed(20240501);
    Log::SetQuiet(true); // one line per app walked
    // The weights add up to 8, and the app of weight 0 stands between the other two, where a wrong
    // comparison at the border would let it through.
    const std::vector<std::shared_ptr<SelfAdUnitData>> apps{App("com.a.three", 3, {"t.jpg"}),
                                                            App("com.a.none", 0, {"n.jpg"}),
                                                            App("com.a.five", 5, {"f.jpg"})};
    std::map<std::string, int> chosen;
    const int draws = 8000;
    for (int i = 0; i < draws; ++i)
        ++chosen[SelfAd::GetRandomAdUnit(apps)->id];
    Log::SetQuiet(false);
    // The product is taken first: 8000 * 3 / 8 = 3000, whereas 3 / 8 alone would be 0 in whole
    // numbers. The standard deviation is about 43, so a margin of 200 allows for chance but not
    // for a wrong weight.
    EXPECT_NEAR(chosen["com.a.three"], draws * 3 / 8, 200);
    EXPECT_NEAR(chosen["com.a.five"], draws * 5 / 8, 200);
    // Uses count, since indexing the map would add the missing key.
    EXPECT_EQ(chosen.count("com.a.none"), 0u) << "weight 0 is never chosen";
}

// Each app fails for one reason: its picture is not loaded, it is installed, or it has no picture
// at all. All have weight 5, so the weight cannot be what rules them out.
TEST_F(SelfAdChoice, OnlyLoadedAppsThatAreNotInstalledArePromoted)
{
    auto installed = App("com.a.installed", 5, {"i.jpg"});
    installed->packageInstalled = true;
    const std::vector<std::shared_ptr<SelfAdUnitData>> apps{App("com.a.nopicture", 5, {"x.jpg"}, false), installed,
                                                            App("com.a.empty", 5, {})};
    Log::SetQuiet(true);
    // With no candidate left the result is null, which callers have to expect.
    EXPECT_EQ(SelfAd::GetRandomAdUnit(apps), nullptr);
    Log::SetQuiet(false);
    // Asking for an app by its id does not get round the conditions: an installed app or one
    // without a loaded picture is refused here too.
    EXPECT_EQ(SelfAd::GetAdUnitByBundleId("com.a.installed", apps), nullptr);
    EXPECT_EQ(SelfAd::GetAdUnitByBundleId("com.a.nopicture", apps), nullptr);
}

TEST_F(SelfAdChoice, ARandomIconWithAndWithoutTheAppRequirement)
{
    SelfAd* catalogue = Catalogue();
    // "b" stands for an app without a loaded picture; "more" for no app at all.
    catalogue->selfAdIconList = {Icon("a.png", 1, "com.x.a"), Icon("b.png", 1, "com.x.b"), Icon("more.png", 1, ""),
                                 Icon("a2.png", 3, "com.x.a"), Icon("unloaded.png", 50, "com.x.a", false)};
    // The app com.x.b has a picture listed, but it is not loaded; that alone separates it from
    // com.x.a.
    catalogue->selfAdUnitList = {App("com.x.a", 1, {"a.jpg"}), App("com.x.b", 1, {"b.jpg"}, false)};
    Random::Seed(7);
    std::map<std::string, int> needApp, anyOfA;
    for (int i = 0; i < 2000; ++i) {
        // The first draw is among icons of any app, with the app requirement on; the second is
        // among those of com.x.a, with it off. The unloaded icon has weight 50, so it would soon
        // show up if the choice overlooked its state.
        ++needApp[catalogue->GetRandomIcon("", true)->icon];
        ++anyOfA[catalogue->GetRandomIcon("com.x.a", false)->icon];
    }
    EXPECT_EQ(needApp.count("b.png"), 0u) << "an icon whose app has no loaded picture is skipped";
    EXPECT_GT(needApp["more.png"], 0) << "an icon of no app is still offered";
    EXPECT_GT(needApp["a.png"], 0);
    EXPECT_EQ(needApp.count("unloaded.png"), 0u);
    EXPECT_EQ(anyOfA.size(), 2u) << "only icons of that app";
    // Within com.x.a the loaded weights are 1 and 3, so a2.png is due 3 / 4 of 2000 draws, which
    // is 1500.
    EXPECT_NEAR(anyOfA["a2.png"], 1500, 120) << "a weighted choice among them";
    // The same app is asked for twice and only the flag differs, so the flag alone makes the
    // second result null.
    ASSERT_NE(catalogue->GetRandomIcon("com.x.b", false), nullptr) << "without the requirement b's icon is offered";
    EXPECT_EQ(catalogue->GetRandomIcon("com.x.b", true), nullptr);
    EXPECT_EQ(catalogue->GetRandomIcon("com.x.unknown", false), nullptr);
}

TEST_F(SelfAdChoice, APromotionCarriesTheStoreLinkWithTheReferrerAndThePicture)
{
    InstallPhone();
    SelfAd* catalogue = Catalogue();
    auto app = App("com.example.app", 1, {"p1.jpg"});
    // The link already has a query, so the referrer is joined to it with an ampersand rather than
    // a question mark.
    app->url = "market://details?id=com.example.app";
    catalogue->selfAdUnitList = {app};
    catalogue->selfAdIconList = {Icon("app.png", 1, "com.example.app"), Icon("more.png", 1, "")};
    Log::SetQuiet(true);
    // One app with one picture leaves the random choice a single outcome, so the exact link can be
    // compared.
    const std::optional<SelfAdUnit> quit = catalogue->GetAvaiableAd("quit", true);
    ASSERT_TRUE(quit.has_value());
    // The source is the game that shows the promotion, not the promoted app; the campaign is the
    // picture's name and the tag passed in, parted by an encoded comma.
    EXPECT_EQ(quit->url, "market://details?id=com.example.app&referrer=utm_source%3Dcom.bounceback.game"
                         "%26utm_campaign%3Dp1.jpg%2Cquit");
    EXPECT_EQ(quit->assetName, "p1.jpg");
    EXPECT_EQ(quit->texutre, "/data/p1.jpg");
    // From an icon: the icon's file name is the tag.
    const std::optional<SelfAdUnit> fromIcon = catalogue->GetAvaiableAd(*catalogue->selfAdIconList[0], true);
    ASSERT_TRUE(fromIcon.has_value());
    EXPECT_TRUE(fromIcon->url.ends_with("%2Capp.png")) << fromIcon->url;
    // This icon names no package, so the app comes from the random choice, while the tag is still
    // the icon's own file name.
    const std::optional<SelfAdUnit> fromMore = catalogue->GetAvaiableAd(*catalogue->selfAdIconList[1], true);
    ASSERT_TRUE(fromMore.has_value()) << "an icon of no app promotes a random app";
    EXPECT_TRUE(fromMore->url.ends_with("%2Cmore.png"));
    Log::SetQuiet(false);
    // Nothing loaded: no promotion, and IsShowAd needs the catalogue to be on as well.
    EXPECT_FALSE(catalogue->IsShowAd()) << "no catalogue with show = true has been read";
    // The same app, now with its picture not loaded, so the state of the picture is what leaves
    // nothing to offer.
    catalogue->selfAdUnitList = {App("com.example.app", 1, {"p1.jpg"}, false)};
    Log::SetQuiet(true);
    EXPECT_FALSE(catalogue->GetAvaiableAd("interstitial", false).has_value());
    Log::SetQuiet(false);
}

TEST(CatalogueTexts, ShownTextsArePlainAndBounded)
{
    // Runs of blanks and control characters become one blank, and blanks at the ends go. Each
    // invalid byte turns into one replacement character, while valid accented letters and markup
    // stay as they are. The text with a NUL is given its length, 3 + 1 + 4 = 8, as it would
    // otherwise end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"Pebble Pilot", "Pebble Pilot"},
        {"  two\n\tlines  here ", "two lines here"},
        {"bell\x07 and \x1b[31mred", "bell and [31mred"},
        {std::string("nul\0byte", 8), "nul byte"},
        {"bad \xff\xfe bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"over\xE2\x80\xAE" "ride", "over ride"},
        {"<b>markup</b> & {{base}}", "<b>markup</b> & {{base}}"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CatalogueText::PlainText(in, 40), out) << CatalogueText::Preview(in);
    // The three dots count towards the limit: 7 letters and 3 dots make 10.
    EXPECT_EQ(CatalogueText::PlainText("abcdefghijklmnopqrstuvwxyz", 10), "abcdefg...");
    // The first 7 characters end in a blank, which is dropped, so the result has 9 characters and
    // not 10.
    EXPECT_EQ(CatalogueText::PlainText("abcdef ghijklmnop", 10), "abcdef...") << "no blank before the dots";
    // Three stars are 9 bytes but 3 characters, so a limit of 3 leaves them whole.
    EXPECT_EQ(CatalogueText::PlainText("\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 3), "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85")
        << "characters, not bytes, are counted";
}

TEST(CatalogueTexts, OnlyMarketAndWebLinksAndPlainNames)
{
    // The scheme is matched without regard to case.
    for (const char* url : {"market://details?id=com.a.b", "https://example.com/x", "HTTP://EXAMPLE.COM/"})
        EXPECT_TRUE(CatalogueText::IsStoreLink(url)) << url;
    // An allowed scheme is not enough: the link also needs something after it, a proper host for
    // web addresses, and no blanks.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "intent://x#Intent;end", "market://", "",
                            "market://details?id=a b", "data:text/html,x", "/etc/passwd", "ftp://example.com/",
                            "http://", "https://:0/x", "http://exa[mple/"})
        EXPECT_FALSE(CatalogueText::IsStoreLink(url)) << url;
    // The prefix has 20 characters, so this link is 2020 long and is refused for its length alone.
    EXPECT_FALSE(CatalogueText::IsStoreLink("https://example.com/" + std::string(2000, 'x')));
    EXPECT_TRUE(CatalogueText::IsPackageName("com.Studio_2.app"));
    // A package name needs at least two parts joined by dots. The names here break that with an
    // empty part, a leading digit, a slash or a blank.
    for (const char* id : {"nodots", "com..x", "1com.x", "com.x/../y", "com.x.", "", "com.x y"})
        EXPECT_FALSE(CatalogueText::IsPackageName(id)) << id;
}

} // namespace
} // namespace bb::test
