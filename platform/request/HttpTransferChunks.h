// Follows a response body in chunked transfer coding byte for byte, as it comes off the wire and
// beside libcurl's own decoding, to hold it to the coding's syntax and to make every byte that is
// not body count toward a bound. libcurl undoes the coding leniently: it skips anything up to the
// line feed after a chunk size, takes any number of CR bytes after chunk data, and lets neither
// count toward any cap; a service could hold a transfer forever with them.
//
// Accepted, in line with what libcurl decodes:
//  - chunk line: 1 to 16 hex digits, optional spaces or tabs, optional ";" extension (any bytes but
//    CR, LF and NUL), CR LF (a bare LF is taken too);
//  - chunk data of exactly that many bytes, then CR LF (or LF);
//  - after the last chunk (size 0), trailer lines "name:value" (the name one or more token
//    characters), each ending in CR LF (or LF), and an empty line.
// Anything else is malformed. What follows the empty line is not looked at.
//
// Bounds: framing (chunk lines with their extensions, line ends, trailers) may exceed the chunk
// data received so far by at most `framingAllowance` bytes; the trailer section (trailer lines and
// the empty line) may hold at most `trailerAllowance` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvaro::platform {

class ChunkedBodyCheck {
 public:
  enum class Fault {
    kNone,
    kMalformed,        // not chunked transfer coding
    kFramingOverCap,   // more framing than the bound allows
    kTrailersOverCap,  // a trailer section past its allowance
  };

  ChunkedBodyCheck(std::size_t framingAllowance, std::size_t trailerAllowance)
      : framingAllowance_(framingAllowance), trailerAllowance_(trailerAllowance) {}

  // Takes the next bytes as received. Returns the first fault found so far (kNone while the bytes
  // are sound); once a fault is found, later bytes are not looked at and it stays.
  Fault Feed(std::string_view bytes);

  // True once the empty line after the last chunk has been taken.
  bool Ended() const { return state_ == State::kEnded; }
  std::size_t dataBytes() const { return dataBytes_; }
  std::size_t framingBytes() const { return framingBytes_; }

 private:
  enum class State {
    kSizeFirstDigit,
    kSizeDigits,
    kSizeSpace,  // spaces or tabs after the size
    kExtension,
    kSizeLineFeed,  // CR seen at the end of a chunk line
    kData,
    kDataEnd,           // CR or LF expected after chunk data
    kDataLineFeed,      // CR seen after chunk data
    kTrailerLineStart,  // a trailer line or the empty line
    kTrailerName,
    kTrailerValue,
    kTrailerLineFeed,  // CR seen at the end of a trailer line
    kEndLineFeed,      // CR seen on the empty line
    kEnded,
  };

  // Takes one framing byte; false when it is malformed.
  bool TakeFramingByte(char c);
  Fault Fail(Fault fault) {
    fault_ = fault;
    return fault;
  }

  std::size_t framingAllowance_;
  std::size_t trailerAllowance_;
  State state_ = State::kSizeFirstDigit;
  Fault fault_ = Fault::kNone;
  int sizeDigits_ = 0;
  std::uint64_t chunkSize_ = 0;
  std::uint64_t dataLeft_ = 0;
  bool inTrailers_ = false;
  std::size_t dataBytes_ = 0;
  std::size_t framingBytes_ = 0;
  std::size_t trailerBytes_ = 0;
};

}  // namespace kelvaro::platform
