#pragma once

#include <string>

// The system's description of an error number, first letter in lower case; numbers
// without a description read "errno N".
[[nodiscard]] std::string systemErrorText(int errorNumber);
