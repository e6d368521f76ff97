#pragma once
// Error classes of the core. User-facing failures carry the fixed Japanese message as what().

#include <stdexcept>
#include <string>

namespace veritan {

// Base of every error the core raises on purpose.
class VeritanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A mandatory data file is missing: the message is the path followed by "が存在しません。".
class EFileNotFound : public VeritanError {
public:
    explicit EFileNotFound(const std::string& path);
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A management-information structure is inconsistent or missing.
class EStructureErrorException : public VeritanError {
public:
    using VeritanError::VeritanError;
};

// A long operation was stopped because its caller asked it to (the user's stop button).
class EOperationCancelled : public VeritanError {
public:
    EOperationCancelled() : VeritanError("データの読み込みを中止しました。") {}
};

// Relations between documents could not be built.
class ERelationError : public VeritanError {
public:
    using VeritanError::VeritanError;
};

} // namespace veritan
