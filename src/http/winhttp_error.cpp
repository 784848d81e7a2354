#include "http/winhttp_error.hpp"

#include "common/win_error.hpp"

#include <winhttp.h>
#include <winsock2.h>

#include <string>

namespace frameloft::http {
namespace {

const char* reason(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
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
    // Wine passes some socket errors through as they are.
    case WSAETIMEDOUT:
        return "operation timed out";
    case WSAECONNREFUSED:
        return "connection refused";
    case WSAECONNRESET:
        return "connection reset";
    default:
        return nullptr;
    }
}

} // namespace

Error winhttp_error(const char* what, DWORD code)
{
    if (const char* text = reason(code))
        return Error(std::string(text) + " (WinHTTP error " + std::to_string(code) + ")").context(what);
    return system_error(code).context(what);
}

} // namespace frameloft::http
