// Shipped data in a test's working folder: a link to a fresh copy, never to the source.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace plat::testing {

// Copies the file or folder `source` into this process's copies folder (beside the working
// folder, emptied before each test) and makes `link` a link to that copy, so what a test
// writes, renames or removes through the link never reaches `source`. Throws
// std::filesystem::filesystem_error when the copy or the link cannot be made (`link` exists).
void linkToCopy(const std::filesystem::path& source, const std::filesystem::path& link);
// The same, with the error in `error` in place of a throw.
void linkToCopy(const std::filesystem::path& source, const std::filesystem::path& link,
                std::error_code& error) noexcept;

// The folder that holds this process's copies.
std::string copiesFolder();
// Removes every copy (the links to them are the working folder's).
void removeCopies();

} // namespace plat::testing
