#include "game/store/Workshop.h"

#include "game/frame/Coroutines.h"
#include "game/store/FSUtils.h"
#include "game/store/ModInfo.h"
#include "game/store/Steam.h"
#include "game/store/SteamCallResult.h"

#include <engine/core/CSVReader.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <boost/tokenizer.hpp>

#include <memory>
#include <utility>

namespace QNL {

namespace {

// A workshop operation as a step machine: step() runs up to the next wait and answers
// whether the routine is still live.
class WorkshopRoutine {
public:
    explicit WorkshopRoutine(Workshop::Handler handler) : handler_(std::move(handler)) {}
    virtual ~WorkshopRoutine() = default;
    virtual bool step() = 0;

protected:
    // Calls the handler once; false, so that a step can end with `return finish(...)`.
    bool finish(bool success, const std::string& message, Workshop::Result result = {}) {
        result.success = success;
        result.message = message;
        handler_(std::move(result));
        return false;
    }
    bool storeMissing() {
        if (StorePlatform::getInstance()->isInitialized())
            return false;
        finish(false, "@SteamNotAvailable@");
        return true;
    }
    template <class T>
    static std::unique_ptr<SteamCallResult<T>> waitFor(SteamAPICall_t call) {
        return std::make_unique<SteamCallResult<T>>(call, Workshop::callTimeoutMs);
    }
    static ISteamUGC* ugc() { return SteamUGC(); }
    static UGCUpdateHandle_t startItemUpdate(uint64_t id) {
        Steam::getInstance();
        return ugc() ? ugc()->StartItemUpdate(Steam::getInstance()->getAppId(), id) : k_UGCUpdateHandleInvalid;
    }
    static SteamAPICall_t submit(UGCUpdateHandle_t handle, const char* note) {
        return ugc() ? ugc()->SubmitItemUpdate(handle, note) : k_uAPICallInvalid;
    }

    int stage_ = 0;

private:
    Workshop::Handler handler_;
};

void startRoutine(std::shared_ptr<WorkshopRoutine> routine) {
    appendCoroutine([routine] { return routine->step(); });
}

class QueryRoutine final : public WorkshopRoutine {
public:
    QueryRoutine(int32_t type, int32_t kind, uint32_t page, uint32_t limit, std::string language, std::string search,
                 Workshop::Handler handler)
        : WorkshopRoutine(std::move(handler)), type_(type), kind_(kind), page_(page), limit_(limit),
          language_(std::move(language)), search_(std::move(search)) {}

    bool step() override {
        if (stage_ == 0) {
            if (storeMissing())
                return false;
            stage_ = 1;
            return send();
        }
        if (!wait_->ready())
            return true;
        const SteamUGCQueryCompleted_t answer = wait_->get();
        wait_.reset();
        if (answer.m_eResult != k_EResultOK) {
            release();
            return finish(false, "@UnknownError@");
        }
        data_.totalMatching = answer.m_unTotalMatchingResults;
        const uint32_t n = answer.m_unNumResultsReturned;
        for (uint32_t i = 0; i < n; ++i)
            data_.items.push_back(WorkshopItem::fromQuery(handle_, i));
        release();
        if (n == 0)
            return done();
        ++pages_;
        if (limit_ != 0 && pages_ >= limit_)
            return done();
        fetched_ += n;
        if (fetched_ == data_.totalMatching)
            return done();
        ++page_;
        return send();
    }

private:
    bool send() {
        const AppId_t app = Steam::getInstance()->getAppId();
        if (kind_ == 2 || kind_ == 3) {
            const AccountID_t account = SteamUser() ? SteamUser()->GetSteamID().GetAccountID() : 0;
            handle_ = ugc()->CreateQueryUserUGCRequest(
                account, kind_ == 2 ? k_EUserUGCList_Subscribed : k_EUserUGCList_Published, k_EUGCMatchingUGCType_All,
                k_EUserUGCListSortOrder_CreationOrderDesc, app, app, page_);
        } else {
            handle_ = ugc()->CreateQueryAllUGCRequest(kind_ == 1 ? k_EUGCQuery_RankedByPublicationDate
                                                                 : k_EUGCQuery_RankedByVote,
                                                      k_EUGCMatchingUGCType_All, app, app, page_);
        }
        ugc()->SetLanguage(handle_, language_.c_str());
        ugc()->SetReturnKeyValueTags(handle_, true);
        ugc()->AddRequiredKeyValueTag(handle_, "status", "valid");
        if (type_ != CONTENT_ALL)
            ugc()->AddRequiredKeyValueTag(handle_, "type", getContentTypeName(type_).c_str());
        if (!search_.empty())
            ugc()->SetSearchText(handle_, search_.c_str());
        wait_ = waitFor<SteamUGCQueryCompleted_t>(ugc()->SendQueryUGCRequest(handle_));
        return true;
    }
    void release() {
        if (ugc())
            ugc()->ReleaseQueryUGCRequest(handle_);
    }
    bool done() {
        Workshop::Result result;
        result.queryData = &data_;
        return finish(true, "", std::move(result));
    }

    int32_t type_;
    int32_t kind_;
    uint32_t page_;
    uint32_t limit_;
    std::string language_;
    std::string search_;
    uint32_t pages_ = 0;
    uint32_t fetched_ = 0;
    UGCQueryHandle_t handle_ = k_UGCQueryHandleInvalid;
    WorkshopQueryData data_;
    std::unique_ptr<SteamCallResult<SteamUGCQueryCompleted_t>> wait_;
};

class CreateRoutine final : public WorkshopRoutine {
public:
    CreateRoutine(int32_t type, std::string title, std::string description, Workshop::Handler handler)
        : WorkshopRoutine(std::move(handler)), type_(type), title_(std::move(title)), description_(std::move(description)) {}

    bool step() override {
        switch (stage_) {
        case 0:
            if (storeMissing())
                return false;
            created_ = waitFor<CreateItemResult_t>(
                ugc()->CreateItem(Steam::getInstance()->getAppId(), k_EWorkshopFileTypeCommunity));
            stage_ = 1;
            return true;
        case 1: {
            if (!created_->ready())
                return true;
            if (!created_->succeeded())
                return finish(false, "@UnknownError@");
            item_ = WorkshopItem(created_->get().m_nPublishedFileId, type_, title_, description_);
            // A folder that is already there is not ours to remove.
            if (FSUtils::exists(utf8ToWide(item_.getFolder())))
                return end(false, "@CantCreateModFolder@");
            guard_ = std::make_unique<FolderGuard>(item_.getFolder());
            if (!createItemFolder(item_))
                return end(false, "@CantCreateModFolder@");
            if (!writeVersionFile(item_))
                return end(false, "@UnknownError@");
            marker_ = std::make_unique<FolderMarker>(item_);
            if (!marker_->written)
                return end(false, "@UnknownError@");
            const UGCUpdateHandle_t handle = startItemUpdate(item_.id);
            ugc()->SetItemTitle(handle, title_.c_str());
            ugc()->SetItemDescription(handle, description_.c_str());
            ugc()->SetItemContent(handle, item_.getAbsoluteFolder().c_str());
            ugc()->SetItemPreview(handle, item_.getAbsoluteIconPath().c_str());
            setItemTags(handle, item_);
            submitted_ = waitFor<SubmitItemUpdateResult_t>(submit(handle, "initial upload"));
            stage_ = 2;
            return true;
        }
        default:
            if (!submitted_->ready())
                return true;
            if (!submitted_->succeeded())
                return end(false, "@UnknownError@");
            guard_->release();
            return end(true, "");
        }
    }

private:
    // The handler first, then the marker goes and, unless released, the folder.
    bool end(bool success, const char* message) {
        Workshop::Result result;
        result.item = item_;
        finish(success, message, std::move(result));
        marker_.reset();
        guard_.reset();
        return false;
    }

    int32_t type_;
    std::string title_;
    std::string description_;
    WorkshopItem item_;
    std::unique_ptr<FolderGuard> guard_;
    std::unique_ptr<FolderMarker> marker_;
    std::unique_ptr<SteamCallResult<CreateItemResult_t>> created_;
    std::unique_ptr<SteamCallResult<SubmitItemUpdateResult_t>> submitted_;
};

// Visibility and delete: one submission.
class ItemUpdateRoutine final : public WorkshopRoutine {
public:
    enum Kind { VISIBILITY, WITHDRAW };
    ItemUpdateRoutine(Kind kind, WorkshopItem item, bool isPublic, Workshop::Handler handler)
        : WorkshopRoutine(std::move(handler)), kind_(kind), item_(std::move(item)), public_(isPublic) {}

    bool step() override {
        if (stage_ == 0) {
            if (storeMissing())
                return false;
            const UGCUpdateHandle_t handle = startItemUpdate(item_.id);
            if (kind_ == VISIBILITY) {
                ugc()->SetItemVisibility(handle, public_ ? k_ERemoteStoragePublishedFileVisibilityPublic
                                                         : k_ERemoteStoragePublishedFileVisibilityPrivate);
            } else {
                ugc()->SetItemVisibility(handle, k_ERemoteStoragePublishedFileVisibilityPrivate);
                ugc()->RemoveItemKeyValueTags(handle, "status");
            }
            wait_ = waitFor<SubmitItemUpdateResult_t>(submit(handle, kind_ == VISIBILITY ? "update visibility"
                                                                                         : "deleting"));
            stage_ = 1;
            return true;
        }
        if (!wait_->ready())
            return true;
        Workshop::Result result;
        if (!wait_->succeeded()) {
            result.item = item_;
            return finish(false, "@UnknownError@", std::move(result));
        }
        if (kind_ == VISIBILITY)
            item_.isPublic = public_;
        result.item = item_;
        return finish(true, "", std::move(result));
    }

private:
    Kind kind_;
    WorkshopItem item_;
    bool public_;
    std::unique_ptr<SteamCallResult<SubmitItemUpdateResult_t>> wait_;
};

class UpdateRoutine final : public WorkshopRoutine {
public:
    UpdateRoutine(WorkshopItem item, Workshop::Handler handler) : WorkshopRoutine(std::move(handler)), item_(std::move(item)) {}

    bool step() override {
        if (stage_ == 0) {
            if (storeMissing())
                return false;
            if (!readTexts())
                return end(false);
            stage_ = 1;
        } else if (!wait_->ready()) {
            return true;
        } else if (!wait_->succeeded()) {
            return end(false);
        } else if (stage_ == 2) {
            return end(true);
        }
        if (stage_ == 1 && next_ < texts_.size()) {
            const Text& text = texts_[next_++];
            const UGCUpdateHandle_t handle = startItemUpdate(item_.id);
            ugc()->SetItemUpdateLanguage(handle, text.language.c_str());
            ugc()->SetItemTitle(handle, text.title.c_str());
            ugc()->SetItemDescription(handle, text.description.c_str());
            wait_ = waitFor<SubmitItemUpdateResult_t>(submit(handle, "update language info"));
            return true;
        }
        ++item_.modVersion;
        if (!writeVersionFile(item_))
            return end(false);
        marker_ = std::make_unique<FolderMarker>(item_);
        if (!marker_->written)
            return end(false);
        const UGCUpdateHandle_t handle = startItemUpdate(item_.id);
        ugc()->SetItemContent(handle, item_.getAbsoluteFolder().c_str());
        ugc()->SetItemPreview(handle, item_.getAbsoluteIconPath().c_str());
        setItemTags(handle, item_);
        wait_ = waitFor<SubmitItemUpdateResult_t>(submit(handle, "update content"));
        stage_ = 2;
        return true;
    }

private:
    struct Text {
        std::string language;
        std::string title;
        std::string description;
    };

    // Per language column of the item's table (by header name): its title and description.
    // False, with the reason logged, for a table the reader refuses (a bad escape).
    bool readTexts() {
        CSVReader table;
        try {
            if (!table.readFile(utf8ToWide(item_.getLocalizationPath()))) {
                QLOG(2) << "Read file [" << item_.getLocalizationPath() << "] FAILED!";
            }
        } catch (const boost::escaped_list_error& e) {
            QLOG(2) << "Error: bad CSV file [" << item_.getLocalizationPath() << "]: " << e.what()
                    << ", the item is not updated";
            return false;
        }
        const auto& rows = table.getTable();
        int titleRow = -1;
        int descriptionRow = -1;
        const auto& header = table.getHeaderindex();
        auto code = header.find("shortCode");
        if (code != header.end()) {
            for (size_t r = 0; r < rows.size(); ++r) {
                const size_t c = static_cast<size_t>(code->second);
                if (c >= rows[r].size())
                    continue;
                if (rows[r][c] == "title")
                    titleRow = static_cast<int>(r);
                else if (rows[r][c] == "description")
                    descriptionRow = static_cast<int>(r);
            }
        }
        auto cell = [&](int row, int column) {
            if (row < 0 || static_cast<size_t>(column) >= rows[static_cast<size_t>(row)].size())
                return std::string();
            return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
        };
        for (const auto& [name, column] : header) {
            const std::string language = Steam::getInstance()->getLanguageName(name);
            if (language.empty())
                continue;
            Text text{language, cell(titleRow, column), cell(descriptionRow, column)};
            if (!text.title.empty() && !text.description.empty())
                texts_.push_back(text);
        }
        return true;
    }
    bool end(bool success) {
        Workshop::Result result;
        result.item = item_;
        finish(success, success ? "" : "@UnknownError@", std::move(result));
        marker_.reset();
        return false;
    }

    WorkshopItem item_;
    std::vector<Text> texts_;
    size_t next_ = 0;
    std::unique_ptr<FolderMarker> marker_;
    std::unique_ptr<SteamCallResult<SubmitItemUpdateResult_t>> wait_;
};

class SubscribeRoutine final : public WorkshopRoutine {
public:
    SubscribeRoutine(WorkshopItem item, bool subscribe, Workshop::Handler handler)
        : WorkshopRoutine(std::move(handler)), item_(std::move(item)), subscribe_(subscribe) {}

    bool step() override {
        if (stage_ == 0) {
            if (storeMissing())
                return false;
            if (item_.isSubscribed() == subscribe_)
                return finish(true, "");
            if (subscribe_)
                subscribed_ = waitFor<RemoteStorageSubscribePublishedFileResult_t>(ugc()->SubscribeItem(item_.id));
            else
                unsubscribed_ =
                    waitFor<RemoteStorageUnsubscribePublishedFileResult_t>(ugc()->UnsubscribeItem(item_.id));
            stage_ = 1;
            return true;
        }
        if (subscribe_) {
            if (!subscribed_->ready())
                return true;
            if (!subscribed_->succeeded())
                return finish(false, "@UnknownError@");
            if (ugc() && (ugc()->GetItemState(item_.id) & k_EItemStateInstalled))
                Workshop::getInstance()->syncItem(item_.id);
            return finish(true, "");
        }
        if (!unsubscribed_->ready())
            return true;
        if (!unsubscribed_->succeeded())
            return finish(false, "@UnknownError@");
        // Only a copy the sync made goes; the author's own folder stays.
        const std::wstring folder = utf8ToWide(item_.getFolder());
        if (isSyncedCopy(folder))
            FSUtils::removeDirectory(folder);
        return finish(true, "");
    }

private:
    WorkshopItem item_;
    bool subscribe_;
    std::unique_ptr<SteamCallResult<RemoteStorageSubscribePublishedFileResult_t>> subscribed_;
    std::unique_ptr<SteamCallResult<RemoteStorageUnsubscribePublishedFileResult_t>> unsubscribed_;
};

// An item id written in decimal digits only; 0 for anything else.
uint64_t parseModId(const std::string& text) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

class InstallRoutine final : public WorkshopRoutine {
public:
    InstallRoutine(std::vector<std::string> ids, Workshop::Handler handler)
        : WorkshopRoutine(std::move(handler)), ids_(std::move(ids)) {}

    bool step() override {
        if (stage_ == 0) {
            if (storeMissing())
                return false;
            stage_ = 1;
        } else {
            if (!wait_->ready())
                return true;
            any_ |= wait_->succeeded();
            wait_.reset();
            afterSubscribe();
        }
        while (next_ < ids_.size()) {
            id_ = parseModId(ids_[next_++]);
            if (id_ == 0)
                continue;
            // The path comes from the number, never from the save's text.
            const std::wstring folder = L"mods/" + std::to_wstring(id_);
            if (isSyncedCopy(folder))
                FSUtils::removeDirectory(folder);
            if (!Steam::getInstance()->subscribedItems.count(id_)) {
                wait_ = waitFor<RemoteStorageSubscribePublishedFileResult_t>(ugc()->SubscribeItem(id_));
                return true;
            }
            afterSubscribe();
        }
        return any_ ? finish(true, "") : finish(false, "@CanNotSubscribeAnyItem@");
    }

private:
    void afterSubscribe() {
        if (ugc() && (ugc()->GetItemState(id_) & k_EItemStateInstalled)) {
            Workshop::getInstance()->syncItem(id_);
            any_ = true;
        }
    }

    std::vector<std::string> ids_;
    size_t next_ = 0;
    uint64_t id_ = 0;
    bool any_ = false;
    std::unique_ptr<SteamCallResult<RemoteStorageSubscribePublishedFileResult_t>> wait_;
};

} // namespace

void Workshop::createItem(int32_t type, std::string title, std::string description, Handler handler) {
    startRoutine(std::make_shared<CreateRoutine>(type, std::move(title), std::move(description), std::move(handler)));
}

void Workshop::queryItems(int32_t type, int32_t kind, uint32_t firstPage, uint32_t pageLimit, std::string language,
                          std::string searchText, Handler handler) {
    startRoutine(std::make_shared<QueryRoutine>(type, kind, firstPage, pageLimit, std::move(language), std::move(searchText),
                                         std::move(handler)));
}

void Workshop::setItemVisibility(WorkshopItem item, bool isPublic, Handler handler) {
    startRoutine(std::make_shared<ItemUpdateRoutine>(ItemUpdateRoutine::VISIBILITY, std::move(item), isPublic,
                                              std::move(handler)));
}

void Workshop::deleteItem(WorkshopItem item, Handler handler) {
    startRoutine(std::make_shared<ItemUpdateRoutine>(ItemUpdateRoutine::WITHDRAW, std::move(item), false, std::move(handler)));
}

void Workshop::updateItem(WorkshopItem item, Handler handler) {
    startRoutine(std::make_shared<UpdateRoutine>(std::move(item), std::move(handler)));
}

void Workshop::setSubscribed(WorkshopItem item, bool subscribe, Handler handler) {
    startRoutine(std::make_shared<SubscribeRoutine>(std::move(item), subscribe, std::move(handler)));
}

void Workshop::installMods(std::vector<std::string> modIds, Handler handler) {
    startRoutine(std::make_shared<InstallRoutine>(std::move(modIds), std::move(handler)));
}

} // namespace QNL
