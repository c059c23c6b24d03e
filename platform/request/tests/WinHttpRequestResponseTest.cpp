// The request object: the response.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

TEST_F(WinHttpRequestTest, ResponseMembersReadTheFinalResponse) {
  // "中国" in UTF-8 as the body; a GBK cookie value in a header.
  RawServer server(
      AnswerWith("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
                 "Set-Cookie: sid=ab12; path=/\r\n"
                 "X-Name: \xD6\xD0\r\nContent-Length: 6\r\n\r\n\xE4\xB8\xAD\xE5\x9B\xBD"));
  Fetch(Text(server.Url("/")));
  EXPECT_EQ(GetInt32(request_, "Status"), 404);
  EXPECT_EQ(GetText(request_, "StatusText"), Text("Not Found"));
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("\xD6\xD0\xB9\xFA"));
  EXPECT_EQ(GetBytes(request_, "ResponseBody"), (Bytes{0xE4, 0xB8, 0xAD, 0xE5, 0x9B, 0xBD}));
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"set-cookie"}), Text("sid=ab12; path=/"));
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"X-NAME"}), Text("\xD6\xD0"));
  // "The last entry is followed by two delimiters (13, 10, 13, 10)."
  EXPECT_EQ(CallText(request_, "GetAllResponseHeaders"),
            Text("Content-Type: text/plain; charset=utf-8\r\nSet-Cookie: sid=ab12; path=/\r\n"
                 "X-Name: \xD6\xD0\r\n"
                 "Content-Length: 6\r\n\r\n"));
  ExpectSuccess();
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"Location"}), Text());
  ExpectRaised(winhttp::kHeaderNotFound);
}

TEST_F(WinHttpRequestTest, AllResponseHeadersEndWithAnEmptyLine) {
  struct Case {
    const char* name;
    std::string answer;
    Text headers;
  };
  const Case cases[] = {
      {"one header", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       Text("Content-Length: 0\r\n\r\n")},
      {"bare LF lines", "HTTP/1.1 200 OK\nX-A: 1\nContent-Length: 0\n\n",
       Text("X-A: 1\r\nContent-Length: 0\r\n\r\n")},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\nbody", Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith(c.answer));
    Fetch(Text(server.Url("/")));
    EXPECT_EQ(CallText(request_, "GetAllResponseHeaders"), c.headers);
    ExpectSuccess();
  }
}

TEST_F(WinHttpRequestTest, ResponseTextFollowsTheCharsetOfContentType) {
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    Text text;  // as the system reads it, in code page 936
  };
  const Case cases[] = {
      {"no charset: ISO-8859-1", "text/html", "caf\xE9", Text("caf\xA8\xA6")},
      {"gb2312 label means GBK", "text/html; charset=gb2312", "\xD6\xD0\x95\x41",
       Text("\xD6\xD0\x95\x41")},  // 0x9541 lies outside GB2312 but inside GBK
      {"quoted charset", "text/plain; charset=\"GBK\"", "\xB9\xFA", Text("\xB9\xFA")},
      // "é" is in code page 936 too, as 0xA8A6
      {"latin-1", "text/plain;charset=ISO-8859-1", "caf\xE9", Text("caf\xA8\xA6")},
      {"unknown charset: ISO-8859-1", "text/plain; charset=no-such", "caf\xE9",
       Text("caf\xA8\xA6")},
      {"byte order mark wins", "text/plain; charset=gbk", "\xEF\xBB\xBF\xE4\xB8\xAD",
       Text("\xD6\xD0")},
      {"UTF-16LE mark", "text/plain", std::string("\xFF\xFE\x2D\x4E", 4), Text("\xD6\xD0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nContent-Type: " + c.contentType +
                                "\r\nContent-Length: " + std::to_string(c.body.size()) +
                                "\r\n\r\n" + c.body));
    Fetch(Text(server.Url("/")));
    EXPECT_EQ(GetText(request_, "ResponseText"), c.text);
  }
}

TEST_F(WinHttpRequestTest, ResponseTextWithoutACharsetIsOneCharacterPerByte) {
  // UTF-8 bytes without a charset are not taken for UTF-8: each byte is its ISO-8859-1 character.
  struct Case {
    const char* name;
    std::string contentType;
  };
  const Case cases[] = {
      {"no Content-Type", ""},
      {"no charset", "Content-Type: application/json\r\n"},
      {"unknown charset", "Content-Type: text/plain; charset=x-kelvaro\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith("HTTP/1.1 200 OK\r\n" + c.contentType +
                                "Content-Length: 5\r\n\r\n\xE4\xB8\xAD\x80\xFF"));
    Fetch(Text(server.Url("/")));
    EXPECT_EQ(GetVariant(request_, "ResponseText"), Variant(u"\u00E4\u00B8\u00AD\u0080\u00FF"));
  }
}

TEST_F(WinHttpRequestTest, ResponseBodyIsEmptyValueForNoBodyAndKeepsZeroBytes) {
  RawServer empty(AnswerWith("HTTP/1.1 204 No Content\r\n\r\n"));
  Fetch(Text(empty.Url("/")));
  const Variant none = GetVariant(request_, "ResponseBody");
  ExpectSuccess();
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(GetText(request_, "ResponseText"), Text());

  RawServer binary(
      AnswerWith(std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab\0c", 42)));
  Fetch(Text(binary.Url("/")));
  EXPECT_EQ(GetVariant(request_, "ResponseBody"), Variant(Bytes{'a', 'b', 0, 'c'}));
}

TEST_F(WinHttpRequestTest, ResponseStreamReadsACopyOfTheBody) {
  RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  Fetch(Text(server.Url("/")));
  const Variant held = GetVariant(request_, "ResponseStream");
  ExpectSuccess();
  ASSERT_EQ(held.kind(), VariantKind::Object);
  const ObjectRef stream = GetObjectRef(request_, "ResponseStream");
  ASSERT_FALSE(stream.IsEmpty());
  EXPECT_EQ(GetInt32(stream, "Size"), 5);
  EXPECT_EQ(CallVariant(stream, "Read", {2}), Variant(Bytes{'h', 'e'}));
  EXPECT_EQ(GetInt32(stream, "Position"), 2);
  EXPECT_FALSE(GetBool(stream, "EOS"));
  EXPECT_EQ(CallVariant(stream, "Read"), Variant(Bytes{'l', 'l', 'o'}));
  EXPECT_TRUE(GetBool(stream, "EOS"));
  EXPECT_TRUE(CallVariant(stream, "Read", {1}).IsEmpty());
  PutProperty(stream, "Position", 6);
  ExpectRaised(winhttp::kInvalidParameter);
  PutProperty(stream, "Position", 4);
  EXPECT_EQ(CallVariant(stream, "Read", {10}), Variant(Bytes{'o'}));
  // A later request leaves the stream as it was.
  Open(Text(server.Url("/")));
  EXPECT_EQ(GetInt32(stream, "Size"), 5);
}

// The arrays ResponseBody and ResponseStream hand out share the body's bytes with the request
// object: changing the bytes of any array taken from them must change no other read.
TEST_F(WinHttpRequestTest, AnArrayTakenFromTheBodyChangesNothingElse) {
  struct Case {
    const char* label;
    std::function<Variant(const ObjectRef& request)> read;  // an array that shares the body
  };
  const Case cases[] = {
      {"ResponseBody",
       [](const ObjectRef& request) { return GetVariant(request, "ResponseBody"); }},
      {"ResponseStream, all of it",
       [](const ObjectRef& request) {
         return CallVariant(GetObjectRef(request, "ResponseStream"), "Read");
       }},
      {"ResponseStream, a part",
       [](const ObjectRef& request) {
         return CallVariant(GetObjectRef(request, "ResponseStream"), "Read", {3});
       }},
  };
  RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fetch(Text(server.Url("/")));
    const ObjectRef stream = GetObjectRef(request_, "ResponseStream");
    Variant read = c.read(request_);
    const Variant kept = read;  // another holder of the same array
    std::optional<Bytes> taken = read.Take<Bytes>();
    ASSERT_TRUE(taken.has_value());
    std::fill(taken->begin(), taken->end(), 'x');

    EXPECT_EQ(GetVariant(request_, "ResponseBody"), Variant(Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(GetText(request_, "ResponseText"), Text("hello"));
    EXPECT_EQ(CallVariant(stream, "Read"), Variant(Bytes{'h', 'e', 'l', 'l', 'o'}));
    const Bytes* keptBytes = kept.IfBytes();
    ASSERT_NE(keptBytes, nullptr);
    EXPECT_EQ(std::string(keptBytes->begin(), keptBytes->end()),
              std::string("hello").substr(0, keptBytes->size()));
  }
}

// The body a caller holds stays as it was when the request object goes on to its next response.
TEST_F(WinHttpRequestTest, AHeldBodyOutlivesTheNextRequest) {
  RawServer first(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  RawServer second(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nbye"));
  Fetch(Text(first.Url("/")));
  const Variant held = GetVariant(request_, "ResponseBody");
  Open(Text(second.Url("/")));
  EXPECT_EQ(held, Variant(Bytes{'h', 'e', 'l', 'l', 'o'}));
  Send();
  ExpectSuccess();
  EXPECT_EQ(GetVariant(request_, "ResponseBody"), Variant(Bytes{'b', 'y', 'e'}));
  EXPECT_EQ(held, Variant(Bytes{'h', 'e', 'l', 'l', 'o'}));
}

}  // namespace
}  // namespace kelvaro::platform::testing
