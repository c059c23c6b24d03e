// What libcurl hands back while a hop runs: body bytes, header and trailer lines, the raw bytes
// of a chunked body, and the sockets it opens. Each callback also counts as bytes moving for the
// stall watch (HttpTransfer.h).
#include "platform/request/HttpTransfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <string_view>

#include "platform/request/HttpTransferHead.h"
#include "platform/request/WinHttpErrors.h"
#include "text/AsciiCase.h"

namespace kelvaro::platform {

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const std::size_t bytes = size * count;
  transfer->Activity();
  std::vector<std::uint8_t>& body = transfer->response_.body;
  if (bytes > transfer->request_.maxBodyBytes - body.size()) {
    transfer->callbackError_ = winhttp::kResponseOverflow;
    return 0;
  }
  if (body.empty()) {
    // Room for the announced length up front, so that the body is not copied from one doubled
    // buffer into the next as it arrives. Room not yet written costs no memory, so a length that
    // promises more than comes (it is held to the cap) wastes nothing.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(transfer->Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0) {
      body.reserve(std::min(static_cast<std::size_t>(announced), transfer->request_.maxBodyBytes));
    }
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libcurl hands bytes as char.
  const auto* first = reinterpret_cast<const std::uint8_t*>(data);
  body.insert(body.end(), first, first + bytes);
  return bytes;
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const std::size_t bytes = size * count;
  transfer->Activity();
  return transfer->TakeHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
}

bool HttpTransfer::TakeHeaderLine(std::string_view line) {
  HopProgress& hop = hop_;
  // Interim heads count with the final head, so that a stream of 1xx answers meets the cap too.
  hop.headerBytes += line.size();
  if (hop.headerBytes > request_.maxHeaderBytes) {
    // Past the final head the lines are a chunked body's trailers: an overflow of the chunked
    // coding, as the platform names it, rather than of the header section.
    callbackError_ = hop.pastFinalHead ? winhttp::kChunkedEncodingHeaderSizeOverflow
                                       : winhttp::kHeaderSizeOverflow;
    return false;
  }
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A trailer, already held to its syntax and bound on the wire (ChunkedBodyCheck); not kept.
  if (hop.pastFinalHead) return true;

  TransferResponse& response = response_;
  if (!hop.inHeaderSection) {
    if (!IsStatusLine(line)) return true;  // libcurl refuses the answer itself
    hop.inHeaderSection = true;
    hop.chunked = false;
    response.headers.clear();
    response.body.clear();
    response.statusText.clear();
    // The code libcurl read and acts on (for redirects, authentication and where the body ends).
    long code = 0;
    curl_easy_getinfo(Easy(), CURLINFO_RESPONSE_CODE, &code);
    response.status = static_cast<int>(code);
    // "HTTP/1.1 200 OK": the reason after the code.
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view afterVersion = line.substr(space + 1);
      const std::size_t codeEnd = afterVersion.find(' ');
      if (codeEnd != std::string_view::npos) response.statusText = afterVersion.substr(codeEnd + 1);
    }
    return true;
  }
  if (line.empty()) {
    hop.inHeaderSection = false;
    // Another head follows an interim answer (1xx but 101, after which libcurl reads no head).
    const bool interim = response.status >= 100 && response.status <= 199 && response.status != 101;
    if (!interim) {
      hop.pastFinalHead = true;
      if (hop.chunked) {
        hop.chunks.emplace(request_.maxHeaderBytes, request_.maxHeaderBytes - hop.headerBytes);
      }
    }
    return true;
  }
  const HeaderFraming framing = ReadFramingHeader(line);
  if (framing == HeaderFraming::kMalformedLength) {
    callbackError_ = winhttp::kInvalidServerResponse;
    return false;
  }
  if (framing == HeaderFraming::kChunked) hop.chunked = true;
  response.headers.append(line);
  response.headers += "\r\n";
  return true;
}

void HttpTransfer::TakeBodyBytes(std::string_view bytes) {
  if (!hop_.chunks || callbackError_ != 0) return;
  switch (hop_.chunks->Feed(bytes)) {
    case ChunkedBodyCheck::Fault::kNone:
      return;
    case ChunkedBodyCheck::Fault::kMalformed:
      callbackError_ = winhttp::kInvalidServerResponse;
      return;
    case ChunkedBodyCheck::Fault::kFramingOverCap:
      callbackError_ = winhttp::kResponseOverflow;
      return;
    case ChunkedBodyCheck::Fault::kTrailersOverCap:
      callbackError_ = winhttp::kChunkedEncodingHeaderSizeOverflow;
      return;
  }
}

int HttpTransfer::OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  HopProgress& hop = transfer->hop_;
  switch (type) {
    case CURLINFO_HEADER_OUT:
      // A request (again, after an authentication challenge or on a new connection): what
      // comes in from now on is its answer.
      transfer->Activity();
      hop.headersOut = true;
      hop.bodyOut = 0;
      hop.inSinceHeadersOut = false;
      hop.inHeaderSection = false;
      hop.pastFinalHead = false;
      hop.headerBytes = 0;
      hop.chunked = false;
      hop.chunks.reset();
      break;
    case CURLINFO_DATA_OUT:
      transfer->Activity();
      hop.bodyOut += size;
      break;
    case CURLINFO_HEADER_IN:
      transfer->Activity();
      hop.inSinceHeadersOut = hop.headersOut;
      break;
    case CURLINFO_DATA_IN:
      // Everything after the head, as received: before libcurl undoes the chunked coding.
      transfer->Activity();
      hop.inSinceHeadersOut = hop.headersOut;
      transfer->TakeBodyBytes(std::string_view(data, size));
      break;
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
      transfer->Activity();
      break;
    default:
      break;
  }
  return 0;
}

curl_socket_t HttpTransfer::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  if (!transfer->hop_.resolvedAt) transfer->hop_.resolvedAt = TransferClock::now();
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

}  // namespace kelvaro::platform
