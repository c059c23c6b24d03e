// Peak memory of one query: how much resident memory the process gains, at its peak, while
// HttpClient fetches one answer (Open, Send) and decodes its body (ResponseBodyUtf8), measured
// above the process idle right before the query, for answers of 1, 16 and 63 MiB of valid and
// of invalid UTF-8. The baseline is the answer's own size: the ratio says how many copies of the
// body the query held at once.
//
// Every query runs in a process of its own (a fork made before any body exists), so no query
// inherits another's heap; the answers come from a small HTTP server in another process on
// loopback. The process is made idle first by one small query of one answer record of the same
// kind (the request object, its connection and the converters exist, and the converters' tables
// for such text have been read), then its peak is reset (/proc/self/clear_refs) and read
// back (/proc/self/status VmHWM) after the query.
//
//   kelvaro_bench_peak [--rounds N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/SideBySide.h"
#include "http/HttpClient.h"
#include "platform/PlatformClasses.h"

namespace kelvaro {
namespace {

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

// One answer record in UTF-8, ASCII mixed with Chinese (as in the decoding benchmark).
constexpr std::string_view kRecord =
    "{\"number\":\"13800138000\",\"province\":\"\xE5\xB9\xBF\xE4\xB8\x9C\",\"city\":\""
    "\xE6\xB7\xB1\xE5\x9C\xB3\",\"carrier\":\"\xE4\xB8\xAD\xE5\x9B\xBD\xE7\xA7\xBB\xE5\x8A\xA8\","
    "\"message\":\"\xE6\x9F\xA5\xE8\xAF\xA2\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x8C\xE4\xBD\x99\xE9"
    "\xA2\x9D\xE5\x85\x85\xE8\xB6\xB3\",\"balance\":\"12.34\",\"updated\":\"2024-05-01\"},";

// `size` bytes: whole records and spaces (valid), or the records with every Chinese character's
// lead byte dropped, so that each leaves two stray continuation bytes (invalid: each becomes a
// U+FFFD, then "?").
std::string MakeBody(std::size_t size, bool invalid) {
  std::string record(kRecord);
  if (invalid) {
    std::string broken;
    for (const char c : record) {
      if ((static_cast<unsigned char>(c) & 0xF0) != 0xE0) broken.push_back(c);
    }
    record = broken;
  }
  std::string body;
  body.reserve(size);
  while (body.size() + record.size() <= size) body += record;
  body.resize(size, ' ');
  return body;
}

// Reads one request head; false at the end of the connection.
bool ReadHead(int fd, std::string& path) {
  std::string head;
  char c = 0;
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (read(fd, &c, 1) != 1) return false;
    head.push_back(c);
  }
  const std::size_t start = head.find(' ') + 1;
  path = head.substr(start, head.find(' ', start) - start);
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Serves GET /<MiB>/<valid|invalid> (keep-alive) until killed.
[[noreturn]] void Serve(int listener) {
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::string path;
    while (ReadHead(fd, path)) {
      const std::size_t mib = std::strtoul(path.c_str() + 1, nullptr, 10);
      const bool invalid = path.find("invalid") != std::string::npos;
      // /0/...: a small answer of one record, for the query that makes the process idle.
      const std::string body = MakeBody(mib == 0 ? kRecord.size() : mib * kMiB, invalid);
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n";
      if (!WriteAll(fd, head) || !WriteAll(fd, body)) break;
    }
    close(fd);
  }
}

std::size_t StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line[length] == ':') {
      return std::strtoul(line.c_str() + length + 1, nullptr, 10);
    }
  }
  return 0;
}

// Sets the peak (VmHWM) back to the resident size now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

Text Fetch(HttpClient& client, const std::string& url) {
  Text target(url);
  client.Open(Text("GET"), target);
  client.Send();
  return client.ResponseBodyUtf8();
}

// In a fresh process: one small query, then the peak above idle of one query of `mib` MiB, in
// KiB, written to `out`.
[[noreturn]] void MeasureOne(const std::string& base, std::size_t mib, bool invalid, int out) {
  platform::RegisterPlatformClasses();
  std::size_t above = 0;
  {
    HttpClient client;
    // A small answer of the same kind first, so that what any query needs once (the converters,
    // their tables, the code that decodes such text) is there before the peak is measured.
    if (Fetch(client, base + (invalid ? "/0/invalid" : "/0/valid")).empty()) _exit(1);
    ResetPeak();
    const std::size_t idle = StatusKiB("VmRSS");
    const Text text =
        Fetch(client, base + "/" + std::to_string(mib) + (invalid ? "/invalid" : "/valid"));
    const std::size_t peak = StatusKiB("VmHWM");
    if (text.size() < mib * kMiB / 2) _exit(1);
    above = peak > idle ? peak - idle : 0;
  }
  const bool written = write(out, &above, sizeof above) == sizeof above;
  _exit(written ? 0 : 1);
}

double PeakAboveIdleMiB(const std::string& base, std::size_t mib, bool invalid) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    MeasureOne(base, mib, invalid, pipeFds[1]);
  }
  close(pipeFds[1]);
  std::size_t above = 0;
  const bool read_ok = read(pipeFds[0], &above, sizeof above) == sizeof above;
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kelvaro_bench_peak: the %zu MiB query failed\n", mib);
    std::exit(1);
  }
  return static_cast<double>(above) / 1024.0;
}

// The benchmark, in the project's namespace; main() below only hands over to it.
int Main(int argc, char** argv) {
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: kelvaro_bench_peak [--rounds N]\n");
      return 2;
    }
  }
  // Straight to the server on loopback, whatever proxy the environment names.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a sockaddr.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("kelvaro_bench_peak: listen");
    return 1;
  }
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  const pid_t server = fork();
  if (server == 0) Serve(listener);
  close(listener);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  constexpr std::size_t kSizesMiB[] = {1, 16, 63};
  for (const bool invalid : {false, true}) {
    for (const std::size_t mib : kSizesMiB) {
      std::vector<double> samples;
      samples.reserve(static_cast<std::size_t>(rounds));
      for (int round = 0; round < rounds; ++round) {
        samples.push_back(PeakAboveIdleMiB(base, mib, invalid));
      }
      const double peak = bench::Median(samples);
      const double ratio = peak / static_cast<double>(mib);
      bench::PrintRow({"peak of one query above idle, " + std::to_string(mib) + " MiB " +
                           (invalid ? "invalid" : "valid") + " UTF-8 vs body",
                       peak, static_cast<double>(mib), "MiB", ratio, "<= 3.00", ratio <= 3.0});
    }
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return 0;
}

}  // namespace
}  // namespace kelvaro

int main(int argc, char** argv) {
  return kelvaro::Main(argc, argv);
}
