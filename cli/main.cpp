// kelvaro-query: the balance query from the command line. For each number given it performs the
// same two requests, through the same client and lookup code, as the window's query button, and
// prints the result line (UTF-8; on a Windows console, the console's own output), or with --json
// one JSON object per line.
//
// Exit status: 0 when every request completed, 1 when a request failed (no connection, a
// time-out, ...), 2 for a usage error. Like the window, it reaches the lookup service at the
// built-in base address, through http_proxy when that is set.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/JsonText.h"
#include "cli/OutputLine.h"
#include "lookup/BalanceQuery.h"
#include "platform/PlatformClasses.h"
#include "text/CodePage.h"
#include "text/TextOps.h"

namespace {

using kelvaro::BalanceQueryResult;
using kelvaro::JsonString;
using kelvaro::Text;
using kelvaro::ToUtf8;

constexpr const char* kUsage =
    "usage: kelvaro-query [--json] NUMBER...\n"
    "Looks up each mobile number's carrier, home province and city, and balance.\n";

// The carrier's bare name: the carrier name without its leading space and closing "；".
std::string BareCarrier(const Text& carrierName) {
  std::string name = ToUtf8(kelvaro::TrimBoth(carrierName));
  const std::string semicolon = "\xEF\xBC\x9B";  // "；" in UTF-8
  if (name.size() >= semicolon.size() &&
      name.compare(name.size() - semicolon.size(), semicolon.size(), semicolon) == 0) {
    return name.substr(0, name.size() - semicolon.size());
  }
  return name;
}

void PrintJson(const std::string& number, const BalanceQueryResult& r) {
  const bool ok = r.baseInfoSent && r.ubInfoSent;
  kelvaro::OutputLine(
      stdout, "{\"number\":" + JsonString(number) + ",\"ok\":" + (ok ? "true" : "false") +
                  ",\"carrierCode\":" + JsonString(ToUtf8(r.carrierCode)) +
                  ",\"carrier\":" + JsonString(BareCarrier(r.carrierName)) + ",\"province\":" +
                  JsonString(ToUtf8(r.province)) + ",\"city\":" + JsonString(ToUtf8(r.city)) +
                  ",\"message\":" + JsonString(ToUtf8(r.message)) + ",\"balance\":" +
                  JsonString(ToUtf8(r.balance)) + ",\"line\":" + JsonString(ToUtf8(r.line)) + "}");
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      numbers.emplace_back(argv[i]);
    }
  }
  if (numbers.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  kelvaro::platform::RegisterPlatformClasses();
  kelvaro::HttpClient client;
  bool allSent = true;
  for (const std::string& number : numbers) {
    Text numberText = kelvaro::FromUtf8(number);
    const BalanceQueryResult result = kelvaro::RunBalanceQuery(client, [&] { return numberText; });
    allSent = allSent && result.baseInfoSent && result.ubInfoSent;
    if (json) {
      PrintJson(number, result);
    } else {
      kelvaro::OutputLine(stdout, ToUtf8(result.line));
      if (!result.baseInfoSent || !result.ubInfoSent) {
        std::fprintf(stderr, "kelvaro-query: %s: the lookup service could not be reached\n",
                     number.c_str());
      }
    }
  }
  std::fflush(stdout);
  return allSent ? 0 : 1;
}
