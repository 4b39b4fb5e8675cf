#include "plat/testing/copies.h"

#include "plat/testing/Isolation.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace plat::testing {

namespace fs = std::filesystem;

namespace {
// Outside the test harness (a benchmark): a folder of this process under the temporary folder,
// removed at exit. Never freed, so that the exit handler still finds it.
const std::string* ownCopies = nullptr;

void removeOwnCopies() {
    std::error_code ignored;
    fs::remove_all(*ownCopies, ignored);
}
} // namespace

std::string copiesFolder() {
    // A death-test child works in its parent's folder and shares its copies folder.
    std::string base = workFolder();
    if (base.empty())
        if (const char* parent = std::getenv("BRK_TEST_FOLDER"))
            base = parent;
    if (!base.empty())
        return base + "-copies";
    if (!ownCopies) {
        std::error_code error;
        fs::path temporary = fs::temp_directory_path(error);
        if (error)
            temporary = "/tmp";
        ownCopies = new std::string((temporary / ("brk-copies." + std::to_string(getpid()))).string());
        std::atexit(removeOwnCopies);
    }
    return *ownCopies;
}

void removeCopies() {
    std::error_code ignored;
    fs::remove_all(copiesFolder(), ignored);
}

void linkToCopy(const fs::path& source, const fs::path& link, std::error_code& error) noexcept {
    try {
        const bool folder = fs::is_directory(source, error);
        if (error)
            return;
        fs::create_directories(copiesFolder(), error);
        if (error)
            return;
        // A folder of its own per copy: two copies of one source never meet.
        std::string place = copiesFolder() + "/XXXXXX";
        if (!mkdtemp(place.data())) {
            error = std::error_code(errno, std::generic_category());
            return;
        }
        const fs::path copy = fs::path(place) / source.filename();
        fs::copy(source, copy, fs::copy_options::recursive, error);
        if (error)
            return;
        if (folder)
            fs::create_directory_symlink(copy, link, error);
        else
            fs::create_symlink(copy, link, error);
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
    }
}

void linkToCopy(const fs::path& source, const fs::path& link) {
    std::error_code error;
    linkToCopy(source, link, error);
    if (error)
        throw fs::filesystem_error("cannot link a copy", source, link, error);
}

} // namespace plat::testing
