/*
 * Implements the stream's automation calls. Invoke sends each published member id to a getter or
 * to a Put or verb method. Each of these runs its Require checks and raises before it changes any
 * field. The bytes are held either in written_ (an array shared by a first whole Write) or in
 * bytes_. Stored reads whichever one holds them, and Editable moves shared bytes into bytes_
 * before any change. Text goes through a CharsetCodec built lazily from charsetName_, and
 * position_ is a byte offset that each read or write moves forward.
 */
#include "platform/stream/CharsetStream.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/automation/MemberIndex.h"
#include "platform/stream/StreamErrors.h"

namespace kelvaro::platform {

namespace {

// These ids are the last field of each row in Members and the cases of Invoke, so a new member
// needs an entry in all three places.
enum MemberId {
  kTypeGet,
  kTypePut,
  kModeGet,
  kModePut,
  kCharsetGet,
  kCharsetPut,
  kLineSeparatorGet,
  kLineSeparatorPut,
  kStateGet,
  kPositionGet,
  kPositionPut,
  kSizeGet,
  kEosGet,
  kOpen,
  kClose,
  kWrite,
  kRead,
  kReadText,
  kWriteText,
};

constexpr std::int32_t kTypeBinary = 1;
constexpr std::int32_t kTypeText = 2;

constexpr std::int32_t kModeUnknown = 0;
// The low two bits of Mode are the access. Everything above them is the share flag, which
// IsValidMode checks.
constexpr std::int32_t kAccessMask = 3;
constexpr std::int32_t kAccessRead = 1;
constexpr std::int32_t kAccessWrite = 2;

constexpr std::int32_t kSeparatorCrLf = -1;
constexpr std::int32_t kSeparatorLf = 10;
constexpr std::int32_t kSeparatorCr = 13;

// These are sentinels for the count argument. Read refuses any count below kReadAll, and ReadText
// refuses any count below kReadLine.
constexpr std::int32_t kReadAll = -1;
constexpr std::int32_t kReadLine = -2;

constexpr std::int32_t kWriteChar = 0;
constexpr std::int32_t kWriteLine = 1;

// Positions and sizes cross the call boundary as 32-bit numbers.
constexpr std::size_t kLargestSize = std::numeric_limits<std::int32_t>::max();

// Turns a StreamError table entry into an AutomationError with its number and text. It never
// returns, so a call to it works as a guard.
[[noreturn]] void Raise(const StreamError& error) {
  throw AutomationError(error.number, std::u16string(error.description));
}

// Example: mode 9 gives share 9 & ~3 = 8, which is accepted (read access with share 8). Mode 20
// gives share 20, which is refused. A negative mode is refused before any masking.
bool IsValidMode(std::int32_t mode) {
  if (mode < 0) return false;
  const std::int32_t share = mode & ~kAccessMask;
  return share == 0 || share == 4 || share == 8 || share == 12 || share == 16;
}

// A Source that names something to load; Empty and the empty string name nothing.
bool NamesASource(const Variant& source) {
  // A Variant that is not a string and not Empty counts as naming a source.
  if (source.IsEmpty()) return false;
  const std::u16string* text = source.IfString();
  return text == nullptr || !text->empty();
}

// Sizes and positions never pass kLargestSize: WriteAtPosition, PutPosition's Int32 argument and
// Write's sharing check keep them there. So this cast does not wrap.
std::int32_t AsInt32(std::size_t value) {
  return static_cast<std::int32_t>(value);
}

}  // namespace

// codec_ stays empty until Codec() first needs it, or until Charset is set.
CharsetStream::CharsetStream()
    : type_(kTypeText),
      mode_(kModeUnknown),
      lineSeparator_(kSeparatorCrLf),
      charsetName_(u"Unicode") {}

std::span<const Member> CharsetStream::Members() const {
  using enum MemberKind;
  // Built once and shared by every instance. Index builds its lookup from this table once as well.
  static const std::vector<Member> members = {
      {"Type", PropertyGet, {}, ValueKind::Int32, kTypeGet},
      {"Type", PropertyPut, {{ValueKind::Int32}}, ValueKind::Void, kTypePut},
      {"Mode", PropertyGet, {}, ValueKind::Int32, kModeGet},
      {"Mode", PropertyPut, {{ValueKind::Int32}}, ValueKind::Void, kModePut},
      {"Charset", PropertyGet, {}, ValueKind::String, kCharsetGet},
      {"Charset", PropertyPut, {{ValueKind::String}}, ValueKind::Void, kCharsetPut},
      {"LineSeparator", PropertyGet, {}, ValueKind::Int32, kLineSeparatorGet},
      {"LineSeparator", PropertyPut, {{ValueKind::Int32}}, ValueKind::Void, kLineSeparatorPut},
      {"State", PropertyGet, {}, ValueKind::Int32, kStateGet},
      {"Position", PropertyGet, {}, ValueKind::Int32, kPositionGet},
      {"Position", PropertyPut, {{ValueKind::Int32}}, ValueKind::Void, kPositionPut},
      {"Size", PropertyGet, {}, ValueKind::Int32, kSizeGet},
      {"EOS", PropertyGet, {}, ValueKind::Bool, kEosGet},
      // Open(Source, Mode, Options, UserName, Password), all optional.
      {"Open",
       Method,
       {{ValueKind::Variant, true},
        {ValueKind::Int32, true},
        {ValueKind::Int32, true},
        {ValueKind::String, true},
        {ValueKind::String, true}},
       ValueKind::Void,
       kOpen},
      {"Close", Method, {}, ValueKind::Void, kClose},
      // The buffer is a Variant so that a wrong kind is this stream's error, not a coercion's.
      {"Write", Method, {{ValueKind::Variant}}, ValueKind::Void, kWrite},
      {"Read", Method, {{ValueKind::Int32, true}}, ValueKind::ByteArray, kRead},
      {"ReadText", Method, {{ValueKind::Int32, true}}, ValueKind::String, kReadText},
      {"WriteText",
       Method,
       {{ValueKind::String}, {ValueKind::Int32, true}},
       ValueKind::Void,
       kWriteText},
  };
  return members;
}

const MemberIndex* CharsetStream::Index() const {
  static const MemberIndex index(Members());
  return &index;
}

Variant CharsetStream::Invoke(const Member& member, const Arguments& arguments) {
  switch (member.id) {
    case kTypeGet:
      return Variant(type_);
    case kTypePut:
      return PutType(arguments.Int32(0));
    case kModeGet:
      return Variant(mode_);
    case kModePut:
      return PutMode(arguments.Int32(0));
    case kCharsetGet:
      return Variant(charsetName_);
    case kCharsetPut:
      return PutCharset(arguments.String(0));
    case kLineSeparatorGet:
      return Variant(lineSeparator_);
    case kLineSeparatorPut:
      return PutLineSeparator(arguments.Int32(0));
    case kStateGet:
      return Variant(std::int32_t{open_ ? 1 : 0});
    case kPositionGet:
      RequireOpen();
      return Variant(AsInt32(position_));
    case kPositionPut:
      return PutPosition(arguments.Int32(0));
    case kSizeGet:
      RequireOpen();
      return Variant(AsInt32(Stored().size()));
    case kEosGet:
      RequireOpen();
      // position_ never exceeds the size, because PutPosition extends the stream before it moves
      // past the end.
      return Variant(position_ >= Stored().size());
    case kOpen:
      return Open(arguments);
    case kClose:
      return Close();
    case kWrite:
      return Write(arguments);
    case kRead:
      return Read(arguments);
    case kReadText:
      return ReadText(arguments);
    case kWriteText:
      return WriteText(arguments);
    default:
      throw AutomationError::WithOutcome(CallOutcome::MemberNotFound);
  }
}

Variant CharsetStream::PutType(std::int32_t type) {
  if (type != kTypeBinary && type != kTypeText) Raise(kInvalidArgument);
  // Switching between bytes and text is only defined at the start of the stream.
  if (open_ && position_ != 0) Raise(kNotAllowedInContext);
  type_ = type;
  return {};
}

Variant CharsetStream::PutMode(std::int32_t mode) {
  if (open_) Raise(kObjectOpen);
  if (!IsValidMode(mode)) Raise(kInvalidArgument);
  mode_ = mode;
  return {};
}

Variant CharsetStream::PutCharset(const std::u16string& name) {
  if (open_ && position_ != 0) Raise(kNotAllowedInContext);
  // The codec is built before any field changes, so an unknown name leaves both codec_ and
  // charsetName_ as they were.
  std::optional<CharsetCodec> codec = CharsetCodec::ForName(std::u16string_view(name));
  if (!codec) Raise(kInvalidArgument);
  codec_ = std::move(codec);
  charsetName_ = name;
  return {};
}

Variant CharsetStream::PutLineSeparator(std::int32_t separator) {
  if (separator != kSeparatorCrLf && separator != kSeparatorLf && separator != kSeparatorCr) {
    Raise(kInvalidArgument);
  }
  lineSeparator_ = separator;
  return {};
}

Variant CharsetStream::PutPosition(std::int32_t position) {
  RequireOpen();
  if (position < 0) Raise(kInvalidArgument);
  const auto newPosition = static_cast<std::size_t>(position);
  // Moving past the end needs write access and fills the gap with zeros. At Size 10, setting
  // Position to 15 appends five zero bytes. Editable unshares written_ first.
  if (newPosition > Stored().size()) {
    RequireWritable();
    Editable().resize(newPosition, 0);
  }
  position_ = newPosition;
  return {};
}

Variant CharsetStream::Open(const Arguments& arguments) {
  if (open_) Raise(kObjectOpen);
  // The Source check and the mode check both come before open_ is set, so a refused Open leaves
  // the stream closed with its Mode unchanged.
  if (NamesASource(arguments.Value(0))) Raise(kNotCapable);
  if (arguments.Given(1)) {
    const std::int32_t mode = arguments.Int32(1);
    if (!IsValidMode(mode)) Raise(kInvalidArgument);
    mode_ = mode;
  }
  open_ = true;
  // Both stores are emptied, so Stored() starts empty.
  bytes_.clear();
  written_ = SharedBytes();
  position_ = 0;
  return {};
}

Variant CharsetStream::Close() {
  RequireOpen();
  open_ = false;
  std::vector<std::uint8_t>().swap(bytes_);  // gives the memory back, not just the contents
  written_ = SharedBytes();
  position_ = 0;
  return {};
}

Variant CharsetStream::Write(const Arguments& arguments) {
  RequireOpen();
  if (type_ != kTypeBinary) Raise(kInvalidArgument);
  RequireWritable();
  const SharedBytes* bytes = arguments.Value(0).IfSharedBytes();
  if (bytes == nullptr) Raise(kInvalidArgument);
  // Sharing happens only when the stream is empty, which also means position_ is 0. An empty
  // array, or one over kLargestSize, takes the copying path: the empty one writes nothing, and the
  // oversized one raises in WriteAtPosition.
  if (Stored().empty() && !bytes->empty() && bytes->size() <= kLargestSize) {
    // The usual first write of a stream: its bytes are the array's own, shared, not copied.
    position_ = bytes->size();
    written_ = *bytes;
    return {};
  }
  WriteAtPosition(bytes->get());
  return {};
}

Variant CharsetStream::Read(const Arguments& arguments) {
  RequireOpen();
  RequireType(kTypeBinary);
  RequireReadable();
  // Example: with 3 bytes left, Read(5) takes 3 and Read() takes all 3. Read(-2) is refused.
  const std::int32_t count = arguments.Given(0) ? arguments.Int32(0) : kReadAll;
  if (count < kReadAll) Raise(kInvalidArgument);
  const std::span<const std::uint8_t> rest = Rest();
  const std::size_t taken =
      count == kReadAll ? rest.size() : std::min(rest.size(), static_cast<std::size_t>(count));
  // Being at position 0 and taking all the rest means taking the whole stream. In that case the
  // very array that was written is handed back, with no copy.
  if (position_ == 0 && taken == rest.size() && !written_.empty()) {
    // All of an array kept as written: its own bytes, shared.
    position_ = taken;
    return Variant(written_);
  }
  Bytes out(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
  position_ += taken;
  return Variant(std::move(out));
}

Variant CharsetStream::ReadText(const Arguments& arguments) {
  RequireOpen();
  RequireType(kTypeText);
  RequireReadable();
  const std::int32_t count = arguments.Given(0) ? arguments.Int32(0) : kReadAll;
  if (count < kReadLine) Raise(kInvalidArgument);
  // Count 0 returns before the codec is made, so neither the position nor a byte-order mark is
  // touched.
  if (count == 0) return Variant(std::u16string());

  CharsetCodec& codec = Codec();
  std::span<const std::uint8_t> rest = Rest();
  // A byte-order mark at the start of the stream says how the text is stored; it is not text.
  const std::size_t mark = position_ == 0 ? codec.ByteOrderMarkLength(rest) : 0;
  rest = rest.subspan(mark);

  if (count == kReadAll) {
    // Everything after the mark is consumed, so the position jumps to the end, whatever the mark's
    // length.
    std::u16string text = codec.Decode(rest);
    position_ = Stored().size();
    return Variant(std::move(text));
  }
  // Example: a UTF-8 stream at position 0 that begins with its mark and then "ab". ReadText(2)
  // skips 3 mark bytes and decodes 2 more, so position_ becomes 3 + 2 = 5.
  CharsetCodec::Partial partial =
      count == kReadLine ? codec.DecodeLine(rest, LineSeparatorText())
                         : codec.DecodeCharacters(rest, static_cast<std::size_t>(count));
  position_ += mark + partial.bytesRead;
  return Variant(std::move(partial.text));
}

Variant CharsetStream::WriteText(const Arguments& arguments) {
  RequireOpen();
  RequireType(kTypeText);
  RequireWritable();
  const std::int32_t options = arguments.Given(1) ? arguments.Int32(1) : kWriteChar;
  if (options != kWriteChar && options != kWriteLine) Raise(kInvalidArgument);

  std::u16string text = arguments.String(0);
  // The separator is added before encoding, so WriteText("x", 1) with CR LF encodes "x\r\n". Empty
  // text with option 0 writes nothing, and no mark either.
  if (options == kWriteLine) text += LineSeparatorText();
  if (text.empty()) return {};

  CharsetCodec& codec = Codec();
  std::vector<std::uint8_t> encoded = codec.Encode(text);
  // The mark is added only at position 0. Writing at 0 into a stream that already holds text
  // overwrites its start, including any earlier mark, with mark plus text.
  if (position_ == 0) {
    const std::span<const std::uint8_t> mark = codec.ByteOrderMark();
    encoded.insert(encoded.begin(), mark.begin(), mark.end());
  }
  WriteAtPosition(encoded);
  return {};
}

void CharsetStream::RequireOpen() const {
  if (!open_) Raise(kObjectClosed);
}

void CharsetStream::RequireType(std::int32_t type) const {
  if (type_ != type) Raise(kNotAllowedInContext);
}

void CharsetStream::RequireReadable() const {
  if ((mode_ & kAccessMask) == kAccessWrite) Raise(kNotAllowedInContext);
}

void CharsetStream::RequireWritable() const {
  if ((mode_ & kAccessMask) == kAccessRead) Raise(kNotAllowedInContext);
}

void CharsetStream::WriteAtPosition(std::span<const std::uint8_t> bytes) {
  // Written as a subtraction so that the check itself cannot overflow. It relies on position_
  // never exceeding kLargestSize.
  if (bytes.size() > kLargestSize - position_) Raise(kInvalidArgument);
  std::vector<std::uint8_t>& stored = Editable();
  // Over the bytes already there, then beyond the end; one pass over the new bytes.
  const std::size_t over = std::min(bytes.size(), stored.size() - position_);
  const auto at = stored.begin() + static_cast<std::ptrdiff_t>(position_);
  std::copy_n(bytes.begin(), over, at);
  stored.insert(stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(over), bytes.end());
  position_ += bytes.size();
}

std::span<const std::uint8_t> CharsetStream::Rest() const {
  return Stored().subspan(position_);
}

std::span<const std::uint8_t> CharsetStream::Stored() const {
  // written_ is non-empty only while bytes_ is empty, so whichever store is non-empty holds the
  // whole content.
  if (!written_.empty()) return written_.get();
  return bytes_;
}

std::vector<std::uint8_t>& CharsetStream::Editable() {
  // Release moves the shared bytes into a vector owned by the stream. Resetting written_ then
  // keeps just one store holding the content.
  if (!written_.empty()) {
    bytes_ = written_.Release();
    written_ = SharedBytes();
  }
  return bytes_;
}

std::u16string_view CharsetStream::LineSeparatorText() const {
  switch (lineSeparator_) {
    case kSeparatorLf:
      return u"\n";
    case kSeparatorCr:
      return u"\r";
    default:
      // The default covers -1 (CR LF). PutLineSeparator admits only the three values, so no other
      // value reaches here.
      return u"\r\n";
  }
}

CharsetCodec& CharsetStream::Codec() {
  if (!codec_) codec_ = CharsetCodec::ForName(std::u16string_view(charsetName_));
  // The name was accepted when it was set, and the name at creation is always known.
  if (!codec_) Raise(kInvalidArgument);
  return *codec_;
}

}  // namespace kelvaro::platform
