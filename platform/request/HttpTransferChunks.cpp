#include "platform/request/HttpTransferChunks.h"

#include <algorithm>
#include <cstring>

namespace kelvaro::platform {

namespace {

// libcurl's own limit: a chunk size of more hex digits than a 64-bit size holds is refused.
constexpr int kMaxSizeDigits = 16;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character of a header field name (a "token").
bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

ChunkedBodyCheck::Fault ChunkedBodyCheck::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (fault_ == Fault::kNone && at < bytes.size() && state_ != State::kEnded) {
    if (state_ == State::kData) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, bytes.size() - at));
      at += take;
      dataLeft_ -= take;
      dataBytes_ += take;
      if (dataLeft_ == 0) state_ = State::kDataEnd;
      continue;
    }
    const char c = bytes[at++];
    ++framingBytes_;
    if (inTrailers_) ++trailerBytes_;
    if (!TakeFramingByte(c)) return Fail(Fault::kMalformed);
    if (inTrailers_ && trailerBytes_ > trailerAllowance_) return Fail(Fault::kTrailersOverCap);
    if (framingBytes_ > dataBytes_ && framingBytes_ - dataBytes_ > framingAllowance_)
      return Fail(Fault::kFramingOverCap);
  }
  return fault_;
}

bool ChunkedBodyCheck::TakeFramingByte(char c) {
  switch (state_) {
    case State::kSizeFirstDigit:
    case State::kSizeDigits: {
      const int digit = HexValue(c);
      if (digit >= 0) {
        if (++sizeDigits_ > kMaxSizeDigits) return false;
        chunkSize_ = chunkSize_ * 16 + static_cast<std::uint64_t>(digit);
        state_ = State::kSizeDigits;
        return true;
      }
      if (state_ == State::kSizeFirstDigit) return false;
      [[fallthrough]];
    }
    case State::kSizeSpace:
      if (c == ' ' || c == '\t') {
        state_ = State::kSizeSpace;
      } else if (c == ';') {
        state_ = State::kExtension;
      } else if (c == '\r') {
        state_ = State::kSizeLineFeed;
      } else if (c == '\n') {
        break;  // a bare LF ends the chunk line
      } else {
        return false;
      }
      return true;
    case State::kExtension:
      if (c == '\0') return false;
      if (c == '\r') state_ = State::kSizeLineFeed;
      if (c == '\n') break;  // a bare LF ends the chunk line
      return true;
    case State::kSizeLineFeed:
      if (c != '\n') return false;
      break;
    case State::kDataEnd:
      if (c == '\r') {
        state_ = State::kDataLineFeed;
        return true;
      }
      if (c != '\n') return false;
      state_ = State::kSizeFirstDigit;
      return true;
    case State::kDataLineFeed:
      if (c != '\n') return false;
      state_ = State::kSizeFirstDigit;
      return true;
    case State::kTrailerLineStart:
      if (c == '\r') {
        state_ = State::kEndLineFeed;
        return true;
      }
      if (c == '\n') {
        state_ = State::kEnded;
        return true;
      }
      if (!IsTokenChar(c)) return false;
      state_ = State::kTrailerName;
      return true;
    case State::kTrailerName:
      if (c == ':') {
        state_ = State::kTrailerValue;
        return true;
      }
      return IsTokenChar(c);
    case State::kTrailerValue:
      if (c == '\0') return false;
      if (c == '\r') state_ = State::kTrailerLineFeed;
      if (c == '\n') state_ = State::kTrailerLineStart;
      return true;
    case State::kTrailerLineFeed:
      if (c != '\n') return false;
      state_ = State::kTrailerLineStart;
      return true;
    case State::kEndLineFeed:
      if (c != '\n') return false;
      state_ = State::kEnded;
      return true;
    case State::kData:
    case State::kEnded:
      return true;
  }
  // The line feed that ends a chunk line: data follows, or the trailers after the last chunk.
  if (chunkSize_ == 0) {
    inTrailers_ = true;
    state_ = State::kTrailerLineStart;
  } else {
    dataLeft_ = chunkSize_;
    state_ = State::kData;
  }
  sizeDigits_ = 0;
  chunkSize_ = 0;
  return true;
}

}  // namespace kelvaro::platform
