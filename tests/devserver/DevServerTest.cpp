/*
 * Starts a server through DevServerProcess, sends it HTTP requests and checks the replies, the
 * request log and the exit code. PromotionFolder first builds the tree on disk that the command
 * line points into. Tests then change the server's answers while it runs, through control calls
 * for parameters, the check answer and faults, or by rewriting a fault file. Those that need a
 * running server assert Ok() before the first request, since later checks mean nothing without
 * one.
 */
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A scratch folder with a promotion root inside it, a secret beside the root, and links that
// lead in and out.
class PromotionFolder {
public:
    PromotionFolder()
    {
        // mkdtemp requires the name to end in six X characters and overwrites them in place, so it
        // gets the buffer of a modifiable string.
        std::string pattern = (fs::temp_directory_path() / "bb-devserver-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            mDir = made;
        fs::create_directories(Root() + "/conf");
        fs::create_directories(Root() + "/icon");
        fs::create_directories(Root() + "/pic");
        fs::create_directories(mDir + "/outside");
        // The {{base}} mark is expected to come back replaced by the server's own address, both
        // here and in params.json.
        Write(Root() + "/conf/normal.conf", R"({"show": "true", "icon_base": "{{base}}/remote_config/icon/"})");
        Write(Root() + "/icon/a.png", "icon-a");
        Write(Root() + "/icon/.hidden", "hidden");
        // The fault test repeats this length as its size constant; change both together.
        Write(Root() + "/pic/b.png", std::string(100000, 'b'));
        Write(mDir + "/secret.txt", "secret");
        Write(mDir + "/outside/c.png", "outside");
        // Relative link targets resolve from the folder that holds the link. From root/icon,
        // ../../secret.txt is the file beside the root, whereas ../pic/b.png is still within it.
        fs::create_symlink("../../secret.txt", Root() + "/icon/out.png");
        fs::create_symlink("../pic/b.png", Root() + "/icon/in.png");
        fs::create_symlink("../../outside", Root() + "/icon/dir");
        fs::create_symlink("../../nowhere.png", Root() + "/icon/dangling.png");
        fs::create_directories(Root() + "/icon/sub");
        Write(mDir + "/params.json", R"({"own_opts": "conf={{base}}/remote_config/conf/normal.conf", "ip_filter": "check={{base}}/check"})");
    }
    ~PromotionFolder()
    {
        // The overload taking an error_code reports a failed removal through it, so no filesystem
        // error is thrown out of the destructor.
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }
    std::string Root() const { return mDir + "/root"; }
    const std::string& Dir() const { return mDir; }
    // The temporary stream closes at the end of the statement, so the text has been handed to the
    // file by the time the caller sends its next request. Binary mode keeps the byte count exact.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

private:
    std::string mDir;
};

// GoogleTest builds a new fixture for each test, so faults, parameters and log lines from one test
// do not reach another.
class DevServerTest : public ::testing::Test {
protected:
    // Must stay declared before the server: members are built in this order, and the server's
    // arguments are paths inside the folder. Destruction runs in reverse, so the server object
    // goes before its files do.
    PromotionFolder folder;
    DevServerProcess server{{"--root", folder.Root(), "--params", folder.Dir() + "/params.json", "--log",
                             folder.Dir() + "/requests.log"}};
};

TEST_F(DevServerTest, FilesAreServedOnlyFromInsideTheRoot)
{
    ASSERT_TRUE(server.Ok());
    struct Case {
        const char* target;
        int status;
        const char* body; // nullptr: not checked
    };
    // Missing names expect 404 and refused ones 403. The dangling link counts as missing although
    // it points outside the root. Percent-encoded rows repeat the plain ones in another spelling:
    // %2e%2e is "..", %2F is a slash and %00 is a zero byte.
    const std::vector<Case> cases{
        {"/remote_config/icon/a.png", 200, "icon-a"},
        {"/remote_config/icon/in.png", 200, nullptr}, // a link that stays inside
        {"/remote_config/pic/b.png", 200, nullptr},
        {"/remote_config/icon/missing.png", 404, nullptr},
        {"/remote_config/conf/other.conf", 404, nullptr},
        {"/remote_config/icon/out.png", 403, nullptr}, // a link to the secret beside the root
        {"/remote_config/icon/dir", 403, nullptr},     // a link to a folder outside
        {"/remote_config/icon/dangling.png", 404, nullptr},
        {"/remote_config/icon/sub", 403, nullptr},     // a folder
        {"/remote_config/icon/.hidden", 403, nullptr},
        {"/remote_config/icon/..", 403, nullptr},
        {"/remote_config/icon/%2e%2e", 403, nullptr},
        {"/remote_config/icon/../../secret.txt", 403, nullptr},
        {"/remote_config/icon/..%2F..%2Fsecret.txt", 403, nullptr},
        {"/remote_config/icon/%2Fetc%2Fpasswd", 403, nullptr},
        {"/remote_config/icon/a.png%00.txt", 403, nullptr},
        {"/remote_config/icon/", 403, nullptr},
        {"/remote_config/../secret.txt", 404, nullptr},
        {"/secret.txt", 404, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const RawReply reply = server.Send("GET", c.target);
        EXPECT_EQ(reply.status, c.status);
        // Checked for error replies too, so an error page that echoed a requested path containing
        // secret.txt would also fail.
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
        EXPECT_EQ(reply.body.find("outside"), std::string::npos);
        if (c.body != nullptr) {
            EXPECT_EQ(reply.body, c.body);
        }
    }
}

TEST_F(DevServerTest, ParametersCatalogueAndCheckAnswerNameTheServersOwnAddress)
{
    ASSERT_TRUE(server.Ok());
    const RawReply params = server.Send("GET", "/params");
    EXPECT_EQ(params.status, 200);
    // With exceptions turned off, a malformed body yields a discarded value that is not an object,
    // so the next assertion fails and prints the body.
    const auto json = nlohmann::json::parse(params.body, nullptr, false);
    ASSERT_TRUE(json.is_object()) << params.body;
    EXPECT_EQ(json.value("own_opts", ""), "conf=" + server.Base() + "/remote_config/conf/normal.conf");
    EXPECT_EQ(json.value("ip_filter", ""), "check=" + server.Base() + "/check");
    EXPECT_NE(server.Send("GET", "/remote_config/conf/normal.conf").body.find(server.Base() + "/remote_config/icon/"),
              std::string::npos);

    // "0" is the answer before any control call has set one. The log check below relies on this
    // being the third request and on its one-byte body.
    EXPECT_EQ(server.Send("GET", "/check?req=com.bounceback.game&t=1700000000").body, "0");
    ASSERT_TRUE(server.SetCheckAnswer("ok"));
    EXPECT_EQ(server.Send("GET", "/check?req=x&t=1").body, "ok");
    ASSERT_TRUE(server.SetParams(R"({"a": "{{base}}"})"));
    // Parameters set at run time get the same replacement: the {{base}} value comes back as the
    // server's address inside otherwise unchanged text.
    EXPECT_EQ(server.Send("GET", "/params").body, R"({"a": ")" + server.Base() + R"("})");

    // The log holds the game's requests, not the control ones, as JSON lines.
    std::ifstream in(folder.Dir() + "/requests.log");
    // The server is still running here, so the test relies on each line having reached the file
    // already.
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    // The five are /params, the conf file, /check twice and /params again. SetCheckAnswer and
    // SetParams came in between and must not be counted. Adding a request above shifts both this
    // number and the indexes below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2]["path"], "/check");
    EXPECT_EQ(lines[2]["query"], "req=com.bounceback.game&t=1700000000");
    EXPECT_EQ(lines[2]["status"], 200);
    EXPECT_EQ(lines[2]["bytes"], 1);
    // Compared with the body as received, so the logged count has to be taken after {{base}} was
    // replaced.
    EXPECT_EQ(lines[0]["bytes"], params.body.size());
    for (const auto& line : lines)
        EXPECT_TRUE(line["time"].get<std::string>().ends_with("Z")) << line.dump();
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.Stop(), 0);
}

// One server, a table of faults set one after another through the control address.
TEST_F(DevServerTest, EachFaultModeDoesWhatItSays)
{
    ASSERT_TRUE(server.Ok());
    const std::string pic = "/remote_config/pic/b.png";
    const size_t size = 100000;
    struct Case {
        const char* name;
        // Holds either the short text form, such as "delay:300", or an object with a mode and its
        // settings, as in the drip row.
        nlohmann::json fault;
        // Longest time to keep reading. Stalled and dripping replies do not end by themselves, so
        // those rows use up the whole period and are kept short; for the others 5 s is just a
        // ceiling.
        std::chrono::milliseconds readFor;
        std::function<void(const RawReply&)> check;
    };
    const std::vector<Case> cases{
        {"status", "status:503", 5s, [](const RawReply& r) { EXPECT_EQ(r.status, 503); }},
        {"delay", "delay:300", 5s,
         [&](const RawReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body.size(), size);
             // The fault asks for 300 ms, and seconds is measured in whole seconds, hence 0.3.
             EXPECT_GE(r.seconds, 0.3);
         }},
        {"empty", "empty", 5s,
         [](const RawReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.Header("Content-Length"), "0");
             EXPECT_TRUE(r.body.empty());
         }},
        {"wrong type", "wrong_type", 5s,
         [&](const RawReply& r) {
             EXPECT_EQ(r.status, 200);
             // rfind with position 0 matches at the start only, so a charset after the type is
             // accepted.
             EXPECT_EQ(r.Header("Content-Type").rfind("text/html", 0), 0u);
             EXPECT_EQ(r.body.size(), size);
         }},
        {"not modified", "not_modified", 5s,
         [&](const RawReply& r) {
             // The length is the picture's, but no body follows: the connection just ends.
             EXPECT_EQ(r.status, 304);
             EXPECT_EQ(r.Header("Content-Length"), std::to_string(size));
             EXPECT_FALSE(r.Header("ETag").empty());
             EXPECT_FALSE(r.Header("Last-Modified").empty());
             EXPECT_TRUE(r.body.empty());
             EXPECT_FALSE(r.timedOut);
             EXPECT_FALSE(r.reset);
         }},
        {"redirect loop", "redirect_loop", 5s,
         [&](const RawReply& r) {
             EXPECT_EQ(r.status, 302);
             // The target is the very address that was requested, query included, so a client that
             // follows it arrives back where it began.
             EXPECT_EQ(r.Header("Location"), pic + "?n=1");
         }},
        {"reset", "reset", 5s,
         [&](const RawReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.Header("Content-Length"), std::to_string(size));
             // The header promises all 100000 bytes, but the connection has to break before they
             // have arrived.
             EXPECT_LT(r.body.size(), size);
             EXPECT_TRUE(r.reset);
         }},
        {"garbage", "garbage", 5s,
         [](const RawReply& r) {
             EXPECT_FALSE(r.raw.empty());
             EXPECT_FALSE(r.raw.starts_with("HTTP/"));
         }},
        {"stall", "stall", 400ms,
         [](const RawReply& r) {
             EXPECT_TRUE(r.timedOut);
             EXPECT_TRUE(r.raw.empty());
         }},
        {"endless", "endless", 5s,
         [](const RawReply& r) {
             // Stopped reading at 8 MiB with the body still coming.
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.Header("Transfer-Encoding"), "chunked");
             // 8 << 20 is 8388608 bytes, the same limit that is passed to RawExchange below. It is
             // compared with raw, not with the decoded body.
             EXPECT_GE(r.raw.size(), size_t{8} << 20);
         }},
        {"drip", nlohmann::json{{"mode", "drip"}, {"chunk_bytes", 10}, {"interval_ms", 50}}, 500ms,
         [](const RawReply& r) {
             // About ten chunks of ten bytes in half a second, and the connection still open.
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.timedOut);
             EXPECT_GT(r.body.size(), 0u);
             // 500 ms at 50 ms per chunk gives about 10 chunks, or 100 bytes. The bound of 200
             // leaves room for timing, yet a picture sent at full speed would exceed it.
             EXPECT_LE(r.body.size(), 200u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.SetFaults({{pic, c.fault}}));
        // The fault is registered under the bare path while the request carries ?n=1, so matching
        // has to ignore the query.
        const RawReply reply = RawExchange(server.Port(), HttpRequestText("GET", pic + "?n=1"), c.readFor, size_t{8} << 20);
        ASSERT_TRUE(reply.connected);
        c.check(reply);
        // Other paths are not affected.
        EXPECT_EQ(server.Send("GET", "/remote_config/icon/a.png").body, "icon-a");
    }

    // "times": the fault applies to that many requests, then the normal answer comes back.
    ASSERT_TRUE(server.SetFaults({{"/remote_config/pic/*", "status:500,times:2"}}));
    EXPECT_EQ(server.Send("GET", pic).status, 500);
    EXPECT_EQ(server.Send("GET", pic).status, 500);
    EXPECT_EQ(server.Send("GET", pic).status, 200);

    // A table that does not parse changes nothing.
    ASSERT_TRUE(server.SetFaults({{pic, "status:503"}}));
    // Sent as a plain request so that the 400 itself can be seen. The three bodies fail
    // differently: an unknown mode, a status out of range and text that is not JSON.
    EXPECT_EQ(server.Send("PUT", "/__faults", R"({"/x": "explode"})").status, 400);
    EXPECT_EQ(server.Send("PUT", "/__faults", R"({"/x": {"mode": "status", "status": 9000}})").status, 400);
    EXPECT_EQ(server.Send("PUT", "/__faults", "not json").status, 400);
    // Still 503, so none of the three refused tables disturbed the one in force.
    EXPECT_EQ(server.Send("GET", pic).status, 503);
    ASSERT_TRUE(server.ClearFaults());
    EXPECT_EQ(server.Send("GET", pic).status, 200);

    // Every faulted request is in the log with its fault (a dripping answer is logged once the
    // server has noticed that its client went away).
    auto faulted = [&] {
        int n = 0;
        for (const auto& entry : server.Requests())
            n += entry.value("fault", "").empty() ? 0 : 1;
        return n;
    };
    // Eleven rows plus the two 500 replies and the one 503 make 14. The requests for a.png and the
    // normal 200 replies carry no fault.
    const int expected = static_cast<int>(cases.size()) + 3;
    // Polls for roughly 5 s at most, 500 rounds of 10 ms, and stops early once the count is
    // reached. If it runs out, the comparison below fails.
    for (int i = 0; i < 500 && faulted() < expected; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(faulted(), expected);
}

TEST(DevServerFaultFile, TheFaultFileIsReadAgainWhenItChangesAndFlagsGoOnTop)
{
    PromotionFolder folder;
    const std::string file = folder.Dir() + "/faults.json";
    PromotionFolder::Write(file, R"({"/check": "status:500"})");
    // The file and the flag name different paths, so the two replies below show that both sources
    // are in force together.
    DevServerProcess server({"--faults", file, "--fault", "/params=status:418"});
    ASSERT_TRUE(server.Ok());
    EXPECT_EQ(server.Send("GET", "/check").status, 500);
    EXPECT_EQ(server.Send("GET", "/params").status, 418);

    PromotionFolder::Write(file, R"({"/check": {"mode": "status", "status": 503}})");
    // Nothing but the file was touched since the last request, so the server has to notice the
    // change by itself before it answers.
    EXPECT_EQ(server.Send("GET", "/check").status, 503);
    // A broken file is reported and the faults in force stay.
    PromotionFolder::Write(file, R"({"/check": )");
    EXPECT_EQ(server.Send("GET", "/check").status, 503);
    PromotionFolder::Write(file, R"({})");
    // An empty object is a valid table and lifts the file's faults, unlike the broken text before
    // it, which left the 503 standing.
    EXPECT_EQ(server.Send("GET", "/check").status, 200);
}

TEST(DevServerStart, BadSettingsStopItWithAReason)
{
    // In order: an unknown fault mode, a path without its leading slash, a fault file that does
    // not exist and a root that does not exist. Each row needs two entries because the failure
    // message prints args[0] and args[1].
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--fault", "/check=explode"},
             {"--fault", "check=status:500"},
             {"--faults", "/nonexistent/faults.json"},
             {"--root", "/nonexistent/root"},
         }) {
        DevServerProcess server(args);
        EXPECT_FALSE(server.Ok()) << args[0] << " " << args[1];
        // The expected 1 sets a refused start apart from the 0 that a normal stop returns in the
        // parameters test.
        EXPECT_EQ(server.Stop(), 1);
    }
}

} // namespace
} // namespace bb::test
