/*
 * Translates libcurl result codes into the program's own network error numbers and builds the
 * message text that carries such a number at its end. The mapping is one switch over the code.
 * Failed connects, sends and receives also look at the operating system's errno, while the other
 * cases go by the code alone. Neither function keeps state, and the caller passes the number from
 * the first into the second.
 */
#include "retrieval/curlerrors.h"

#include "retrieval/socketerrors.h"

#include <curl/curl.h>

int SocketErrorFromCurl(int curlCode, long osErrno) {
    // The fallback wins when the errno maps to "no error" or to the unexpected-error number, so a
    // failed connect, send or receive never comes out as kSocketNoError.
    const auto fromErrno = [osErrno](int fallback) {
        const int mapped = SocketErrorFromErrno(int(osErrno));
        return mapped == kSocketNoError || mapped == kUnexpectedNetworkError ? fallback : mapped;
    };
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        return kSocketNoError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return kInvalidAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kProxyHostNotFound;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kWsaHostNotFound;
    case CURLE_COULDNT_CONNECT:
        return fromErrno(kWsaConnectionRefused);
    case CURLE_PROXY:
        return kProxyRefused;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
        return kLoginDenied;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_GOT_NOTHING:
        return kMalformedReply;
    case CURLE_PARTIAL_FILE:
        return kWsaConnectionAborted;
    // Our write callback refuses a body only when it outgrows the limit.
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        return kReplyTooLarge;
    case CURLE_OUT_OF_MEMORY:
        return kWsaNoBufferSpace;
    case CURLE_OPERATION_TIMEDOUT:
        return kWsaTimedOut;
    case CURLE_INTERFACE_FAILED:
        return kWsaAddressNotAvailable;
    case CURLE_ABORTED_BY_CALLBACK:
        return kTransferAborted;
    case CURLE_TOO_MANY_REDIRECTS:
        return kTooManyRedirects;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return fromErrno(kWsaConnectionReset);
    case CURLE_SSL_CONNECT_ERROR:
        return kTlsHandshakeFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kCertificateNotTrusted;
    // Engine, cipher, client certificate and CA or CRL file troubles get their own number, apart
    // from the group above, where the peer's certificate was refused.
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CLIENTCERT:
        return kTlsSetupFailed;
    default:
        return kUnexpectedNetworkError;
    }
}

// The second simplified() closes the gap a removed "#" leaves: "a # b" with number 7 becomes "a
// b", then "a b", and the result is "a b # 7".
QString NetworkErrorMessage(const QString &description, int number) {
    QString text = description.simplified();
    text.remove(QLatin1Char('#'));
    return text.simplified() + QStringLiteral(" # ") + QString::number(number);
}
