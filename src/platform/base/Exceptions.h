#pragma once
// The class library's exception hierarchy. Messages are byte strings in the system code page,
// as every text of the system is; what() hands out the same bytes.

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tv {

class Exception : public std::exception {
public:
    explicit Exception(std::string message, int helpContext = 0)
        : message_(std::move(message)), helpContext_(helpContext) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string m) { message_ = std::move(m); }
    int HelpContext() const noexcept { return helpContext_; }
    // The class name as the error box shows it ("EConvertError").
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
    int helpContext_;
};

#define TV_DECLARE_EXCEPTION(Name, Base)                                  \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    };

// The silent abort: leaves the current operation without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAbort"; }
};

TV_DECLARE_EXCEPTION(EConvertError, Exception)
// A failed file operation; ErrorCode is the system's error number (0 when none was given).
class EInOutError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EInOutError"; }
    int ErrorCode() const noexcept { return errorCode_; }
    void SetErrorCode(int code) noexcept { errorCode_ = code; }

private:
    int errorCode_ = 0;
};
TV_DECLARE_EXCEPTION(EFOpenError, Exception)
TV_DECLARE_EXCEPTION(EFCreateError, Exception)
TV_DECLARE_EXCEPTION(EListError, Exception)
TV_DECLARE_EXCEPTION(EVariantError, Exception)
TV_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
TV_DECLARE_EXCEPTION(EVariantDispatchError, EVariantError)
// Malformed input to one of the binary decoders (Variant wire format, data packets).
TV_DECLARE_EXCEPTION(EDecodeError, Exception)
TV_DECLARE_EXCEPTION(EOleError, Exception)
TV_DECLARE_EXCEPTION(EDatabaseError, Exception)
TV_DECLARE_EXCEPTION(EXmlError, Exception)

// The settings stores (INI files and the registry stand-in).
TV_DECLARE_EXCEPTION(EIniFileException, Exception)
TV_DECLARE_EXCEPTION(ERegistryException, Exception)

// A failed operating-system call with the system's error code (errno).
class EOSError : public Exception {
public:
    EOSError(std::string message, long errorCode)
        : Exception(std::move(message)), errorCode_(errorCode) {}
    long ErrorCode() const noexcept { return errorCode_; }
    const char* ClassName() const noexcept override { return "EOSError"; }

private:
    long errorCode_;
};

// One native error of a database engine error.
struct TDBError {
    long ErrorCode = 0;
    long NativeError = 0;
    std::string Message;
};

// A database engine error carrying the engine's list of native errors.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(std::string message, std::vector<TDBError> errors)
        : EDatabaseError(std::move(message)), errors_(std::move(errors)) {}
    const std::vector<TDBError>& Errors() const noexcept { return errors_; }
    int ErrorCount() const noexcept { return static_cast<int>(errors_.size()); }
    const char* ClassName() const noexcept override { return "EDBEngineError"; }

private:
    std::vector<TDBError> errors_;
};

// An error raised by an operating-system or automation call, with its code.
class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, long errorCode)
        : EOleError(std::move(message)), errorCode_(errorCode) {}
    long ErrorCode() const noexcept { return errorCode_; }
    const char* ClassName() const noexcept override { return "EOleSysError"; }

private:
    long errorCode_;
};

// An error reported by an automation server: the server's message and the source it names.
class EOleException : public EOleSysError {
public:
    EOleException(std::string message, long errorCode, std::string source = {})
        : EOleSysError(std::move(message), errorCode), source_(std::move(source)) {}
    const std::string& Source() const noexcept { return source_; }
    const char* ClassName() const noexcept override { return "EOleException"; }

private:
    std::string source_;
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// Error codes the automation layer raises, with the class library's values.
inline constexpr long kInvalidClassString = 0x800401F3L;   // CO_E_CLASSSTRING
inline constexpr long kUnknownName = 0x80020006L;          // DISP_E_UNKNOWNNAME
inline constexpr long kBadParamCount = 0x8002000EL;        // DISP_E_BADPARAMCOUNT
inline constexpr long kDispException = 0x80020009L;        // DISP_E_EXCEPTION

}  // namespace tv
