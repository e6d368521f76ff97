/*
 * Builds the missing-file message from the path and keeps the path for callers.
 */
#include "base/Errors.h"

namespace veritan {

EFileNotFound::EFileNotFound(const std::string& path) : VeritanError(path + "が存在しません。"), m_path(path) {}

} // namespace veritan
