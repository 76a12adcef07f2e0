/*
 * Maps each named result code to a fixed English sentence through one switch, and falls back to a
 * text with the bare number for other values. It keeps no state and the sentences are not passed
 * through translation.
 */
#include "platform/registry/status.h"

namespace qb::registry {

QString StatusText(Status status) {
    // There is no default label, so compilers that check switches over enumerations can warn when
    // a new code has no text here; until it gets one, it falls through to the numbered text.
    switch (status) {
    case Status::ERROR_SUCCESS:
        return QStringLiteral("The operation completed successfully.");
    case Status::ERROR_INVALID_FUNCTION:
        return QStringLiteral("Incorrect function.");
    case Status::ERROR_FILE_NOT_FOUND:
        return QStringLiteral("The system cannot find the file specified.");
    case Status::ERROR_ACCESS_DENIED:
        return QStringLiteral("Access is denied.");
    case Status::ERROR_INVALID_HANDLE:
        return QStringLiteral("The handle is invalid.");
    case Status::ERROR_NOT_ENOUGH_MEMORY:
        return QStringLiteral("Not enough memory resources are available to process this command.");
    case Status::ERROR_INVALID_PARAMETER:
        return QStringLiteral("The parameter is incorrect.");
    case Status::ERROR_BUSY:
        return QStringLiteral("The requested resource is in use.");
    case Status::ERROR_MORE_DATA:
        return QStringLiteral("More data is available.");
    case Status::ERROR_NO_MORE_ITEMS:
        return QStringLiteral("No more data is available.");
    case Status::ERROR_BADDB:
        return QStringLiteral("The configuration registry database is corrupt.");
    case Status::ERROR_BADKEY:
        return QStringLiteral("The configuration registry key is invalid.");
    case Status::ERROR_CANTOPEN:
        return QStringLiteral("The configuration registry key could not be opened.");
    case Status::ERROR_CANTREAD:
        return QStringLiteral("The configuration registry key could not be read.");
    case Status::ERROR_CANTWRITE:
        return QStringLiteral("The configuration registry key could not be written.");
    }
    // An enumeration with a fixed underlying type can hold numbers without a name: a Status cast
    // from 3 arrives here and gives "Unknown error 3."
    return QStringLiteral("Unknown error %1.").arg(static_cast<std::int32_t>(status));
}

} // namespace qb::registry
