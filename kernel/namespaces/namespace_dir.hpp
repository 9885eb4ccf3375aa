#pragma once

#include "kernel/failure.hpp"

#include <string>
#include <vector>

// The entry names of a directory, without "." and "..", sorted byte by byte as unsigned
// values. The whole directory is read first, then each entry's status is asked without
// following links: an entry that vanished meanwhile is dropped, any other failure fails
// the listing.
[[nodiscard]] Result<std::vector<std::string>> listNamespaceEntries(const std::string& directory);
