#pragma once

#include <QString>
#include <stdexcept>

// Errors raised inside core; each boundary catches, logs with code -999 and goes on.
class SkwError : public std::runtime_error {
public:
    explicit SkwError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A text that should have been a number (the standard integer conversion error).
class EConvertError : public SkwError {
public:
    using SkwError::SkwError;
};

// A file that could not be read or written; the message names the file.
class EFileError : public SkwError {
public:
    using SkwError::SkwError;
};
