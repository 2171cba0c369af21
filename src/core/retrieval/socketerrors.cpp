/*
 * Maps errno values to the message catalogue's numbers with a single switch that keeps no state;
 * errno values that Winsock does not tell apart share one result.
 */
#include "retrieval/socketerrors.h"

#include <cerrno>

int SocketErrorFromErrno(int err)
{
    switch (err) {
    // Needs its own case: the default would report success as an unexpected error.
    case 0:
        return kSocketNoError;
    case EINTR:
        return kWsaInterrupted;
    case EACCES:
    case EPERM:
        return kWsaAccessDenied;
    case EINVAL:
        return kWsaInvalidArgument;
    // EMFILE is the limit of the process and ENFILE that of the whole system; both become 10024.
    case EMFILE:
    case ENFILE:
        return kWsaTooManyOpenSockets;
    case EAGAIN: // EWOULDBLOCK is the same value on Linux
        return kWsaWouldBlock;
    case EINPROGRESS:
        return kWsaInProgress;
    case EALREADY:
        return kWsaAlreadyInProgress;
    case ENOTSOCK:
    case EBADF:
        return kWsaNotSocket;
    case EMSGSIZE:
        return kWsaMessageTooLong;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
        return kWsaAddressFamily;
    case EADDRINUSE:
        return kWsaAddressInUse;
    case EADDRNOTAVAIL:
        return kWsaAddressNotAvailable;
    case ENETDOWN:
        return kWsaNetworkDown;
    case ENETUNREACH:
        return kWsaNetworkUnreachable;
    case ENETRESET:
        return kWsaNetworkReset;
    case ECONNABORTED:
        return kWsaConnectionAborted;
    case ECONNRESET:
    case EPIPE: // writing to a connection the peer has closed
        return kWsaConnectionReset;
    case ENOBUFS:
    case ENOMEM:
        return kWsaNoBufferSpace;
    case EISCONN:
        return kWsaAlreadyConnected;
    case ENOTCONN:
        return kWsaNotConnected;
    case ESHUTDOWN:
        return kWsaShutDown;
    case ETIMEDOUT:
        return kWsaTimedOut;
    case ECONNREFUSED:
        return kWsaConnectionRefused;
    case EHOSTDOWN:
        return kWsaHostDown;
    case EHOSTUNREACH:
        return kWsaHostUnreachable;
    // Takes every value without a case, negative ones included, so the caller always has a number
    // to look up; errnoText puts the system's own wording in front of it.
    default:
        return kUnexpectedNetworkError;
    }
}
