#include "http/winhttp_error.hpp"

#include "common/win_error.hpp"

#include <winhttp.h>
#include <winsock2.h>

namespace frameloft::http {
namespace {

// For the system that has no text of its own for a code: Wine's winhttp.dll
// carries no message table, and its table has none for a socket time-out.
const char* own_reason(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: // Wine passes some socket errors through as they are
        return "operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "host name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return "connection refused or unreachable";
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return "connection reset or closed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return "invalid server response";
    case ERROR_WINHTTP_SECURE_FAILURE:
        return "TLS certificate or connection failure";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return "certificate does not match the host name";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return "certificate expired or not yet valid";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        return "certificate issued by an untrusted authority";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return "certificate revoked";
    case ERROR_WINHTTP_INVALID_URL:
        return "invalid URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return "unsupported URL scheme";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        return "operation cancelled";
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
        return "header not found";
    default:
        return "WinHTTP error";
    }
}

} // namespace

Error winhttp_error(const char* what, DWORD code)
{
    return system_error(code, own_reason(code)).context(what);
}

} // namespace frameloft::http
