#include "kernel/error_text.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Descriptions stop at 132; later numbers read as bare numbers so that the text does not
// depend on the C library's version.
constexpr int firstUndescribed = 133;

std::string numberOnly(int errorNumber) {
    return "errno " + std::to_string(errorNumber);
}

} // namespace

std::string systemErrorText(int errorNumber) {
    if (errorNumber < 0 || errorNumber >= firstUndescribed) return numberOnly(errorNumber);
    if (errorNumber == ESTALE) return "stale NFS file handle";
    // The locale-independent table: null where the number has no description.
    const char* description = strerrordesc_np(errorNumber);
    if (description == nullptr) return numberOnly(errorNumber);
    std::string text(description);
    if (text.empty() || text.starts_with("Unknown error")) return numberOnly(errorNumber);
    // "RFS" is an acronym and keeps its capitals.
    if (errorNumber == EDOTDOT) return text;
    // ASCII only, so that no locale can change the result.
    if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}
