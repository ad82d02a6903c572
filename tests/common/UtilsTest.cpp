/*
 * Calls the Utils helpers directly and compares their results with written-out expectations. The
 * pure text, number, digest and time helpers run through value-parameterised suites: one TEST_P
 * body is repeated for each row of a table, and a name is built from the row's index and content.
 * The other helpers depend on state shared by the whole process, namely the random seed, the
 * clock, the data directory, the log and the installed device bridge. Their tests set that state
 * first and then call the helper, so the order of the lines inside them matters.
 */
#include "common/Utils.h"

#include "device/DesktopActivity.h"
#include "device/DeviceBridge.h"
#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <set>
#include <string>

namespace bb {
namespace {

using Pairs = Utils::ParamList;

// A repeated key is neither merged nor overwritten: "a=1;a=2;a=1" must give three pairs, so the
// expected value is written as a list and not as one value per key.
struct ParamCase {
    const char* text;
    Pairs expected;
};

class UtilsParseUmengParam : public ::testing::TestWithParam<ParamCase> {};

TEST_P(UtilsParseUmengParam, FollowsTheParameterGrammar)
{
    EXPECT_EQ(Utils::ParseUmengParam(std::string_view(GetParam().text)), GetParam().expected) << GetParam().text;
}

// A piece between semicolons counts only when it has exactly one equals sign. In the first row "x"
// has none and "a=b=c" has two, so both vanish, while "=7" stays as an empty key with the value 7.
// For the same reason "=" gives one empty pair but "==" gives nothing. Blanks and line ends are
// kept as part of the key or value, so " a = b " yields " a " and " b ".
INSTANTIATE_TEST_SUITE_P(
    Cases, UtilsParseUmengParam,
    ::testing::Values(
        ParamCase{"score_step=50;ball=1/2/3;x;a=b=c;=7;", {{"score_step", "50"}, {"ball", "1/2/3"}, {"", "7"}}},
        ParamCase{"", {}}, ParamCase{"a=1;;b=2", {{"a", "1"}, {"b", "2"}}}, ParamCase{"k= v", {{"k", " v"}}},
        ParamCase{"a=1;a=2;a=1", {{"a", "1"}, {"a", "2"}, {"a", "1"}}}, ParamCase{"k=", {{"k", ""}}},
        ParamCase{"=", {{"", ""}}}, ParamCase{";;;", {}}, ParamCase{"==", {}}, ParamCase{"novalue", {}},
        ParamCase{" a = b ; c=d ", {{" a ", " b "}, {" c", "d "}}}, ParamCase{"a=1;b", {{"a", "1"}}},
        ParamCase{"a=x;y=", {{"a", "x"}, {"y", ""}}}, ParamCase{"ключ=значение", {{"ключ", "значение"}}},
        ParamCase{"a=1\n;b=2", {{"a", "1\n"}, {"b", "2"}}}),
                         [](const ::testing::TestParamInfo<ParamCase>& i) {
                             // googletest wants unique names made of letters, digits and
                             // underscores, so the raw text cannot serve as the name and the index
                             // goes in with it.
                             return bb::test::CaseName(i.index, i.param.text);
                         });

TEST(Utils, ParseUmengParamOfNoneIsEmpty)
{
    // A null pointer counts as no parameters at all and gives the same empty list as the empty
    // string.
    EXPECT_TRUE(Utils::ParseUmengParam(static_cast<const char*>(nullptr)).empty());
    // The length 8 is given because a string built from the bare literal would end at the NUL
    // byte. That byte then belongs to the first value, which is why "1\0" is expected with a
    // length of 2.
    const std::string withNul("a=1\0;b=2", 8);
    EXPECT_EQ(Utils::ParseUmengParam(std::string_view(withNul)), (Pairs{{"a", std::string("1\0", 2)}, {"b", "2"}}));
}

// The rows that must fail all use 7 as the default, a number that a half-read text would not give:
// "4.2" cut off at the point would be 4, and "1,000" would be 1.
struct IntCase {
    const char* text;
    int defVal;
    int expected;
};

class UtilsParserInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(UtilsParserInt, GivesTheNumberOrTheDefault)
{
    // Streaming a null char pointer is not allowed, so the null row prints "(none)" instead.
    EXPECT_EQ(Utils::ParserInt(GetParam().text, GetParam().defVal), GetParam().expected)
        << '"' << (GetParam().text ? GetParam().text : "(none)") << '"';
}

// Blanks, tabs and line ends around the number are dropped and one leading sign is accepted, but
// anything else in the text gives the default. "007" is decimal 7, and the Arabic digit is refused
// although it is a digit. One step beyond either end of the 32-bit range also falls back. The
// lowest int is spelled -2147483647 - 1 because 2147483648 by itself does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Cases, UtilsParserInt,
                         ::testing::Values(IntCase{" 42 ", 0, 42}, IntCase{"42", 7, 42}, IntCase{"4.2", 7, 7},
                                           IntCase{"12345678901", 7, 7}, IntCase{nullptr, 7, 7},
                                           IntCase{"", 7, 7}, IntCase{"   ", 7, 7}, IntCase{"-13", 0, -13},
                                           IntCase{"+13", 0, 13}, IntCase{"007", 0, 7},
                                           IntCase{"2147483647", 0, 2147483647}, IntCase{"2147483648", 7, 7},
                                           IntCase{"-2147483648", 0, -2147483647 - 1},
                                           IntCase{"-2147483649", 7, 7}, IntCase{"99999999999999999999999", 7, 7},
                                           IntCase{"1e3", 7, 7}, IntCase{"0x10", 7, 7}, IntCase{"1 2", 7, 7},
                                           IntCase{"- 5", 7, 7}, IntCase{"-", 7, 7}, IntCase{"+-1", 7, 7},
                                           IntCase{"1,000", 7, 7}, IntCase{"\t8\r\n", 0, 8},
                                           IntCase{"abc", 7, 7}, IntCase{"5abc", 7, 7}, IntCase{"٣", 7, 7},
                                           IntCase{"19", 10, 19}, IntCase{"9", 0, 9}, IntCase{"2:30", 7, 7},
                                           IntCase{"1/2", 7, 7}),
                         [](const ::testing::TestParamInfo<IntCase>& i) {
                             // Formatting a null char pointer is an error in fmt, so the null row
                             // needs a word of its own here too.
                             return bb::test::CaseName(i.index, fmt::format("{} default {}", i.param.text ? i.param.text : "none", i.param.defVal));
                         });

struct Md5Case {
    const char* text;
    const char* digest;
};

class UtilsMd5Sum : public ::testing::TestWithParam<Md5Case> {};

TEST_P(UtilsMd5Sum, IsTheLowerCaseHexDigestOfTheUtf8Bytes)
{
    const std::string digest = Utils::Md5Sum(GetParam().text);
    EXPECT_EQ(digest, GetParam().digest);
    // Length and alphabet are checked apart from the value, so a failure also shows whether the
    // digest has lost leading zeros or uses capital letters.
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The "ü" row pins the encoding, since that letter is two bytes in UTF-8 and one in Latin-1, which
// would hash differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtilsMd5Sum,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                      Md5Case{"ü", "c03410a5204b21cd8229ff754688d743"},
                      Md5Case{"http://127.0.0.1:8080/remote_config/icon/a.png", "bb9d624b1284c4ca7ea918845a84d9f5"}),
                         [](const ::testing::TestParamInfo<Md5Case>& i) {
                             return bb::test::CaseName(i.index, i.param.text);
                         });

TEST(Utils, Md5SumHashesEmbeddedNulBytes)
{
    // The explicit length keeps the zero byte in the view. Without it the view would be empty, and
    // the digest would be the one in the first row of the table above.
    EXPECT_EQ(Utils::Md5Sum(std::string_view("\0", 1)), "93b885adfe0da089cdf634904fd59f71");
}

// The texts follow from seconds / 60 and seconds % 60, each written with at least two digits.
// There is no hour field, so 3600 gives "60:00" and 6000 widens the minutes to "100:00".
struct TimeCase {
    int seconds;
    const char* text;
};

class UtilsFormatTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(UtilsFormatTime, WritesMinutesAndSecondsWithTwoDigitsAtLeast)
{
    EXPECT_EQ(Utils::FormatTime(GetParam().seconds), GetParam().text);
}

// C++ division rounds toward zero and the remainder takes the sign of the dividend, so both halves
// can be negative: -65 gives -1 and -5, written "-01:-05". The sign does not count as one of the
// two digits. The largest int is 35791394 * 60 + 7, hence "35791394:07".
INSTANTIATE_TEST_SUITE_P(Cases, UtilsFormatTime,
                         ::testing::Values(TimeCase{125, "02:05"}, TimeCase{0, "00:00"}, TimeCase{59, "00:59"},
                                           TimeCase{60, "01:00"}, TimeCase{3599, "59:59"}, TimeCase{3600, "60:00"},
                                           TimeCase{6000, "100:00"}, TimeCase{-5, "00:-05"},
                                           TimeCase{-65, "-01:-05"},
                                           TimeCase{2147483647, "35791394:07"},
                                           TimeCase{-2147483647 - 1, "-35791394:-08"}),
                         [](const ::testing::TestParamInfo<TimeCase>& i) {
                             return bb::test::CaseName(i.index, std::to_string(i.param.seconds));
                         });

TEST(Utils, SplitStrKeepsEmptyPartsAndGivesNoneForEmptyText)
{
    // Empty text gives no list at all, not a list with one empty part, so a caller has to test the
    // optional before using it. Otherwise n commas give n + 1 parts, and "," alone gives two empty
    // ones.
    EXPECT_FALSE(Utils::SplitStr("").has_value());
    EXPECT_EQ(Utils::SplitStr("a,b,,c"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Utils::SplitStr(","), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Utils::SplitStr("one"), (std::vector<std::string>{"one"}));
}

TEST(Utils, RandomIntStaysInRangeAndFollowsTheSeed)
{
    // A limit of zero or below leaves no number to choose from, and the answer is then 0.
    EXPECT_EQ(Utils::GetRandomInt(0), 0);
    EXPECT_EQ(Utils::GetRandomInt(-4), 0);
    // The fixed seed makes the 200 draws the same in each run, so the count of distinct values
    // below cannot fail by chance.
    Random::Seed(11);
    std::set<int> seen;
    std::vector<int> first;
    for (int i = 0; i < 200; ++i) {
        const int r = Utils::GetRandomInt(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
        first.push_back(r);
    }
    // All of 0 to 4 must turn up, which catches a range that is one too short at either end.
    EXPECT_EQ(seen.size(), 5u);
    // Seeding again must replay the whole sequence, which shows that the helper draws from Random
    // and keeps no state of its own between calls.
    Random::Seed(11);
    for (int expected : first)
        ASSERT_EQ(Utils::GetRandomInt(5), expected);
}

TEST(Utils, UnixTimeIsWholeSecondsOfTheClock)
{
    Clock::SetFixedNow(1700000000);
    EXPECT_EQ(Utils::GetUnixTime(), 1700000000);
    // 2 to the power of 40 has only zeros in its low 32 bits, so plain narrowing would give 0. The
    // expected value shows that the time is limited to the top of the range instead.
    Clock::SetFixedNow(int64_t{1} << 40);
    EXPECT_EQ(Utils::GetUnixTime(), 2147483647) << "beyond 2038 the 32-bit value stops at its end";
    // The checks above are EXPECTs, so this line runs even when one fails and the fixed time does
    // not leak into later tests.
    Clock::SetFixedNow(std::nullopt);
    EXPECT_EQ(Utils::startTime.ToString(), "1970-01-01 00:00:00");
}

// Points the global data directory at a scratch folder for each test. As a member, mDir is built
// before SetUp and destroyed after TearDown, so the folder outlives the time in which Files refers
// to it.
class UtilsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory has to be read before it is replaced, or TearDown would have nothing
        // to go back to.
        mOld = Files::DataDir();
        Files::SetDataDir(mDir.Path());
    }
    void TearDown() override { Files::SetDataDir(mOld); }
    test::ScratchDir mDir;
    std::string mOld;
};

TEST_F(UtilsFiles, CreateFileMakesTheFolderAndReplacesTheFile)
{
    // Neither "new" nor "sub" exists yet, so CreateFile has to make both levels. The address is
    // hashed because its slashes would otherwise count as further folders.
    const std::string path = Utils::GetDataPath() + "/new/sub/" + Utils::Md5Sum("http://x/a.png");
    LogCapture log;
    EXPECT_FALSE(Utils::isFileExists(path));
    ASSERT_TRUE(Utils::CreateFile(path, std::string_view("first version")));
    // The second text is shorter on purpose: writing over the old bytes without cutting the file
    // would leave "2ndst version".
    ASSERT_TRUE(Utils::CreateFile(path, std::string_view("2nd")));
    EXPECT_TRUE(Utils::isFileExists(path));
    EXPECT_EQ(Files::ReadAll(path).data, "2nd");
    EXPECT_TRUE(log.Contains("CreateFile file path = " + path));
    EXPECT_TRUE(log.Contains("CreateFile folder = " + mDir.Path() + "/new/sub"));
    EXPECT_FALSE(Utils::isFileExists(mDir.Path() + "/new")) << "a folder is not a file";

    EXPECT_TRUE(Utils::DeleteFile(path));
    EXPECT_FALSE(Utils::isFileExists(path));
    EXPECT_TRUE(Utils::DeleteFile(path)) << "deleting a missing file is fine";
}

TEST_F(UtilsFiles, FilesOutsideTheDataFolderAreNeverWrittenOrDeleted)
{
    // A second scratch folder holds a file with known content, so a write or delete that slips
    // through shows up in the final read.
    test::ScratchDir outside;
    const std::string victim = outside / "keep.txt";
    ASSERT_TRUE(Files::WriteAtomic(victim, std::string_view("precious")));
    LogCapture log;
    // The capture still receives lines logged while quiet is set, and the count at the end relies
    // on that.
    Log::SetQuiet(true);
    EXPECT_FALSE(Utils::CreateFile(victim, std::string_view("x")));
    // As text this path begins with the data directory, but the ".." leads out of it, so a plain
    // prefix comparison would let it through. The next path does the same by going one folder down
    // and two up.
    EXPECT_FALSE(Utils::CreateFile(mDir.Path() + "/../" + victim.substr(victim.find_last_of('/') + 1),
                                   std::string_view("x")));
    EXPECT_FALSE(Utils::CreateFile(mDir.Path() + "/a/../../escape", std::string_view("x")));
    EXPECT_FALSE(Utils::CreateFile("relative.txt", std::string_view("x")));
    // No slash stands between the directory and "sibling", so this names a neighbouring folder
    // whose name merely begins with the same letters.
    EXPECT_FALSE(Utils::CreateFile(mDir.Path() + "sibling/file", std::string_view("x")));
    EXPECT_FALSE(Utils::DeleteFile(victim));
    Log::SetQuiet(false);
    EXPECT_EQ(Files::ReadAll(victim).data, "precious");
    // Five refused creations and one refused deletion, each logged once.
    EXPECT_EQ(log.Count("not inside the data directory"), 6);
}

// The downloaded pictures' files are named absolutely for their file addresses, also when the
// data folder was given relative to the working folder.
TEST_F(UtilsFiles, AFolderGivenRelativelyKnowsItsFilesByEitherName)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The relative form depends on the working folder, so it is computed here and not written out.
    const std::string relative = std::filesystem::relative(mDir.Path(), cwd).string();
    Files::SetDataDir(relative);
    EXPECT_TRUE(Utils::IsInsideDataDir(relative + "/abc"));
    EXPECT_TRUE(Utils::IsInsideDataDir(mDir.Path() + "/abc"));
    // Dots are resolved before the comparison: this path comes down to "/abc" in the folder, while
    // the next one climbs out. The folder itself does not count as being inside.
    EXPECT_TRUE(Utils::IsInsideDataDir(mDir.Path() + "/./sub/../abc"));
    EXPECT_FALSE(Utils::IsInsideDataDir(mDir.Path() + "/../abc"));
    EXPECT_FALSE(Utils::IsInsideDataDir(mDir.Path()));
    EXPECT_FALSE(Utils::IsInsideDataDir(mDir.Path() + "x/abc"));
    EXPECT_EQ(Utils::FileUrlOf(relative + "/abc"), "file://" + mDir.Path() + "/abc");
    // The percent sign must become %25, since a reader of the address would take a bare one for
    // the start of an escape. Text that is already a file address comes back unchanged.
    EXPECT_EQ(Utils::FileUrlOf("/data/100%/x"), "file:///data/100%25/x");
    EXPECT_EQ(Utils::FileUrlOf("file:///kept/as/is"), "file:///kept/as/is");
}

TEST(Utils, InstalledPackagesComeFromTheDeviceAndOnlyAfterAFetch)
{
    // The fetched package list outlives a single test, so it is cleared before and after.
    Utils::ResetForTests();
    // The bridge takes ownership of the activity. The cast further down holds only because this
    // test installed that very type.
    DeviceBridge::Install(std::make_unique<DesktopActivity>("com.bounceback.game", "BounceBack",
                                                            std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_FALSE(Utils::IsPackageInstalled("com.a")) << "nothing is known before GetAllPackages";
    EXPECT_EQ(Utils::GetAllPackages(), (std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_TRUE(Utils::IsPackageInstalled("com.b"));
    EXPECT_FALSE(Utils::IsPackageInstalled("com.c"));
    EXPECT_FALSE(Utils::IsPackageInstalled(""));

    // The list changes only when it is fetched again.
    static_cast<DesktopActivity*>(DeviceBridge::GetActivity())->SetInstalledPackages({"com.c"});
    EXPECT_TRUE(Utils::IsPackageInstalled("com.a"));
    // The returned list is ignored here; the call is needed because it refreshes what
    // IsPackageInstalled looks at.
    Utils::GetAllPackages();
    EXPECT_FALSE(Utils::IsPackageInstalled("com.a"));
    EXPECT_TRUE(Utils::IsPackageInstalled("com.c"));

    // Without a bridge (the desktop platform) nothing is installed.
    DeviceBridge::Uninstall();
    // Fetching without a bridge also empties the remembered list, so "com.c" is no longer reported
    // afterwards.
    EXPECT_TRUE(Utils::GetAllPackages().empty());
    EXPECT_FALSE(Utils::IsPackageInstalled("com.c"));
    Utils::ResetForTests();
}

} // namespace
} // namespace bb

namespace bb {
namespace {

// The agent only borrows the list, which belongs to the test and must live longer than the agent.
struct RecordingAgent : AnalyticsAgent {
    std::vector<std::pair<std::string, std::string>>* events;
    explicit RecordingAgent(std::vector<std::pair<std::string, std::string>>* e) : events(e) {}
    void OnEvent(const std::string& key, const std::string& value) override { events->emplace_back(key, value); }
};

struct RecordingEventAgent : EventAgent {
    std::vector<std::pair<std::string, std::string>>* events;
    explicit RecordingEventAgent(std::vector<std::pair<std::string, std::string>>* e) : events(e) {}
    void OnEvent(const std::string& key, const std::string& value) override { events->emplace_back(key, value); }
};

TEST(Utils, UmengOnEvnetGoesToTheDevicesSecondAgentOnly)
{
    std::vector<std::pair<std::string, std::string>> gameEvents;
    std::vector<std::pair<std::string, std::string>> events;
    DeviceBridge::Uninstall();
    // With no bridge installed the event is dropped and not kept for later: the list compared at
    // the end holds only the second call.
    Utils::UmengOnEvnet("ignored", "off the phone");
    DeviceServices services;
    services.activity = std::make_unique<DesktopActivity>("id", "name", std::vector<std::string>{});
    services.analytics = std::make_unique<RecordingAgent>(&gameEvents);
    services.events = std::make_unique<RecordingEventAgent>(&events);
    DeviceBridge::Install(std::move(services));
    Utils::UmengOnEvnet("UmengClickToWatchVideo", "False");
    // Uninstalling comes before the end of the test because the installed agents point at the two
    // local lists.
    DeviceBridge::Uninstall();
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"UmengClickToWatchVideo", "False"}}));
    EXPECT_TRUE(gameEvents.empty()) << "the game agent is the ad manager's";
}

} // namespace
} // namespace bb
