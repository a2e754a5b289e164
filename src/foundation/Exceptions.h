#pragma once

#include <stdexcept>
#include <string>

namespace quillon {

// Base of every error the program raises. The message is the user-facing text.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that does not convert to the value asked for (dates, numbers).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failed call into the operating system; carries the system's error code.
class EOSError : public Exception {
public:
    EOSError(const std::string& message, int errorCode)
        : Exception(message), errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

}  // namespace quillon
