#include <gtest/gtest.h>

#include <string>

#include "FakeTransport.h"
#include "http/ZelHttpEx.h"

namespace {

using test::Reply;

class HttpEngine : public testing::Test {
  protected:
    void SetUp() override {
        http.Binding.LibraryName.Assign(fake.Path());
        http.SetLogFile(log.c_str());
        ASSERT_EQ(http.Initialize(), 0);
    }
    void TearDown() override { http.Shutdown(); }

    std::vector<std::string> Lines() { return test::LogMessages(log); }

    test::FakeTransport fake;
    test::TempDir dir;
    std::string log = dir.File("http.log");
    CZelHttpEx http;
    CZelString response;
};

}  // namespace

TEST_F(HttpEngine, StatusesAreNoErrorsAndTheBodyComesBack) {
    for (uint32_t status : {200u, 404u, 500u}) {
        fake.Queue(Reply(status, "body " + std::to_string(status)));
        EXPECT_EQ(http.Get("http://h/a", response), 0);
        EXPECT_EQ(http.LastStatusCode, status);
        EXPECT_EQ(response.Str(), "body " + std::to_string(status));
    }
    EXPECT_EQ(fake.State().connects, 1);  // one cached connection for host h, port 80
    EXPECT_EQ(fake.State().proxy, "");
    EXPECT_EQ(fake.State().accessType, 0u);
}

TEST_F(HttpEngine, LogShowsTheWholeExchange) {
    FakeReply reply = Reply(200, "x");
    reply.server = "nginx";
    fake.Queue(reply);
    http.Shutdown();  // the proxy is read when the session opens
    http.ProxyServer.Assign("proxy:3128");
    ASSERT_EQ(http.Initialize(), 0);
    ASSERT_EQ(http.Get("http://h:8080/a?b=c", response), 0);
    EXPECT_EQ(fake.State().accessType, 3u);
    EXPECT_EQ(fake.State().proxy, "proxy:3128");
    auto all = Lines();
    std::vector<std::string> lines(all.begin() + 2, all.end());  // after the first session's lines
    const std::vector<std::string> expected = {
        "HTTP proxy server: [proxy:3128]",
        "Timeout [10000]",
        "Looking for an existing connection on key [h8080]",
        "Did not find one, creating a new connection to expire in [30000] ms",
        "There's room enough, just added this connection",
        "HTTP remote server: [nginx]",
        "HTTP remote version: [HTTP/1.1]",
        "HTTP response text: [OK]",
        "HTTP response code: [200]",
    };
    // The load line comes first; the rest in order.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i + 1], expected[i]);
    EXPECT_EQ(fake.State().sent[0].path, "/a?b=c");
    EXPECT_EQ(fake.State().sent[0].port, 8080);
}

// Whatever form a proxy's name comes in, its password never reaches the log.
TEST_F(HttpEngine, AProxyPasswordIsNeverLogged) {
    for (const char* proxy : {"user:PrxSecret9Q@proxy:3128", "http://user:PrxSecret9Q@proxy:3128",
                              "user:PrxSecret9Q:more@proxy"}) {
        http.Shutdown();
        http.ProxyServer.Assign(proxy);
        ASSERT_EQ(http.Initialize(), 0);
        std::string logged = test::ReadFile(log);
        EXPECT_EQ(logged.find("PrxSecret9Q"), std::string::npos) << proxy;
        EXPECT_NE(logged.find("user:*****@proxy"), std::string::npos) << proxy;
    }
}

TEST_F(HttpEngine, TransportErrorsMapToResultCodes) {
    struct Case {
        uint32_t sendError, receiveError;
        int32_t expected;
    };
    for (Case c : {Case{12002, 0, 10060}, Case{12029, 0, 22024}, Case{12007, 0, 22021},
                   Case{12175, 0, 22450}, Case{12030, 0, 22406}, Case{0, 12015, 22412},
                   Case{0, 12030, 22407}}) {
        FakeReply reply = Reply(200);
        reply.sendError = c.sendError;
        reply.receiveError = c.receiveError;
        fake.Queue(reply);
        EXPECT_EQ(http.Get("http://h/", response), c.expected)
            << c.sendError << "/" << c.receiveError;
    }
}

TEST_F(HttpEngine, ServerChallengeIsRetriedOnceWithTheWebAccount) {
    FakeReply challenge = Reply(401, "first page");
    challenge.authSchemes = 1 | 8;
    fake.Queue(challenge);
    fake.Queue(challenge);
    http.WebAccount.Assign("web-user");
    http.WebPassword.Assign("web-secret");
    EXPECT_EQ(http.Get("http://h/p", response), 22412);
    ASSERT_EQ(fake.State().sent.size(), 2u);
    EXPECT_EQ(fake.State().sent[0].credentialScheme, 0u);
    EXPECT_EQ(fake.State().sent[1].credentialScheme, 1u);
    EXPECT_EQ(fake.State().sent[1].credentialTarget, 0u);
    EXPECT_EQ(fake.State().sent[1].user, "web-user");
    EXPECT_EQ(fake.State().sent[1].password, "web-secret");
    EXPECT_EQ(response.Str(), "");  // the second body was read and dropped
    auto lines = Lines();
    EXPECT_TRUE(
        test::HasLine(lines, "--> Authorization required, trying again using [BASIC AUTH]"));
    EXPECT_TRUE(test::HasLine(lines, "HTTP web account: web-user"));
    EXPECT_TRUE(test::HasLine(lines, "Authentication failed on server"));
    EXPECT_EQ(test::ReadFile(log).find("web-secret"), std::string::npos);
}

TEST_F(HttpEngine, ProxyChallengeNeedsAProxyServer) {
    FakeReply challenge = Reply(407);
    challenge.authSchemes = 1;
    fake.Queue(challenge);
    EXPECT_EQ(http.Get("http://h/p", response), 22380);
    EXPECT_EQ(fake.State().sent.size(), 1u);
}

TEST_F(HttpEngine, ProxyThenServerChallenges) {
    http.ProxyServer.Assign("proxy:3128");
    http.ProxyAccount.Assign("proxy-user");
    http.ProxyPassword.Assign("proxy-secret");
    FakeReply proxy = Reply(407);
    proxy.authSchemes = 1;
    FakeReply server = Reply(401);
    server.authSchemes = 8;
    fake.Queue(proxy);
    fake.Queue(server);
    fake.Queue(Reply(200, "ok"));
    EXPECT_EQ(http.Get("http://h/p", response), 0);
    EXPECT_EQ(response.Str(), "ok");
    auto& sent = fake.State().sent;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].credentialTarget, 1u);
    EXPECT_EQ(sent[1].user, "proxy-user");
    EXPECT_EQ(sent[2].credentialTarget, 0u);  // the web account, empty in this system
    EXPECT_EQ(sent[2].credentialScheme, 8u);
    EXPECT_EQ(sent[2].user, "");
    // The third request's handle carries the proxy's credentials too: WinHTTP keeps none of the
    // handle before it.
    EXPECT_EQ(sent[2].schemes[1], 1u);
    EXPECT_EQ(sent[2].schemes[0], 8u);
    auto lines = Lines();
    EXPECT_TRUE(test::HasLine(lines, "Proxy account: proxy-user"));
    EXPECT_TRUE(
        test::HasLine(lines, "--> Authorization required, trying again using [DIGEST AUTH]"));

    fake.Queue(proxy);
    fake.Queue(proxy);
    EXPECT_EQ(http.Get("http://h/p", response), 22405);
    EXPECT_TRUE(test::HasLine(Lines(), "Authentication failed on proxy"));

    // A proxy that asks again after the server was answered ends the call, never a ping-pong.
    fake.Queue(proxy);
    fake.Queue(server);
    fake.Queue(proxy);
    size_t before = sent.size();
    EXPECT_EQ(http.Get("http://h/p", response), 22405);
    EXPECT_EQ(sent.size() - before, 3u);
}

TEST_F(HttpEngine, SchemeQueryFailuresAreMapped) {
    FakeReply challenge = Reply(401);
    challenge.authError = 12029;
    fake.Queue(challenge);
    EXPECT_EQ(http.Get("http://h/", response), 22024);
    challenge.authError = 12019;
    fake.Queue(challenge);
    EXPECT_EQ(http.Get("http://h/", response), 22409);
}

TEST_F(HttpEngine, RedirectLocationsAreMadeAbsolute) {
    FakeReply relative = Reply(302, "moved");
    relative.location = "b";
    FakeReply rooted = Reply(301);
    rooted.location = "/x";
    FakeReply full = Reply(302);
    full.location = "https://other:8443/final";
    fake.Queue(relative);
    fake.Queue(rooted);
    fake.Queue(full);
    fake.Queue(Reply(200, "done"));
    EXPECT_EQ(http.Get("https://h/a", response), 0);
    EXPECT_EQ(response.Str(), "done");
    auto& sent = fake.State().sent;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[1].secure);
    EXPECT_EQ(sent[1].path, "/a/b");  // "b" after https://h/a
    EXPECT_EQ(sent[2].host, "h");     // "/x" after https://h/a/b goes to h/x over plain HTTP
    EXPECT_EQ(sent[2].port, 80);
    EXPECT_FALSE(sent[2].secure);
    EXPECT_EQ(sent[2].path, "/x");
    EXPECT_EQ(sent[3].host, "other");
    EXPECT_EQ(sent[3].port, 8443);
    EXPECT_TRUE(sent[3].secure);
    auto lines = Lines();
    EXPECT_TRUE(test::HasLine(lines, "--> Redirected to: [https://h/a/b]"));
    EXPECT_TRUE(test::HasLine(lines, "--> Redirected to: [h/x]"));
}

TEST_F(HttpEngine, RedirectedPostKeepsMethodBodyAndContentType) {
    FakeReply moved = Reply(302);
    moved.location = "http://h/new";
    fake.Queue(moved);
    fake.Queue(Reply(200, "posted"));
    http.ExtraHeaders.Assign("Authorization: OAuth realm=\"x\"\r\n");
    EXPECT_EQ(http.Post("http://h/old", "status=hi+there", response), 0);
    EXPECT_STREQ(http.ExtraHeaders.c_str(), "Authorization: OAuth realm=\"x\"\r\n");
    for (const FakeSent& sent : fake.State().sent) {
        EXPECT_EQ(sent.verb, "POST");
        EXPECT_EQ(sent.body, "status=hi+there");
        EXPECT_EQ(sent.headers,
                  "Authorization: OAuth realm=\"x\"\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n");
    }
    http.ExtraHeaders.Assign("");
    fake.Queue(Reply(200));
    EXPECT_EQ(http.Post("http://h/old", "", response), 0);
    EXPECT_EQ(fake.State().sent.back().headers,
              "Content-Type: application/x-www-form-urlencoded\r\n");
}

TEST_F(HttpEngine, EndlessRedirectsAreCutByTheDeadline) {
    FakeReply loop = Reply(302);
    loop.location = "http://h/again";
    for (int i = 0; i < 10; ++i) fake.Queue(loop);
    fake.State().onSend = [] { test::FakeTransport::Now() += 3000; };
    EXPECT_EQ(http.Get("http://h/start", response), 22410);
    EXPECT_EQ(fake.State().sent.size(), 4u);  // attempts at 0, 3, 6 and 9 seconds
    EXPECT_TRUE(test::HasLine(Lines(), "Timeout [0]"));
}

TEST_F(HttpEngine, ZeroByteEndsItsChunk) {
    fake.Queue(Reply(200, std::string("abc\0def", 7)));
    EXPECT_EQ(http.Get("http://h/", response), 0);
    EXPECT_EQ(response.Str(), "abc");
}

TEST_F(HttpEngine, OneConnectionPerHostAndPort) {
    for (int i = 0; i < 3; ++i) fake.Queue(Reply(200));
    http.Get("http://h:443/x", response);
    http.Get("https://h/x", response);
    EXPECT_EQ(fake.State().connects, 1);  // both are key h443
    EXPECT_FALSE(fake.State().sent[0].secure);
    EXPECT_TRUE(fake.State().sent[1].secure);
    http.Get("http://h/x", response);
    EXPECT_EQ(fake.State().connects, 2);
    http.Shutdown();
    EXPECT_EQ(fake.State().openHandles, 0);  // requests, connections and session all closed
}

TEST_F(HttpEngine, FullCacheEvictsTheRecordWithLeastTimeLeft) {
    for (int i = 0; i <= 32; ++i) fake.Queue(Reply(200));
    for (int i = 0; i < 32; ++i) {
        http.Get(CZelString("http://h" + std::to_string(i) + "/"), response);
        test::FakeTransport::Now() += 100;
    }
    http.Get("http://h32/", response);
    auto lines = Lines();
    EXPECT_TRUE(test::HasLine(lines, "Connection pool full, making room"));
    EXPECT_TRUE(test::HasLine(
        lines,
        "Did not find any expired connections, removing oldest connection. [h080] had only "
        "[26800] ms left"));
    EXPECT_EQ(http.Connections.Count(), 32u);
    EXPECT_EQ(http.FindConnection("h080"), nullptr);
}

TEST_F(HttpEngine, FullCacheDropsEveryExpiredRecord) {
    for (int i = 0; i <= 33; ++i) fake.Queue(Reply(200));
    for (int i = 0; i < 32; ++i)
        http.Get(CZelString("http://h" + std::to_string(i) + "/"), response);
    test::FakeTransport::Now() += 60000;
    http.Get("http://h0/", response);  // an expired record is reused, not evicted
    EXPECT_EQ(http.Connections.Count(), 32u);
    http.Get("http://new/", response);
    auto lines = Lines();
    int removed = 0;
    for (const auto& line : lines)
        removed += line.rfind("Removing expired connection with key [", 0) == 0;
    EXPECT_EQ(removed, 31);
    EXPECT_EQ(http.Connections.Count(), 2u);
    EXPECT_NE(http.FindConnection("h080"), nullptr);
}

TEST_F(HttpEngine, GetBeforeInitializeIsRefused) {
    http.Shutdown();
    EXPECT_EQ(http.Get("http://h/", response), 22391);
    EXPECT_TRUE(fake.State().sent.empty());
}

TEST(HttpEngineSplitUrl, EdgeCases) {
    struct Case {
        const char* url;
        const char* host;
        uint16_t port;
        const char* path;
        bool secure;
    };
    for (Case c :
         {Case{"https://h", "h", 443, "", true},
          Case{"http://h:8080/a/b?c=d", "h", 8080, "/a/b?c=d", false},
          Case{"h/x", "h", 80, "/x", false}, Case{"HTTPS://h/x", "HTTPS", 80, "//h/x", false},
          Case{"http://h/a//b", "h", 80, "/a", false},
          Case{"ftp://h/x", "ftp", 80, "//h/x", false}}) {
        auto parts = CZelHttpEx::SplitUrl(c.url);
        EXPECT_EQ(parts.host.Str(), c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path.Str(), c.path) << c.url;
        EXPECT_EQ(parts.secure, c.secure) << c.url;
    }
}
