// The error numbers the HTTP request object raises: the platform's WinHTTP error numbers, plus the
// plain platform number for an invalid argument. A failed transfer reports one of these; 0 means
// success.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvaro::platform::winhttp {

inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kInvalidParameter = 87;  // an argument out of its range

inline constexpr std::int32_t kTimeout = 12002;               // resolve, connect, send or receive
inline constexpr std::int32_t kInternalError = 12004;         // anything libcurl reports otherwise
inline constexpr std::int32_t kInvalidUrl = 12005;            // no host, bad port, malformed
inline constexpr std::int32_t kUnrecognisedScheme = 12006;    // neither http nor https
inline constexpr std::int32_t kNameNotResolved = 12007;       // host or proxy name unknown
inline constexpr std::int32_t kOperationCancelled = 12017;    // the request was aborted
inline constexpr std::int32_t kIncorrectHandleState = 12019;  // called in the wrong state
inline constexpr std::int32_t kCannotConnect = 12029;         // connection refused or unreachable
inline constexpr std::int32_t kConnectionError = 12030;       // connection reset or closed early
inline constexpr std::int32_t kClientCertificateNeeded = 12044;  // client certificate unusable
// "Returned by the HttpRequest object if a requested operation cannot be performed before calling
// the Open method." / "... before calling the Send method." (WinHTTP error messages.)
inline constexpr std::int32_t kCannotCallBeforeOpen = 12100;
inline constexpr std::int32_t kCannotCallBeforeSend = 12101;
inline constexpr std::int32_t kHeaderNotFound = 12150;  // GetResponseHeader found no such header
inline constexpr std::int32_t kInvalidServerResponse = 12152;  // the answer is not HTTP
inline constexpr std::int32_t kInvalidHeader = 12153;          // a request header is refused
inline constexpr std::int32_t kRedirectFailed = 12156;         // more redirects than allowed
inline constexpr std::int32_t kSecureFailure = 12175;          // TLS handshake or certificate
inline constexpr std::int32_t kHeaderSizeOverflow = 12182;     // response header section too big
// Trailers of a chunked answer too big: "an overflow condition is encountered in the course of
// parsing chunked encoding".
inline constexpr std::int32_t kChunkedEncodingHeaderSizeOverflow = 12183;
inline constexpr std::int32_t kResponseOverflow = 12184;  // response body over the cap

// Reading the response of an asynchronous request that has not completed: the platform's
// "data not yet available" status (E_PENDING), which is not a WinHTTP number.
inline constexpr std::int32_t kPending = static_cast<std::int32_t>(0x8000000AU);

// Every number above with the platform's name for it and the message raised with it.
struct WinHttpError {
  std::int32_t code;
  std::string_view name;
  std::u16string_view message;
};

inline constexpr WinHttpError kWinHttpErrors[] = {
    {kInvalidParameter, "ERROR_INVALID_PARAMETER", u"The parameter is incorrect."},
    {kTimeout, "ERROR_WINHTTP_TIMEOUT", u"The operation timed out"},
    {kInternalError, "ERROR_WINHTTP_INTERNAL_ERROR",
     u"An internal error occurred in the HTTP request object"},
    {kInvalidUrl, "ERROR_WINHTTP_INVALID_URL", u"The URL is invalid"},
    {kUnrecognisedScheme, "ERROR_WINHTTP_UNRECOGNIZED_SCHEME",
     u"The URL does not use a recognized protocol"},
    {kNameNotResolved, "ERROR_WINHTTP_NAME_NOT_RESOLVED",
     u"The server name or address could not be resolved"},
    {kOperationCancelled, "ERROR_WINHTTP_OPERATION_CANCELLED", u"The operation has been canceled"},
    {kIncorrectHandleState, "ERROR_WINHTTP_INCORRECT_HANDLE_STATE",
     u"The operation cannot be carried out because the request is not in the correct state"},
    {kCannotConnect, "ERROR_WINHTTP_CANNOT_CONNECT",
     u"A connection with the server could not be established"},
    {kConnectionError, "ERROR_WINHTTP_CONNECTION_ERROR",
     u"The connection with the server was terminated abnormally"},
    {kClientCertificateNeeded, "ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED",
     u"A certificate is required to complete client authentication"},
    {kCannotCallBeforeOpen, "ERROR_WINHTTP_CANNOT_CALL_BEFORE_OPEN",
     u"The operation cannot be carried out before the Open method is called"},
    {kCannotCallBeforeSend, "ERROR_WINHTTP_CANNOT_CALL_BEFORE_SEND",
     u"The operation cannot be carried out before the Send method is called"},
    {kHeaderNotFound, "ERROR_WINHTTP_HEADER_NOT_FOUND",
     u"The requested header could not be located"},
    {kInvalidServerResponse, "ERROR_WINHTTP_INVALID_SERVER_RESPONSE",
     u"The server returned an invalid or unrecognized response"},
    {kInvalidHeader, "ERROR_WINHTTP_INVALID_HEADER", u"The header could not be added"},
    {kRedirectFailed, "ERROR_WINHTTP_REDIRECT_FAILED",
     u"The redirection failed because either the scheme changed or all attempts made to redirect "
     u"failed"},
    {kSecureFailure, "ERROR_WINHTTP_SECURE_FAILURE", u"A security error occurred"},
    {kHeaderSizeOverflow, "ERROR_WINHTTP_HEADER_SIZE_OVERFLOW",
     u"The response headers exceeded the size limit of the request object"},
    {kChunkedEncodingHeaderSizeOverflow, "ERROR_WINHTTP_CHUNKED_ENCODING_HEADER_SIZE_OVERFLOW",
     u"The trailers of a chunked response exceeded the size limit of the request object"},
    {kResponseOverflow, "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW",
     u"The response exceeded the size limit of the request object"},
    {kPending, "E_PENDING", u"The data necessary to complete this operation is not yet available."},
};

// The message raised with `code`; a number not in the table gets a general one.
constexpr std::u16string_view MessageOf(std::int32_t code) {
  for (const WinHttpError& error : kWinHttpErrors) {
    if (error.code == code) return error.message;
  }
  return u"The HTTP request failed";
}

// The HRESULT form in which the platform object hands an error number to its caller: a platform
// error number (1 to 0xFFFF: 87 and the WinHTTP numbers) as 0x8007xxxx with the number in the low
// 16 bits (12029 gives 0x80072EFD, 87 gives 0x80070057); kPending and other values that already
// are HRESULTs stay as they are; 0 stays 0.
constexpr std::int32_t HResultOf(std::int32_t code) {
  if (code <= 0 || code > 0xFFFF) return code;
  return static_cast<std::int32_t>(0x80070000U | static_cast<std::uint32_t>(code));
}

}  // namespace kelvaro::platform::winhttp
