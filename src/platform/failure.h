#pragma once
// A run-time failure: an exception carrying the error number that the
// program's failure reports show. Every layer throws this and nothing else.

#include <QString>
#include <exception>
#include <string>

namespace platform {

class Failure : public std::exception {
public:
    explicit Failure(long number, QString detail = {});

    long number() const noexcept { return m_number; }
    // What went wrong in the words of the failing operation; kept for
    // diagnostics only, never shown in place of the standard description.
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_what.c_str(); }
    // The first handler the failure passed through without being reported
    // there (a procedure inside an open transaction); empty until then.
    const QString& location() const noexcept { return m_location; }
    void setLocation(const QString& location) { m_location = location; }

private:
    long m_number;
    QString m_detail;
    QString m_location;
    std::string m_what;
};

// Numbers of the failures raised outside the database layer.
namespace errnum {
inline constexpr long InvalidCall = 5;  // invalid procedure call or argument
inline constexpr long Overflow = 6;
inline constexpr long OutOfMemory = 7;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long TypeMismatch = 13;
inline constexpr long InternalError = 51;  // anything that is not a Failure
inline constexpr long FileNotFound = 53;
inline constexpr long DeviceIo = 57;
inline constexpr long FileExists = 58;
inline constexpr long DiskFull = 61;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathFileAccess = 75;
inline constexpr long PathNotFound = 76;
inline constexpr long ObjectNotSet = 91;
inline constexpr long InvalidPropertyValue = 380;
inline constexpr long ElementNotFound = 35601;
inline constexpr long KeyNotUnique = 35602;
// Opening a file with the desktop's application; the program's own numbers.
inline constexpr long NoAssociatedApp = 1001;  // no application for the file's type
inline constexpr long NoOpener = 1002;         // xdg-utils is not installed
inline constexpr long OpenerFailed = 1003;     // the opener or the application failed
inline constexpr long FileUnreadable = 1004;   // the file may not be read
}  // namespace errnum

// The standard description of an error number, from our own table; a number
// the table does not know gets the generic text.
QString ErrorDescription(long number);
QString GenericErrorDescription();

// Turns whatever an operation let through into its error number.
long ErrorNumberOf(const std::exception& e) noexcept;

}  // namespace platform
