/*
 * Drives VHttp against scripted servers on the local machine and checks the bytes it sends, the
 * body it returns, the failure it reports, the log and the pauses between attempts. The fixture
 * holds one client, a log capture, a pause recorder and a server started by serve(); a test queues
 * its scripts first, then makes requests, then reads what server and client recorded. Scripts are
 * handed out one per connection, and the last repeats when more connections come. The table-driven
 * suites derive from the same fixture and add one row per case. Tests of pausing, aborting and
 * changed limits run the request on a second thread and steer the client from the test's own.
 */
#include "net/vhttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/body_sink.h"
#include "net/tls_client.h"
#include "net/transfer_pacer.h"
#include "tests/support/gzip_text.h"
#include "tests/support/latency_proxy.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts down to whole milliseconds, so 99.9 ms reads as 99. The steady clock never runs backwards,
// so a change of the system time cannot upset a limit.
int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A failed call (null) becomes "<empty>", while a body of no bytes becomes "", so one string
// comparison tells the two apart. Passing the size keeps zero bytes inside random bodies from
// cutting the text short.
std::string text(const RefPtr<MemStream>& body) {
    return body ? std::string(body->data(), body->size()) : "<empty>";
}

std::string randomBytes(size_t size, uint32_t seed) {
    // The same seed gives the same bytes on each run, so a failure with one body can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // Only the low byte of each 32-bit draw is kept. Any byte value can occur, zero and line
        // ends included, so a reader that treated the body as text would be caught.
        c = static_cast<char>(random());
    }
    return bytes;
}

// httpOk() with a Content-Encoding of gzip.
std::string gzipReply(const std::string& body) {
    const std::string ok = httpOk(body);
    // The cut falls just after the status line: in "HTTP/1.1 200 OK\r\n" the line end is found at
    // 15 and the cut is at 17. The caller compresses the body beforehand and nothing here checks
    // it, which lets a test put plain text under the gzip label.
    const size_t afterStatus = ok.find("\r\n") + 2;
    return ok.substr(0, afterStatus) + "Content-Encoding: gzip\r\n" + ok.substr(afterStatus);
}

std::string expectedRequest(const std::string& firstLine, const std::string& host,
                            const std::string& extraLines = "") {
    return firstLine + "\r\nHost: " + host + "\r\nAccept: */*\r\n" + extraLines +
           "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
}

class VHttpTest : public testing::Test {
  protected:
    VHttpTest() {
        // Records the pause instead of sleeping, so tests with retries run without waiting and can
        // check the lengths. A test that needs the real wait makes its own VHttp.
        http_.setRetrySleepForTesting([this](uint32_t ms) { pauses_.push_back(ms); });
    }

    // Must run before get() and request(), which both use server_ without checking it. A second
    // call would replace the server and lose what the first one received.
    void serve(std::vector<ServerScript> scripts) {
        server_ = std::make_unique<ScriptedServer>(std::move(scripts));
    }
    // One attempt by default, so a test sees a retry only when it asks for more. The last two
    // arguments, 0 and -1, ask for the whole body with no Range line.
    RefPtr<MemStream> get(uint32_t attempts = 1, int32_t timeoutMs = 2000) {
        return http_.request(server_->hostPort(), "/f", timeoutMs, attempts, 0, -1);
    }
    // Connections count from 0 in the order they were made. When one connection carries several
    // requests, their texts stand one after the other in the same string.
    std::string request(size_t connection) const { return server_->received(connection); }

    // Declared before http_, so it is constructed first and destroyed last, and the client's whole
    // life falls within that of the capture.
    LogCapture logs_;
    VHttp http_;
    std::vector<uint32_t> pauses_;
    std::unique_ptr<ScriptedServer> server_;
};

// ---------------------------------------------------------------- requests

struct RequestCase : NamedRow {
    // Given unescaped: request() escapes it before it goes into the request line.
    std::string path;
    uint32_t rangeStart;
    // A count of bytes, not an end: 50 from start 100 asks for 100-149, as the last byte named is
    // start + length - 1. With -1 the range is left open, and start 0 with either 0 or -1 sends no
    // Range line.
    int32_t rangeLength;
    std::string userAgent;
    std::map<std::string, std::string> form;
    std::string expected;  // with the host "cdn:8080"
};

class RequestText : public VHttpTest, public testing::WithParamInterface<RequestCase> {};

// The connection goes to the local server through serverOverride, yet the Host line must still
// name the host given to request(). The comparison covers the whole request, so an added, missing
// or reordered line fails it.
TEST_P(RequestText, IsByteExact) {
    const RequestCase& c = GetParam();
    serve({ServerScript::reply(httpOk("x"))});
    http_.serverOverride = server_->hostPort();
    http_.userAgent = c.userAgent;
    http_.formFields = c.form;
    EXPECT_EQ(text(http_.request("cdn:8080", c.path, 2000, 1, c.rangeStart, c.rangeLength)), "x");
    EXPECT_EQ(request(0), c.expected);
}

// request() turns a question mark into %3F and a line end into %0D%0A, so a name holding "\r\nX:
// 1" stays within the request line and cannot start a header line of its own. In the form row the
// map sorts its keys, so a comes before b although it is listed second, and "a=1&b=2 2" makes the
// 9 bytes of Content-Length.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestText,
    testing::Values(
        RequestCase{"PlainGet",
                    "/a?b=1",
                    0,
                    -1,
                    "",
                    {},
                    expectedRequest("GET /a%3Fb%3D1 HTTP/1.1", "cdn:8080")},
        RequestCase{"NameWithSpaceAndLineEnd",
                    "/data/a b\r\nX: 1",
                    0,
                    -1,
                    "",
                    {},
                    expectedRequest("GET /data/a%20b%0D%0AX%3A%201 HTTP/1.1", "cdn:8080")},
        RequestCase{"RangeWithLength",
                    "/r",
                    100,
                    50,
                    "",
                    {},
                    expectedRequest("GET /r HTTP/1.1", "cdn:8080", "Range: bytes=100-149\r\n")},
        RequestCase{"RangeToEnd",
                    "/r",
                    100,
                    -1,
                    "",
                    {},
                    expectedRequest("GET /r HTTP/1.1", "cdn:8080", "Range: bytes=100-\r\n")},
        RequestCase{"UserAgent",
                    "/u",
                    0,
                    0,
                    "Vela/1",
                    {},
                    expectedRequest("GET /u HTTP/1.1", "cdn:8080", "User-Agent: Vela/1\r\n")},
        RequestCase{
            "FormPost",
            "/p",
            0,
            -1,
            "",
            {{"b", "2 2"}, {"a", "1"}},
            "POST /p HTTP/1.1\r\nHost: cdn:8080\r\nAccept: */*\r\nPragma: "
            "no-cache\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\na=1&b=2 2"}),
    RowName());

TEST_F(VHttpTest, ConnectsToThePortOfTheHostText) {
    serve({ServerScript::reply(httpOk("body"))});
    RefPtr<MemStream> body = get();
    ASSERT_EQ(text(body), "body");
    EXPECT_EQ(body->readPosition(), 0u);
    // A zero byte follows the body and is not counted in size(), so the data can also be read as a
    // C string.
    EXPECT_EQ(body->data()[body->size()], '\0');
    EXPECT_EQ(http_.statusCode(), 200);
    EXPECT_EQ(request(0), expectedRequest("GET /f HTTP/1.1", server_->hostPort()));
}

// The scheme is matched whatever its letter case, and the path goes out as written: the question
// mark stays, where request() would have escaped it.
TEST_F(VHttpTest, RequestUrlSplitsHostAndPath) {
    serve({ServerScript::reply(httpOk("u"))});
    EXPECT_EQ(text(http_.requestUrl("HTTP://" + server_->hostPort() + "/d/e?x", 2000, 1, 0, -1)),
              "u");
    EXPECT_EQ(request(0).rfind("GET /d/e?x HTTP/1.1\r\n", 0), 0u);
    // Without a scheme the text is not taken as a URL. The call must fail before it connects, so
    // the count below stays at the one connection of the first call.
    EXPECT_EQ(text(http_.requestUrl(server_->hostPort(), 2000, 1, 0, -1)), "<empty>");
    EXPECT_EQ(server_->connectionCount(), 1);
}

// The brackets must survive into the Host line, as without them the colons of the address could
// not be told from the one before the port.
TEST_F(VHttpTest, ReachesAnIpv6ServerByItsBracketedAddress) {
    server_ = std::make_unique<ScriptedServer>(
        std::vector<ServerScript>{ServerScript::reply(httpOk("v6"))}, Loopback::kIpv6);
    EXPECT_EQ(text(http_.requestUrl("http://" + server_->hostPort() + "/f", 2000, 1, 0, -1)), "v6");
    EXPECT_EQ(request(0), expectedRequest("GET /f HTTP/1.1", server_->hostPort()));
}

// Zero attempts is a legal argument that fails without connecting; it is not raised to one.
TEST_F(VHttpTest, NoAttemptsMakeNoConnection) {
    serve({ServerScript::reply(httpOk("x"))});
    EXPECT_FALSE(get(0));
    EXPECT_EQ(server_->connectionCount(), 0);
}

// ---------------------------------------------------------------- failures

struct FailureCase : NamedRow {
    std::string reply;
    std::string log;  // a line logged besides the attempt's own, or empty
};

class RefusedResponse : public VHttpTest, public testing::WithParamInterface<FailureCase> {};

// Three attempts are allowed, so a wrongful retry would show up as a second connection and a
// recorded pause.
TEST_P(RefusedResponse, IsPermanentAndNotRetried) {
    serve({ServerScript::reply(GetParam().reply)});
    EXPECT_FALSE(get(3));
    EXPECT_EQ(server_->connectionCount(), 1);
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
    EXPECT_TRUE(pauses_.empty());
    std::vector<std::string> expected;
    if (!GetParam().log.empty()) {
        expected.push_back(GetParam().log);
    }
    // The attempt's line comes after the row's own and ends with the failure text; a ", next in"
    // part would mean that a retry follows. As the text is taken from the client, this checks that
    // log and lastFailureText() agree, not how the failure is worded.
    expected.push_back("GET http://" + server_->hostPort() +
                       "/f attempt 1 of 3: " + http_.lastFailureText());
    EXPECT_EQ(logs_.texts(), expected);
}

// The log texts are compared letter by letter, so they must change together with the client's
// messages. The three length rows have no line besides the attempt's. Without a length or chunks,
// only the closing of the connection could mark the end of a body, and a broken transfer looks
// just the same.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedResponse,
    testing::Values(
        FailureCase{"NotFound", httpStatus(404, "Not Found"), "Err status code 404"},
        FailureCase{"RedirectWithoutLocation", "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n",
                    "Redirect refused"},
        FailureCase{"UseProxy", httpRedirect("/x", 305), "Err status code 305"},
        FailureCase{"Http2", "HTTP/2 200 OK\r\n\r\n", "GET HTTP HEAD ERR"},
        FailureCase{"NoReasonPhrase", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx",
                    "Read command line mactch space 2 err"},
        FailureCase{"NoSpace", "HTTP/1.1\r\n\r\n", "Read command line mactch space err"},
        FailureCase{"NoLength", "HTTP/1.1 200 OK\r\n\r\nbody", ""},
        FailureCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody", ""},
        FailureCase{"TextLength", "HTTP/1.1 200 OK\r\nContent-Length: 4x\r\n\r\nbody", ""},
        FailureCase{"TooManyHeaderLines",
                    "HTTP/1.1 200 OK\r\n" +
                        [] {
                            std::string lines;
                            // The <= makes one line more than the limit, so the reply is over it
                            // even before Content-Length is counted.
                            for (int i = 0; i <= VHttp::kMaxHeaderLines; ++i) {
                                lines += "X-" + std::to_string(i) + ": v\r\n";
                            }
                            return lines;
                        }() +
                        "Content-Length: 1\r\n\r\nx",
                    "Response header too large"},
        FailureCase{"TooManyHeaderBytes",
                    "HTTP/1.1 200 OK\r\n" +
                        [] {
                            std::string lines;
                            // Thirty lines of 1407 or 1408 bytes come to 42230 bytes, so it is the
                            // size of the whole head that is refused. Each line is shorter than
                            // the one in the HeaderLineOverlong row further down, which tests a
                            // single line.
                            for (int i = 0; i < 30; ++i) {
                                lines += "X-" + std::to_string(i) + ": " + std::string(1400, 'v') +
                                         "\r\n";
                            }
                            return lines;
                        }() +
                        "Content-Length: 1\r\n\r\nx",
                    "Response header too large"}),
    RowName());

// Nothing listens on the port, so each attempt is refused at once. Four attempts make three
// pauses, as none follows the last.
TEST_F(VHttpTest, RefusedConnectionsUseEveryAttemptWithGrowingPauses) {
    std::string server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    EXPECT_FALSE(http_.request(server, "/", 1000, 4, 0, -1));
    EXPECT_EQ(logs_.count("connect err"), 4);
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kTransient);
    EXPECT_EQ(http_.lastFailureText(), "connection refused by " + server);
    ASSERT_EQ(pauses_.size(), 3u);
    EXPECT_EQ(logs_.count("GET http://" + server + "/ attempt 1 of 4: connection refused by " +
                          server + ", next in " + std::to_string(pauses_[0]) + " ms"),
              1);
    for (uint32_t i = 0; i < pauses_.size(); ++i) {
        // The upper bound doubles with each pause: 500, 1000, then 2000 ms. The pause may lie
        // anywhere from half of that up to the bound, so the third is between 1000 and 2000. This
        // is why the log check above takes its number from pauses_ and not from a constant.
        uint32_t full = 500u << i;
        EXPECT_GE(pauses_[i], full / 2) << i;
        EXPECT_LE(pauses_[i], full) << i;
    }
}

TEST_F(VHttpTest, AbortCutsARetryPauseShort) {
    VHttp http;  // pauses for real
    std::string server = "127.0.0.1:" + std::to_string(ScriptedServer::closedPort());
    auto start = Clock::now();
    auto result =
        std::async(std::launch::async, [&] { return http.request(server, "/", 1000, 5, 0, -1); });
    // Long enough for the local refusal to arrive and well short of the shortest first pause, so
    // the abort falls inside that pause. The single "connect err" checked below shows that no
    // second attempt was made.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    http.abort();
    EXPECT_FALSE(result.get());
    EXPECT_LT(msSince(start), 240);  // the first pause alone is at least 250 ms
    EXPECT_EQ(logs_.count("connect err"), 1);
}

TEST_F(VHttpTest, ServerErrorsAreRetried) {
    serve({ServerScript::reply(httpStatus(503, "Busy")), ServerScript::reply(httpOk("fine"))});
    EXPECT_EQ(text(get(2)), "fine");
    EXPECT_EQ(pauses_.size(), 1u);
    // A success wipes the failure left by the earlier attempt, so after a call these two describe
    // its outcome and not its history.
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kNone);
    EXPECT_EQ(http_.lastFailureText(), "");
}

class RetryRecorder : public IHttpCallback {
  public:
    void onProgress(int32_t) override {}
    void onRetryPause(uint32_t nextAttempt, uint32_t attempts, const std::string& cause,
                      uint32_t pauseMs) override {
        // The exact pause varies, so only whether it is above zero is kept, as 1 or 0. "2/3 HTTP
        // 503 1" reads: attempt 2 of 3 comes next, the cause was a 503, and there is a pause
        // before it.
        notices.push_back(std::to_string(nextAttempt) + "/" + std::to_string(attempts) + " " +
                          cause + " " + std::to_string(pauseMs > 0));
    }
    std::vector<std::string> notices;
};

TEST_F(VHttpTest, CallbackHearsEachPauseWithItsCause) {
    serve({ServerScript::reply(httpStatus(503, "Busy")), ServerScript::reply(httpOk("fine"))});
    RetryRecorder recorder;
    http_.callback = &recorder;
    EXPECT_EQ(text(get(3)), "fine");
    EXPECT_EQ(recorder.notices, std::vector<std::string>{"2/3 HTTP 503 1"});
}

// Five attempts are allowed, yet a 404 uses only one, whereas the 503 in the tests above is tried
// again.
TEST_F(VHttpTest, NotFoundIsPermanent) {
    serve({ServerScript::reply(httpStatus(404, "Not Found"))});
    EXPECT_FALSE(get(5));
    EXPECT_EQ(http_.lastFailureText(), "HTTP 404");
    EXPECT_EQ(server_->connectionCount(), 1);
}

TEST_F(VHttpTest, SilentServerTimesOut) {
    // The connection stays open without an answer, so only the timeout can end the wait. Closing
    // it would give another failure, the one tested next.
    serve({ServerScript().readRequest().holdOpen()});
    EXPECT_FALSE(get(1, 30));
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kTransient);
    EXPECT_EQ(http_.lastFailureText(),
              "timed out after 30 ms waiting for the response of " + server_->hostPort());
}

TEST_F(VHttpTest, MissingStatusLineIsRetried) {
    // The first script ends after reading the request, so the connection closes before any status
    // line. That counts as a passing fault and the second attempt gets the answer.
    serve({ServerScript().readRequest(), ServerScript::reply(httpOk("second"))});
    EXPECT_EQ(text(get(2)), "second");
    EXPECT_EQ(logs_.count("Read command line err"), 1);
}

TEST_F(VHttpTest, HeadCutShortIsRetried) {
    // The head stops in the middle of a header name, with the status line already accepted. Even
    // so the attempt is repeated and not refused as a malformed reply.
    serve({ServerScript::reply("HTTP/1.1 200 OK\r\nContent-Le"),
           ServerScript::reply(httpOk("second"))});
    EXPECT_EQ(text(get(2)), "second");
    EXPECT_EQ(logs_.count("read err"), 1);
}

TEST_F(VHttpTest, TricklingPeerCannotStretchALine) {
    // The 100 ms must cover the whole line. If each byte that arrives started the wait afresh, a
    // slow sender could hold the client for as long as it liked.
    serve({ServerScript().readRequest().trickle(httpOk("late"), 20)});
    auto start = Clock::now();
    EXPECT_FALSE(get(1, 100));
    EXPECT_LT(msSince(start), 1000);
    EXPECT_EQ(logs_.count("Read command line err"), 1);
}

// ---------------------------------------------------------------- bodies

TEST_F(VHttpTest, HeaderNamesIgnoreLetterCase) {
    // Besides letter case, this covers the blanks around a value, which are trimmed before the
    // length is read, and repeated names: both X-Tag lines are kept, which makes three headers and
    // not two.
    serve(
        {ServerScript::reply("HTTP/1.1 200 OK\r\ncontent-LENGTH:  12 \r\nX-Tag: a\r\n"
                             "x-tag: b\r\n\r\nhello, world")});
    EXPECT_EQ(text(get()), "hello, world");
    EXPECT_EQ(http_.responseHeader("CONTENT-length"), "12");
    EXPECT_EQ(http_.responseHeaders().size(), 3u);
    // A header that is not there gives an empty string, so callers cannot tell it from one sent
    // with an empty value.
    EXPECT_EQ(http_.responseHeader("missing"), "");
}

TEST_F(VHttpTest, NothingPastTheAnnouncedLength) {
    // Ten bytes follow the head but only five are announced. The rest is not part of this answer
    // and must not reach the caller.
    serve({ServerScript::reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA")});
    EXPECT_EQ(text(get()), "hello");
}

TEST_F(VHttpTest, ChunkedBodyIsJoined) {
    serve({ServerScript::reply(httpChunked({"hel", "lo"}))});
    EXPECT_EQ(text(get()), "hello");
    // A chunked reply announces no total, so the expected length stays 0 even after the body has
    // been read in full.
    EXPECT_EQ(http_.expectedLength(), 0u);
}

struct EmptyCase : NamedRow {
    std::string reply;
};

class EmptyBody : public VHttpTest, public testing::WithParamInterface<EmptyCase> {};

// An empty body is a success: the caller gets a stream of size 0, not null. The closing zero byte
// is there too, so data() can be read even when there is nothing in it.
TEST_P(EmptyBody, IsAnEmptyStream) {
    serve({ServerScript::reply(GetParam().reply)});
    RefPtr<MemStream> body = get();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 0u);
    EXPECT_EQ(body->data()[0], '\0');
}

INSTANTIATE_TEST_SUITE_P(Replies, EmptyBody,
                         testing::Values(EmptyCase{"Chunked", httpChunked({})},
                                         EmptyCase{"ZeroLength", httpOk("")}),
                         RowName());

// Only requestDocument() asks for gzip. The caller gets the 5019 decoded bytes, not the compressed
// ones that came over the connection.
TEST_F(VHttpTest, DocumentAsksForGzipAndIsDecoded) {
    const std::string manifest = "<version>" + std::string(5000, 'x') + "</version>";
    serve({ServerScript::reply(gzipReply(gzipText(manifest)))});
    EXPECT_EQ(text(http_.requestDocument(server_->hostPort(), "/s3ver.dat", 2000, 1)), manifest);
    EXPECT_EQ(request(0), expectedRequest("GET /s3ver.dat HTTP/1.1", server_->hostPort(),
                                          "Accept-Encoding: gzip\r\n"));
}

struct BadGzipRow : NamedRow {
    std::string reply;
    std::string failure;
};

class BadGzip : public VHttpTest, public testing::WithParamInterface<BadGzipRow> {};

TEST_P(BadGzip, IsAPermanentFailure) {
    serve({ServerScript::reply(GetParam().reply)});
    // The limit holds for the decoded size as well. A million spaces compress to far less than
    // 100000 bytes, so the Bomb row passes the check on the announced length and is stopped only
    // while decoding.
    http_.setBodyLimit(100000);
    EXPECT_FALSE(http_.requestDocument(server_->hostPort(), "/s3ver.dat", 2000, 3));
    EXPECT_EQ(server_->connectionCount(), 1);
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http_.lastFailureText(), GetParam().failure + " (" + server_->hostPort() + ")");
}

// The Corrupt row carries plain text under a gzip label, so decoding fails at the very first
// bytes; the end of its message is zlib's own wording.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadGzip,
    testing::Values(BadGzipRow{"Corrupt", gzipReply("<version/>"),
                               "corrupt gzip stream: incorrect header check"},
                    BadGzipRow{"Bomb", gzipReply(gzipText(std::string(1000000, ' '))),
                               "gzip body decodes to more than the 100000-byte limit"}),
    RowName());

// get() sends no Accept-Encoding, so a compressed answer must be refused rather than handed over
// as if it were the content. Asking again would bring the same answer, hence one connection out of
// three allowed attempts.
TEST_F(VHttpTest, BodyNotAskedForGzipRefusesIt) {
    serve({ServerScript::reply(gzipReply(gzipText("item bytes")))});
    EXPECT_FALSE(get(3));
    EXPECT_EQ(request(0), expectedRequest("GET /f HTTP/1.1", server_->hostPort()));
    EXPECT_EQ(server_->connectionCount(), 1);
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(http_.lastFailureText(), "body from " + server_->hostPort() +
                                           " sent with Content-Encoding gzip, which was not "
                                           "asked for");
}

TEST_F(VHttpTest, BodiesBeyondTheLimitAreRefused) {
    // The first reply announces no length and passes the limit of 8 only at its second chunk, as 5
    // + 5 is 10. The second gives its length of 10 up front. Both are refused without a retry, so
    // two calls make two connections.
    serve({ServerScript::reply(httpChunked({"12345", "67890"})),
           ServerScript::reply(httpOk("0123456789"))});
    http_.setBodyLimit(8);
    EXPECT_FALSE(get(3));
    EXPECT_EQ(http_.lastFailureText(), "body larger than the 8-byte limit");
    EXPECT_FALSE(get(3));
    EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
    EXPECT_EQ(server_->connectionCount(), 2);
    // Refused from the head alone: the body was never asked for.
    http_.setBodyLimit(0);
    // A limit of 0 does not mean that nothing is allowed: it brings back the built-in cap. The
    // server repeats its last script for this third connection.
    EXPECT_EQ(text(get()), "0123456789");
}

struct SplitCase : NamedRow {
    bool chunked;
    uint32_t seed;
};

class SplitReply : public VHttpTest, public testing::WithParamInterface<SplitCase> {};

// The reply arrives in pieces that break anywhere, within the head, a chunk size or a line end,
// and the body must not depend on where. The seed sets both the bytes and the pieces, so a failing
// row can be run again as it was.
TEST_P(SplitReply, ReadsTheSameBodyWherePiecesBreak) {
    std::string body = randomBytes(9000, GetParam().seed);
    // The chunks hold 1, 4000 and 4999 bytes, so both a very short one and long ones are crossed
    // by the breaks.
    std::string reply =
        GetParam().chunked
            ? httpChunked({body.substr(0, 1), body.substr(1, 4000), body.substr(4001)})
            : httpOk(body);
    serve({ServerScript().readRequest().sendInPieces(reply, GetParam().seed)});
    EXPECT_EQ(text(get()), body);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SplitReply,
                         testing::Values(SplitCase{"Length1", false, 1},
                                         SplitCase{"Length2", false, 2},
                                         SplitCase{"Chunked1", true, 1},
                                         SplitCase{"Chunked2", true, 2}),
                         RowName());

// ---------------------------------------------------------------- resumption

TEST_F(VHttpTest, BrokenBodyResumesWithRange) {
    std::string body = randomBytes(10000, 3);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
    // The first connection ends 6000 bytes short. The second attempt keeps the 4000 it has and
    // asks only for what follows, and the two parts must join without a gap or an overlap.
    serve({ServerScript().readRequest().send(head + body.substr(0, 4000)),
           ServerScript::reply(httpPartial(body.substr(4000), 4000, 10000))});
    EXPECT_EQ(text(get(2)), body);
    EXPECT_EQ(request(1),
              expectedRequest("GET /f HTTP/1.1", server_->hostPort(), "Range: bytes=4000-\r\n"));
}

TEST_F(VHttpTest, StalledBodyIsBrokenOffAndResumed) {
    std::string body = randomBytes(10000, 5);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
    serve({ServerScript().readRequest().send(head + body.substr(0, 4000)).holdOpen(),
           ServerScript::reply(httpPartial(body.substr(4000), 4000, 10000))});
    // A body that stays below 1000 bytes/s for 200 ms is broken off. The request's own timeout is
    // 20000 ms, so an end within 5000 ms can only come from this rule.
    http_.stallRule = {1000, 200};
    auto start = Clock::now();
    EXPECT_EQ(text(get(2, 20000)), body);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_NE(request(1).find("Range: bytes=4000-\r\n"), std::string::npos);
    ASSERT_EQ(pauses_.size(), 1u);
    EXPECT_EQ(logs_.count("GET http://" + server_->hostPort() +
                          "/f attempt 1 of 2: below 1000 bytes/s for 200 ms reading the body "
                          "from " +
                          server_->hostPort() + " after 4000 bytes of 10000, next in " +
                          std::to_string(pauses_[0]) + " ms"),
              1);
}

// A server may ignore the Range line and send everything with a 200. The 4000 bytes already held
// must then be dropped; kept, they would give a body of 14000 bytes.
TEST_F(VHttpTest, WholeAnswerToARangeStartsOver) {
    std::string body = randomBytes(10000, 4);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
    serve({ServerScript().readRequest().send(head + body.substr(0, 4000)),
           ServerScript::reply(httpOk(body))});
    EXPECT_EQ(text(get(2)), body);
    EXPECT_NE(request(1).find("Range: bytes=4000-\r\n"), std::string::npos);
}

TEST_F(VHttpTest, BrokenChunkedBodyStartsOverWithoutRange) {
    std::string reply = httpChunked({"hello", "world"});
    // The cut falls after the second chunk's size line and before its data. The five bytes already
    // read are thrown away and the second request carries no Range line, unlike a broken body of
    // known length.
    serve({ServerScript().readRequest().send(reply.substr(0, reply.find("world"))),
           ServerScript::reply(reply)});
    EXPECT_EQ(text(get(2)), "helloworld");
    EXPECT_EQ(request(1), expectedRequest("GET /f HTTP/1.1", server_->hostPort()));
}

// ---------------------------------------------------------------- redirects

TEST_F(VHttpTest, RelativeRedirectKeepsTheHost) {
    // get() allows a single attempt, so following a redirect does not use one up.
    serve({ServerScript::reply(httpRedirect("/new/path")), ServerScript::reply(httpOk("moved"))});
    EXPECT_EQ(text(get()), "moved");
    EXPECT_EQ(request(1), expectedRequest("GET /new/path HTTP/1.1", server_->hostPort()));
}

TEST_F(VHttpTest, AbsoluteRedirectNamesANewHost) {
    serve({ServerScript::reply(httpRedirect("http://other/x")),
           ServerScript::reply(httpOk("there"))});
    // The override holds for both connections, so the new host shows only in the Host line of the
    // second request and "other" is never contacted.
    http_.serverOverride = server_->hostPort();
    EXPECT_EQ(text(http_.request("first", "/f", 2000, 1, 0, -1)), "there");
    EXPECT_EQ(request(1), expectedRequest("GET /x HTTP/1.1", "other"));
}

struct RedirectRow : NamedRow {
    int code;
    std::string location;
    std::string followedWith;  // the request line asked next; empty when refused
};

class Redirect : public VHttpTest, public testing::WithParamInterface<RedirectRow> {};

// Three attempts are allowed, so a refused location that was wrongly retried would show as more
// than one connection.
TEST_P(Redirect, IsFollowedOnlyWithAUsableLocation) {
    const RedirectRow& row = GetParam();
    serve({ServerScript::reply(httpRedirect(row.location, row.code)),
           ServerScript::reply(httpOk("moved"))});
    RefPtr<MemStream> body = get(3);
    if (row.followedWith.empty()) {
        EXPECT_FALSE(body);
        EXPECT_EQ(http_.lastFailure(), HttpFailure::kPermanent);
        EXPECT_EQ(server_->connectionCount(), 1);
        return;
    }
    EXPECT_EQ(text(body), "moved") << http_.lastFailureText();
    EXPECT_EQ(request(1), expectedRequest(row.followedWith, server_->hostPort()));
}

// The relative row starts from /f, so "g/h%20i" becomes /g/h%20i, and the escape already in it is
// not escaped again to %2520. A raw space or control character would break the next request line,
// whose parts are separated by spaces. Port 70000 is past 65535, the highest there is.
INSTANTIATE_TEST_SUITE_P(
    Rows, Redirect,
    testing::Values(RedirectRow{"MovedPermanently", 301, "/a", "GET /a HTTP/1.1"},
                    RedirectRow{"Found", 302, "/b", "GET /b HTTP/1.1"},
                    RedirectRow{"SeeOther", 303, "/c", "GET /c HTTP/1.1"},
                    RedirectRow{"TemporaryRedirect", 307, "/d", "GET /d HTTP/1.1"},
                    RedirectRow{"PermanentRedirect", 308, "/e", "GET /e HTTP/1.1"},
                    RedirectRow{"RelativeToTheFolder", 301, "g/h%20i", "GET /g/h%20i HTTP/1.1"},
                    RedirectRow{"LocationWithASpace", 301, "/a b", ""},
                    RedirectRow{"LocationWithAControlCharacter", 302, "/a\x01b", ""},
                    RedirectRow{"PortZero", 307, "http://127.0.0.1:0/f", ""},
                    RedirectRow{"PortPastTheLast", 308, "http://127.0.0.1:70000/f", ""},
                    RedirectRow{"OtherScheme", 301, "ftp://127.0.0.1/f", ""}),
    RowName());

TEST_F(VHttpTest, RedirectLoopEndsAfterTenHops) {
    serve({ServerScript::reply(httpRedirect("/again"))});
    EXPECT_FALSE(get());
    // The first request and each allowed hop make a connection of their own, eleven with the ten
    // hops. The redirect after the last hop is refused without connecting.
    EXPECT_EQ(server_->connectionCount(), 1 + VHttp::kMaxRedirects);
    EXPECT_EQ(logs_.texts(), std::vector<std::string>{"Too many redirects"});
}

// ---------------------------------------------------------------- progress and readout

class RecordingCallback : public IHttpCallback {
  public:
    void onProgress(int32_t percentage) override { reports.push_back(percentage); }
    std::vector<int32_t> reports;
};

TEST_F(VHttpTest, ProgressClimbsToHundred) {
    serve({ServerScript().readRequest().sendInPieces(httpOk(randomBytes(20000, 6)), 6)});
    RecordingCallback progress;
    http_.callback = &progress;
    ASSERT_TRUE(get());
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), 100);
    // Reports must rise by at least two points, which keeps their number down. The loop stops
    // before the final step, since the closing 100 has to be sent even after a 99. With one or two
    // reports there is nothing to compare.
    for (size_t i = 1; i + 1 < progress.reports.size(); ++i) {
        EXPECT_GE(progress.reports[i] - progress.reports[i - 1], 2);
    }
}

TEST_F(VHttpTest, ReadoutCountsTrackedBytes) {
    std::string body = randomBytes(2 * 1024 * 1024, 7);
    serve({ServerScript::reply(httpOk(body)), ServerScript::reply(httpChunked({body}))});
    http_.speedTracking = true;
    ASSERT_TRUE(get());
    EXPECT_EQ(http_.readoutBytes.load(), body.size());
    EXPECT_GT(http_.rateKBps.load(), 0);
    EXPECT_NE(http_.readoutStartTick.load(), 0u);
    ASSERT_TRUE(get());
    // The readout adds up over requests. The second body came in chunks and still counts as
    // exactly body.size(), so the size lines and line ends between chunks are left out.
    EXPECT_EQ(http_.readoutBytes.load(), 2 * body.size());
    // Calling this while nothing is paused still clears the readout, so it is more than a switch:
    // whoever needs the count must read it first.
    http_.setPaused(false);
    EXPECT_EQ(http_.readoutBytes.load(), 0u);
}

// ---------------------------------------------------------------- other threads

TEST_F(VHttpTest, PauseHoldsTheBodyUntilContinued) {
    serve({ServerScript::reply(httpOk("paused body"))});
    // Set before the request starts, so the body cannot slip through first. Over a local
    // connection these few bytes would arrive well within the 100 ms, so a call still running then
    // is really being held.
    http_.setPaused(true);
    auto result = std::async(std::launch::async, [this] { return text(get()); });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(http_.paused());
    http_.setPaused(false);
    EXPECT_EQ(result.get(), "paused body");
}

TEST_F(VHttpTest, NewLimitReachesARunningBody) {
    serve({ServerScript::reply(httpOk(randomBytes(30000, 8)))});
    http_.speedLimit = 1;
    // With the limit at 1 the 30000 bytes are still under way after 300 ms, so the change below
    // meets a running transfer.
    auto result = std::async(std::launch::async, [this] { return get(1, 5000); });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    http_.speedLimit = 0;
    // Set after speedLimit, so that a transfer which sees the flag finds the new value and not the
    // old one. Here 0 lifts the limit.
    http_.limitChanged = true;
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(3000)), std::future_status::ready);
    EXPECT_EQ(text(result.get()).size(), 30000u);
}

struct AbortCase : NamedRow {
    bool paused;
};

class AbortRequest : public VHttpTest, public testing::WithParamInterface<AbortCase> {};

TEST_P(AbortRequest, EndsTheCallAtOnceAndSticks) {
    serve({ServerScript()
               .readRequest()
               .send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome")
               .holdOpen()});
    http_.setPaused(GetParam().paused);
    auto start = Clock::now();
    // With 999 attempts and 10000 ms each, nothing but the abort can end this call within the 2000
    // ms checked below, and an attempt made after it would show as a second connection.
    auto result = std::async(std::launch::async, [this] { return get(999, 10000); });
    ASSERT_TRUE(server_->waitForConnections(1, 2000));
    // waitForConnections() only shows that the server was reached. The short wait lets the client
    // get into the body, or into the pause, before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    http_.abort();
    EXPECT_FALSE(result.get());
    EXPECT_LT(msSince(start), 2000);
    EXPECT_EQ(server_->connectionCount(), 1);
    EXPECT_TRUE(http_.abortRequested());

    // The abort outlasts the call it ended: later requests fail without connecting until
    // clearAbort() is called.
    EXPECT_FALSE(get(3));
    EXPECT_EQ(server_->connectionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(States, AbortRequest,
                         testing::Values(AbortCase{"Reading", false}, AbortCase{"Paused", true}),
                         RowName());

struct TlsStopRow : NamedRow {
    bool rootsRead;
};

class TlsStop : public VHttpTest, public testing::WithParamInterface<TlsStopRow> {};

// The server takes the connection and never answers the ClientHello. The
// roots of the first row are new to the process and many, as the system's
// store several times over, so the stop comes while they are being read.
TEST_P(TlsStop, EndsAtOnce) {
    TempDir roots;
    const std::string store = TempDir::read("/etc/ssl/certs/ca-certificates.crt");
    trustCaFile(roots.write("many.pem", store + store + store + store));
    // The second row lets an earlier request, whose result is ignored, read the roots beforehand.
    // The stop then finds the client waiting in the handshake and not reading certificates.
    if (GetParam().rootsRead) {
        ScriptedServer closing({});
        http_.request("https://" + closing.hostPort(), "/f", 5000, 1, 0, -1);
    }
    serve({ServerScript().holdOpen()});
    auto result = std::async(std::launch::async, [this] {
        RefPtr<MemStream> body =
            http_.request("https://" + server_->hostPort(), "/f", 10000, 999, 0, -1);
        // The end time is taken on the worker thread, so the time the test's thread needs to wake
        // up is not charged to the client.
        return std::make_pair(!!body, Clock::now());
    });
    ASSERT_TRUE(server_->waitForConnections(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto stoppedAt = Clock::now();
    http_.abort();
    const auto [fetched, endedAt] = result.get();
    EXPECT_FALSE(fetched);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count(),
              100);
    EXPECT_EQ(server_->connectionCount(), 1);
    // The trusted file is not part of the fixture and outlives the test, so it is set anew here,
    // before the folder with many.pem goes away.
    trustCaFile("");
}

INSTANTIATE_TEST_SUITE_P(Rows, TlsStop,
                         testing::Values(TlsStopRow{"WhileTheRootsAreRead", false},
                                         TlsStopRow{"InTheHandshake", true}),
                         RowName());

// The first call fails without using the server's script, so the second, after clearAbort(), is
// the first to connect and gets the answer.
TEST_F(VHttpTest, ClearedAbortAllowsRequestsAgain) {
    serve({ServerScript::reply(httpOk("again"))});
    http_.abort();
    EXPECT_FALSE(get());
    http_.clearAbort();
    EXPECT_EQ(text(get()), "again");
}

// ---------------------------------------------------------------- hostile replies

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Rows that add only five bytes to this head leave the body broken at offset 5, which makes the
// second attempt ask for the range from there.
const std::string kLength10Head = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";

// Each reply also lives in net/fuzz/vhttp_corpus under the row's name.
struct HostileCase : NamedRow {
    std::vector<std::string> replies;  // one per connection, the last repeated
    uint64_t bodyLimit;                // 0: the built-in cap
    std::string body;                  // "<empty>" for a failed call
    HttpFailure failure;
    // 1 where the first reply settles the matter, 2 where it broke off and a second attempt was
    // made.
    int connections;
};

class HostileReply : public VHttpTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileReply, GivesOnlyTheTrueBody) {
    const HostileCase& c = GetParam();
    std::vector<ServerScript> scripts;
    for (const std::string& reply : c.replies) {
        scripts.push_back(ServerScript::reply(reply));
    }
    serve(std::move(scripts));
    http_.setBodyLimit(c.bodyLimit);
    // Two attempts, so that a refusal and a retry differ in the number of connections, and a short
    // timeout so that a reply which leaves the client waiting ends soon.
    EXPECT_EQ(text(get(2, 200)), c.body);
    EXPECT_EQ(http_.lastFailure(), c.failure) << http_.lastFailureText();
    EXPECT_EQ(server_->connectionCount(), c.connections);
}

// In ChunkPast32Bits the two sizes add up to 4294967300, which 32 bits would wrap to 4, and in
// ChunkOverLimit 5 + 6 passes the limit of 10. The Partial rows that resume hold five bytes of
// ten, so only "bytes 5-9/10" with a length of 5 fits; another start, another total, no range or a
// length of 4 is refused for good. The last two rows check that the chunked flag or the length of
// a broken attempt does not carry over into the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileReply,
    testing::Values(
        HostileCase{"ChunkSizeNotHex",
                    {kChunkedHead + "5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"ChunkSizeSigned",
                    {kChunkedHead + "-5\r\nhello\r\n0\r\n\r\n"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"ChunkExtensionSkipped",
                    {kChunkedHead + "5;ext=1\r\nhello\r\n6 ; q=\"a\"\r\n world\r\n0\r\n\r\n"},
                    0,
                    "hello world",
                    HttpFailure::kNone,
                    1},
        HostileCase{"ChunkPast32Bits",
                    {kChunkedHead + "5\r\nhello\r\nFFFFFFFF\r\nabc"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"ChunkOverLimit",
                    {kChunkedHead + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
                    10,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{
            "LengthOverLimit", {httpOk("0123456789")}, 9, "<empty>", HttpFailure::kPermanent, 1},
        HostileCase{"LengthPast32BitsInMemory",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nabc"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"LastChunkMissing",
                    {kChunkedHead + "5\r\nhello\r\n"},
                    0,
                    "<empty>",
                    HttpFailure::kTransient,
                    2},
        HostileCase{"ChunkWithoutLineEnd",
                    {kChunkedHead + "5\r\nhelloXX\r\n0\r\n\r\n"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"HeaderLineOverlong",
                    {"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(1500, 'A') +
                     "Content-Length: 3\r\nContent-Length: 10\r\n\r\n0123456789"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"TwoLengths",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 10\r\n\r\n"
                     "0123456789"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"PartialAtWrongStart",
                    {kLength10Head + "01234",
                     "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/10\r\nContent-Length: "
                     "5\r\n\r\n01234"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    2},
        HostileCase{"PartialOfAnotherTotal",
                    {kLength10Head + "01234", httpPartial("56789", 5, 20)},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    2},
        HostileCase{
            "PartialWithoutRange",
            {kLength10Head + "01234", "HTTP/1.1 206 Partial\r\nContent-Length: 5\r\n\r\n56789"},
            0,
            "<empty>",
            HttpFailure::kPermanent,
            2},
        HostileCase{"PartialLengthDisagrees",
                    {kLength10Head + "01234",
                     "HTTP/1.1 206 Partial\r\nContent-Range: bytes 5-9/10\r\nContent-Length: "
                     "4\r\n\r\n5678"},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    2},
        HostileCase{"PartialUnasked",
                    {httpPartial("01234", 0, 10)},
                    0,
                    "<empty>",
                    HttpFailure::kPermanent,
                    1},
        HostileCase{"PartialMatching",
                    {kLength10Head + "01234", httpPartial("56789", 5, 10)},
                    0,
                    "0123456789",
                    HttpFailure::kNone,
                    2},
        HostileCase{"ChunkedFlagDoesNotOutliveItsAttempt",
                    {kChunkedHead + "5\r\nhel", httpOk("a")},
                    0,
                    "a",
                    HttpFailure::kNone,
                    2},
        HostileCase{"LengthDoesNotOutliveItsAttempt",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n012",
                     kChunkedHead + "3\r\nabc\r\n0\r\n\r\n"},
                    0,
                    "abc",
                    HttpFailure::kNone,
                    2}),
    RowName());

// ---------------------------------------------------------------- keep-alive

TEST_F(VHttpTest, KeptConnectionCarriesTheNextRequests) {
    // Four requests share one connection, as the third answer is a redirect and its target is
    // fetched there too. This works only if each answer, chunked or not, is read exactly to its
    // end; leftover bytes would be taken for the start of the next one.
    serve({ServerScript::reply(httpOk("one"))
               .readRequest()
               .send(httpChunked({"tw", "o"}))
               .readRequest()
               .send(httpRedirect("/three"))
               .readRequest()
               .send(httpOk("three"))});
    EXPECT_EQ(text(get()), "one");
    EXPECT_EQ(text(get()), "two");
    EXPECT_EQ(text(get()), "three");
    EXPECT_EQ(server_->connectionCount(), 1);
}

TEST_F(VHttpTest, KeptConnectionPaysOneRoundTripPerRequest) {
    constexpr int32_t kRoundTripMs = 30;
    serve({ServerScript::reply(httpOk("1"))
               .readRequest()
               .send(httpOk("2"))
               .readRequest()
               .send(httpOk("3"))});
    LatencyProxy proxy(server_->port(), kRoundTripMs);
    auto start = Clock::now();
    for (const char* body : {"1", "2", "3"}) {
        EXPECT_EQ(text(http_.request(proxy.hostPort(), "/f", 2000, 1, 0, -1)), body);
    }
    // The lower bound, 90 ms for three round trips, shows that the proxy's delay was really in
    // play. A client that reconnected would fail the connection count below.
    EXPECT_GE(msSince(start), 3 * kRoundTripMs);
    EXPECT_LT(msSince(start), 1000);
    EXPECT_EQ(proxy.connectionCount(), 1);
}

TEST_F(VHttpTest, ClosedKeptConnectionIsReplacedWithoutCostingAnAttempt) {
    // The first connection ends after one answer, as servers do when idle.
    serve({ServerScript::reply(httpOk("one")), ServerScript::reply(httpOk("two"))});
    EXPECT_EQ(text(get(1)), "one");
    // With a single attempt this succeeds only if finding the kept connection closed is not
    // counted against it. No pause is recorded either, as the client reconnects at once.
    EXPECT_EQ(text(get(1)), "two");
    EXPECT_EQ(server_->connectionCount(), 2);
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(VHttpTest, ConnectionCloseIsHonoured) {
    // The server keeps the first connection open and never answers on it again. The client must
    // give it up because of the Connection line alone; reusing it would make the second call time
    // out.
    serve({ServerScript()
               .readRequest()
               .send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\na")
               .holdOpen(),
           ServerScript::reply(httpOk("b"))});
    EXPECT_EQ(text(get()), "a");
    EXPECT_EQ(text(get()), "b");
    EXPECT_EQ(server_->connectionCount(), 2);
}

// ---------------------------------------------------------------- sent ahead

// The server answers only once all three requests are in: a client that
// waited for each answer before asking again would time out.
TEST_F(VHttpTest, RequestsSentAheadAreAnsweredInOrderOnOneConnection) {
    serve({ServerScript()
               .readRequest()
               .readRequest()
               .readRequest()
               .send(httpOk("a") + httpChunked({"b"}) + httpOk("c"))
               .holdOpen()});
    // Only the requests go out here. The calls below collect the answers and must ask for the same
    // names in the same order. The answers arrive back to back, so each call has to stop at the
    // end of its own and leave the rest for the next.
    http_.sendAhead(server_->hostPort(), {"/a", "/b", "/c"}, 2000);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(text(http_.request(server_->hostPort(), std::string("/") + name, 2000, 1, 0, -1)),
                  name);
    }
    EXPECT_EQ(server_->connectionCount(), 1);
    EXPECT_EQ(request(0), expectedRequest("GET /a HTTP/1.1", server_->hostPort()) +
                              expectedRequest("GET /b HTTP/1.1", server_->hostPort()) +
                              expectedRequest("GET /c HTTP/1.1", server_->hostPort()));
}

TEST_F(VHttpTest, AnotherRequestNeverReadsAnAnswerStillDue) {
    serve({ServerScript().readRequest().readRequest().send(httpOk("a") + httpOk("b")).holdOpen(),
           ServerScript::reply(httpOk("fresh b"))});
    http_.sendAhead(server_->hostPort(), {"/a", "/b"}, 2000);
    // The next answer due on the first connection belongs to /a, so reading it here would return
    // "a". The client opens a new connection instead, and "fresh b" shows which one the body came
    // from.
    EXPECT_EQ(text(http_.request(server_->hostPort(), "/b", 2000, 1, 0, -1)), "fresh b");
    EXPECT_EQ(server_->connectionCount(), 2);
}

TEST_F(VHttpTest, AnswersCutOffByTheServerAreAskedAgainWithoutCostingAnAttempt) {
    // The server answers the first and ends the connection, as one does at
    // its limit of requests per connection.
    serve({ServerScript().readRequest().readRequest().send(httpOk("a")),
           ServerScript::reply(httpOk("b"))});
    http_.sendAhead(server_->hostPort(), {"/a", "/b"}, 2000);
    EXPECT_EQ(text(http_.request(server_->hostPort(), "/a", 2000, 1, 0, -1)), "a");
    // This answer was promised on a connection that has since closed. The request is sent again on
    // a new one within its single attempt and without a pause.
    EXPECT_EQ(text(http_.request(server_->hostPort(), "/b", 2000, 1, 0, -1)), "b");
    EXPECT_EQ(server_->connectionCount(), 2);
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(VHttpTest, SharedPacerHoldsEveryTransferAndSumsTheReadout) {
    serve({ServerScript::reply(httpOk(std::string(1000, 'a')))});
    TransferPacer pacer;
    VHttp other;
    http_.setPacer(&pacer);
    other.setPacer(&pacer);
    // Paused before either thread starts, so neither transfer can finish early. Both clients wait
    // on this one pacer, and releasing it once lets both go on.
    pacer.setPaused(true);
    auto first = std::async(std::launch::async, [this] { return text(get()); });
    auto second = std::async(std::launch::async, [&] {
        return text(other.request(server_->hostPort(), "/f", 2000, 1, 0, -1));
    });
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    pacer.setPaused(false);
    EXPECT_EQ(first.get().size(), 1000u);
    EXPECT_EQ(second.get().size(), 1000u);
    // The pacer counts for both clients together: 1000 bytes from each.
    EXPECT_EQ(pacer.readout().bytes, 2000u);
}

// ---------------------------------------------------------------- sinks and validators

class RecordingSink : public IBodySink {
  public:
    bool restartAt(uint64_t offset, std::optional<uint64_t> length) override {
        // An unknown length is recorded as the highest 64-bit value, so it cannot be mistaken for
        // an announced length of zero.
        restarts.push_back({offset, length.value_or(UINT64_MAX)});
        return true;
    }
    bool write(const char* data, size_t size) override {
        // Only appends and never goes back, even when restartAt() names an earlier offset. The
        // bytes form the whole body only if each restart continues where the last write ended.
        bytes.append(data, size);
        return true;
    }
    std::vector<std::pair<uint64_t, uint64_t>> restarts;
    std::string bytes;
};

TEST_F(VHttpTest, SinkHearsWhereEachAttemptResumes) {
    std::string body = randomBytes(10000, 9);
    serve({ServerScript::reply("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nETag: \"v1\"\r\n\r\n" +
                               body.substr(0, 4000)),
           ServerScript::reply(httpPartial(body.substr(4000), 4000, 10000))});
    RecordingSink sink;
    // The quotes are part of the validator and are sent as given. If-Range asks the server for the
    // rest only if its content still matches, and otherwise for the whole, so parts of two
    // versions are not joined.
    http_.ifRange = "\"v1\"";
    ASSERT_TRUE(http_.requestInto(sink, server_->hostPort(), "/f", 2000, 2, 0, -1));
    // The length given at a restart is what is still to come, not the total: 10000 at first, then
    // 6000 once 4000 bytes have been delivered.
    EXPECT_EQ(sink.restarts,
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 10000}, {4000, 6000}}));
    EXPECT_EQ(sink.bytes.substr(4000), body.substr(4000));
    EXPECT_NE(request(1).find("Range: bytes=4000-\r\nIf-Range: \"v1\"\r\n"), std::string::npos);
    EXPECT_EQ(http_.bytesReceived(), 10000u);
}

TEST_F(VHttpTest, ValidatorsOfTheLastResponse) {
    serve(
        {ServerScript::reply("HTTP/1.1 200 OK\r\nEtag: \"abc\"\r\nLast-Modified: Tue, 15 Dec "
                             "2026 10:00:00 GMT\r\nContent-Length: 1\r\n\r\nx")});
    ASSERT_TRUE(get());
    // The tag keeps its quotes, so it can be put into ifRange as it is. The header was spelled
    // "Etag", so the lookup ignores letter case here too.
    EXPECT_EQ(http_.etag(), "\"abc\"");
    EXPECT_EQ(http_.lastModified(), "Tue, 15 Dec 2026 10:00:00 GMT");
}

TEST_F(VHttpTest, RangeBeyondFourGibibytesIsAsked) {
    // The start is past 4294967296, where 32 bits end; cut down to them it would become 705032704
    // and ask for the wrong place. The total is two higher than the start, so the sink is told to
    // expect 2 bytes.
    serve({ServerScript::reply(httpPartial("xy", 5000000000u, 5000000002u))});
    RecordingSink sink;
    ASSERT_TRUE(http_.requestInto(sink, server_->hostPort(), "/f", 2000, 1, 5000000000u, -1));
    EXPECT_NE(request(0).find("Range: bytes=5000000000-\r\n"), std::string::npos);
    EXPECT_EQ(sink.restarts, (std::vector<std::pair<uint64_t, uint64_t>>{{5000000000u, 2}}));
}

}  // namespace
