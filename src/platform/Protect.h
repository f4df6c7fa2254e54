#pragma once

#include <QString>

#include <optional>

namespace platform {

// Protects a secret for this machine (the settings file's passwords): the result is Base64 text
// that only this machine can turn back. The key is derived from the machine's identity.
QString protectText(const QString &plain);
// The protected text turned back, or nothing when it is not a text protected on this machine.
std::optional<QString> unprotectText(const QString &protectedText);
// A value that does not unprotect is taken as the secret itself (files written by hand).
QString unprotectOrSame(const QString &value);

} // namespace platform
