#pragma once

#include <QString>
#include <stdexcept>

namespace velmora::core {

// Base of the system's data and parse errors: an exception carrying the
// message text that a command shows or logs at its boundary.
class EVelmoraException : public std::runtime_error
{
public:
    explicit EVelmoraException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A text that does not convert to the number, boolean, float or colour asked for.
class EConvertError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// A file that cannot be opened, created, read or written.
class EFileError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

} // namespace velmora::core
