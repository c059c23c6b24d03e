#include "platform/request/RequestUrl.h"

#include <gtest/gtest.h>

#include "platform/request/WinHttpErrors.h"

namespace kelvaro::platform {
namespace {

struct EscapeCase {
  const char* name;
  std::string_view input;  // bytes as Open hands them over (already UTF-8)
  UrlEscaping escaping;
  const char* expected;
};

const UrlEscaping kDefault{};
const UrlEscaping kNoEscaping{false, true, false};
const UrlEscaping kNoQueryEscaping{true, false, false};
const UrlEscaping kEscapePercent{true, true, true};

TEST(RequestUrlTest, EscapesUnsafeBytesInPathAndQuery) {
  using namespace std::string_view_literals;
  const EscapeCase cases[] = {
      {"plain", "http://example.com/a/b?c=d&e=f", kDefault, "http://example.com/a/b?c=d&e=f"},
      {"empty path", "http://example.com", kDefault, "http://example.com/"},
      {"query without path", "http://example.com?x=1", kDefault, "http://example.com/?x=1"},
      // "中国" in UTF-8
      {"chinese", "http://example.com/\xE4\xB8\xAD?q=\xE5\x9B\xBD", kDefault,
       "http://example.com/%E4%B8%AD?q=%E5%9B%BD"},
      {"spaces", "http://example.com/a b?c d", kDefault, "http://example.com/a%20b?c%20d"},
      {"cr lf", "http://example.com/a\r\nX-Evil: 1?b=\r\n", kDefault,
       "http://example.com/a%0D%0AX-Evil:%201?b=%0D%0A"},
      {"nul", "http://example.com/a\0b"sv, kDefault, "http://example.com/a%00b"},
      {"quote and angles", "http://example.com/\"<x>\"", kDefault,
       "http://example.com/%22%3Cx%3E%22"},
      {"existing escape kept", "http://example.com/%41%e4?q=%20", kDefault,
       "http://example.com/%41%e4?q=%20"},
      {"lone percent kept", "http://example.com/100%?p=5%", kDefault,
       "http://example.com/100%?p=5%"},
      {"percent escaped on request", "http://example.com/%41?p=5%", kEscapePercent,
       "http://example.com/%2541?p=5%25"},
      {"plus kept", "http://example.com/a+b?c=d+e", kDefault, "http://example.com/a+b?c=d+e"},
      {"fragment dropped", "http://example.com/a?b=c#frag ment", kDefault,
       "http://example.com/a?b=c"},
      {"fragment right after host", "http://example.com#top", kDefault, "http://example.com/"},
      {"escaping off keeps high bytes", "http://example.com/\xE4\"?q=\xE5", kNoEscaping,
       "http://example.com/\xE4\"?q=\xE5"},
      {"escaping off still escapes cr lf and space", "http://example.com/a b\r\n", kNoEscaping,
       "http://example.com/a%20b%0D%0A"},
      {"query escaping off", "http://example.com/\xE4?q=\xE5<", kNoQueryEscaping,
       "http://example.com/%E4?q=\xE5<"},
      {"scheme and host lower-cased", "HTTPS://Example.COM/Path", kDefault,
       "https://example.com/Path"},
      {"default port dropped", "http://example.com:80/", kDefault, "http://example.com/"},
      {"other port kept", "https://example.com:8443/", kDefault, "https://example.com:8443/"},
      {"empty port", "http://example.com:/x", kDefault, "http://example.com/x"},
      {"ipv6", "http://[::1]:8080/x", kDefault, "http://[::1]:8080/x"},
      {"userinfo kept", "http://user:pw@example.com/", kDefault, "http://user:pw@example.com/"},
      // The URL stays ASCII: userinfo bytes above 0x7F are escaped whatever the options say.
      {"userinfo high bytes escaped", "http://us\xE4r:p\xE5@example.com/", kDefault,
       "http://us%E4r:p%E5@example.com/"},
      {"userinfo high bytes escaped with escaping off", "http://\xE4@example.com/\xE4", kNoEscaping,
       "http://%E4@example.com/\xE4"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RequestUrlResult result = PrepareRequestUrl(c.input, c.escaping);
    ASSERT_EQ(result.error, 0);
    EXPECT_EQ(result.url.url, c.expected);
  }
}

TEST(RequestUrlTest, SplitsHostAndPort) {
  const RequestUrlResult plain = PrepareRequestUrl("http://Example.com/x", kDefault);
  EXPECT_EQ(plain.url.scheme, "http");
  EXPECT_EQ(plain.url.host, "example.com");
  EXPECT_EQ(plain.url.port, 80);
  const RequestUrlResult secure = PrepareRequestUrl("https://a.b:9/x", kDefault);
  EXPECT_EQ(secure.url.scheme, "https");
  EXPECT_EQ(secure.url.port, 9);
  EXPECT_EQ(PrepareRequestUrl("https://a.b/", kDefault).url.port, 443);
}

TEST(RequestUrlTest, RefusesWhatIsNoHttpUrl) {
  struct Case {
    std::string_view input;
    std::int32_t error;
  };
  const Case cases[] = {
      {"", winhttp::kUnrecognisedScheme},
      {"example.com/path", winhttp::kUnrecognisedScheme},
      {"ftp://example.com/", winhttp::kUnrecognisedScheme},
      {"mailto:someone@example.com", winhttp::kUnrecognisedScheme},
      {"/relative:path", winhttp::kUnrecognisedScheme},
      {"ht tp://example.com/", winhttp::kUnrecognisedScheme},
      {"http:example.com", winhttp::kInvalidUrl},
      {"http://", winhttp::kInvalidUrl},
      {"http:///path", winhttp::kInvalidUrl},
      {"http://:80/", winhttp::kInvalidUrl},
      {"http://user@/", winhttp::kInvalidUrl},
      {"http://exa mple.com/", winhttp::kInvalidUrl},
      {"http://example.com\r\nX: y/", winhttp::kInvalidUrl},
      {"http://exa<mple.com/", winhttp::kInvalidUrl},
      {"http://example.com:0/", winhttp::kInvalidUrl},
      {"http://example.com:65536/", winhttp::kInvalidUrl},
      {"http://example.com:8x/", winhttp::kInvalidUrl},
      {"http://[::1/", winhttp::kInvalidUrl},
      {"http://[zz]/", winhttp::kInvalidUrl},
      {"http://[::1]x/", winhttp::kInvalidUrl},
      {"http://us er@example.com/", winhttp::kInvalidUrl},
      // A host goes raw into the Host header, so it must be ASCII ("中国.cn" in UTF-8 here).
      {"http://\xE4\xB8\xAD\xE5\x9B\xBD.cn/", winhttp::kInvalidUrl},
      {"http://user@ex\xE4mple.com:8080/", winhttp::kInvalidUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(PrepareRequestUrl(c.input, kDefault).error, c.error);
  }
}

}  // namespace
}  // namespace kelvaro::platform
