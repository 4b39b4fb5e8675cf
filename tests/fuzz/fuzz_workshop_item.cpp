// A workshop item's record ("item.txt", one key=value a line) as the offline store loads it at
// start-up, and the item's details, tags and preview as a query hands them to the game in
// fixed-size fields (the sizes the game's reader gives).
#include <plat/steam.h>
#include <plat/testing/config.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The store's folder of this process, with one item folder for the record.
const fs::path& itemRecord() {
    static const fs::path record = [] {
        static const fs::path root = fs::temp_directory_path() / ("brk-fuzz-store-" + std::to_string(getpid()));
        fs::create_directories(root / "workshop" / "4000");
        plat::testing::setConfig("BRK_STORE_DIR", root.string());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        return root / "workshop" / "4000" / "item.txt";
    }();
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    std::ofstream(itemRecord(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!SteamAPI_Init())
        return 0;
    ISteamUGC* ugc = SteamUGC();
    const AppId_t app = SteamUtils()->GetAppID();
    const UGCQueryHandle_t query =
        ugc->CreateQueryAllUGCRequest(k_EUGCQuery_RankedByPublicationDate, k_EUGCMatchingUGCType_All, app, app, 1);
    ugc->SetReturnKeyValueTags(query, true);
    ugc->SetLanguage(query, "german");
    ugc->SendQueryUGCRequest(query);
    SteamUGCDetails_t details;
    for (uint32_t index = 0; ugc->GetQueryUGCResult(query, index, &details); ++index) {
        const bool shown = details.m_eVisibility == k_ERemoteStoragePublishedFileVisibilityPublic;
        static_cast<void>(shown);
        const uint32_t tags = ugc->GetQueryUGCNumKeyValueTags(query, index);
        for (uint32_t k = 0; k < tags && k < 64; ++k) {
            char key[256] = {};
            char value[256] = {};
            ugc->GetQueryUGCKeyValueTag(query, index, k, key, sizeof key, value, sizeof value);
        }
        char url[1000] = {};
        ugc->GetQueryUGCPreviewURL(query, index, url, sizeof url);
    }
    ugc->ReleaseQueryUGCRequest(query);
    SteamAPI_RunCallbacks();
    SteamAPI_Shutdown();
    return 0;
}
