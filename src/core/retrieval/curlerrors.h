#pragma once

#include <QString>

// libcurl's result codes in the program's network error numbering (socketerrors.h). Takes the code as
// an int so that callers need not see libcurl's headers. `osErrno` is CURLINFO_OS_ERRNO, used where
// the code only says "the socket failed" (0 when unknown).
int SocketErrorFromCurl(int curlCode, long osErrno = 0);

// The message a failed transfer reports: the description, then " # " and the error number, which the
// accounts read back to pick the catalogue's wording ("WINSOCK.<number>"). A "#" inside the
// description would be taken for the number, so it is dropped.
QString NetworkErrorMessage(const QString &description, int number);
