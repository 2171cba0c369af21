#pragma once

// Network error numbers as the message catalogue knows them ("WINSOCK.<number>" in messages.bfs). The
// socket-level errors keep their Winsock numbers, so texts and logs read the same on every system; the
// network layer maps errno values and libcurl codes onto them. Errors Winsock has no number for use
// 10900-10999, a range Winsock leaves unused.
enum SocketError : int {
    kSocketNoError = 0,

    kWsaInterrupted = 10004,            // WSAEINTR
    kWsaAccessDenied = 10013,           // WSAEACCES
    kWsaInvalidArgument = 10022,        // WSAEINVAL
    kWsaTooManyOpenSockets = 10024,     // WSAEMFILE
    kWsaWouldBlock = 10035,             // WSAEWOULDBLOCK
    kWsaInProgress = 10036,             // WSAEINPROGRESS
    kWsaAlreadyInProgress = 10037,      // WSAEALREADY
    kWsaNotSocket = 10038,              // WSAENOTSOCK
    kWsaMessageTooLong = 10040,         // WSAEMSGSIZE
    kWsaAddressFamily = 10047,          // WSAEAFNOSUPPORT
    kWsaAddressInUse = 10048,           // WSAEADDRINUSE
    kWsaAddressNotAvailable = 10049,    // WSAEADDRNOTAVAIL
    kWsaNetworkDown = 10050,            // WSAENETDOWN
    kWsaNetworkUnreachable = 10051,     // WSAENETUNREACH
    kWsaNetworkReset = 10052,           // WSAENETRESET
    kWsaConnectionAborted = 10053,      // WSAECONNABORTED
    kWsaConnectionReset = 10054,        // WSAECONNRESET
    kWsaNoBufferSpace = 10055,          // WSAENOBUFS
    kWsaAlreadyConnected = 10056,       // WSAEISCONN
    kWsaNotConnected = 10057,           // WSAENOTCONN
    kWsaShutDown = 10058,               // WSAESHUTDOWN
    kWsaTimedOut = 10060,               // WSAETIMEDOUT
    kWsaConnectionRefused = 10061,      // WSAECONNREFUSED
    kWsaHostDown = 10064,               // WSAEHOSTDOWN
    kWsaHostUnreachable = 10065,        // WSAEHOSTUNREACH
    kWsaHostNotFound = 11001,           // WSAHOST_NOT_FOUND
    kWsaTryAgain = 11002,               // WSATRY_AGAIN: name server did not answer in time
    kWsaNoRecovery = 11003,             // WSANO_RECOVERY
    kWsaNoData = 11004,                 // WSANO_DATA: the name exists but has no address

    // Any failure none of the other numbers describes (an errno or library code we do not know).
    kUnexpectedNetworkError = 10900,
    kTlsHandshakeFailed = 10901,
    kCertificateNotTrusted = 10902,
    kTooManyRedirects = 10903,
    kMalformedReply = 10904,            // malformed or empty reply
    kProxyAuthenticationFailed = 10905,
    kProxyRefused = 10906,
    kTransferAborted = 10907,
    kReplyTooLarge = 10908,
    kProxyHostNotFound = 10909,
    kInvalidAddress = 10910,            // malformed URL or unsupported protocol
    kLoginDenied = 10911,               // the server refused the user name or password
    kTlsSetupFailed = 10912,            // local TLS library or certificate store unusable
};

// The catalogue number for a Linux errno value: 0 for 0, kUnexpectedNetworkError for anything that is
// no network error we know. Never 10000 + errno: Linux and Winsock numbers differ, so that would give
// a wrong text (errno 61 is ENODATA, 10061 "connection refused").
int SocketErrorFromErrno(int err);
