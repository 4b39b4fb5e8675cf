// The store's client interface, answered by an offline store in a local folder.
//
// BRK_STORE=offline (the default): SteamAPI_Init succeeds and the store keeps its data in
// BRK_STORE_DIR ($XDG_DATA_HOME/brackenmoor/store): "app.txt" (the app id, 1 when absent),
// "schema.txt" (the statistic and achievement names: lines "stat <name>" and
// "achievement <name>"; seeded from "store_schema.txt" beside the program when missing),
// "stats.txt", "subscriptions.txt", "workshop/<id>/" (item.txt, content/, the preview) and
// "installed/<id>/". BRK_STORE=unavailable: SteamAPI_Init fails and the accessors answer null.
//
// Callbacks and call results are queued and delivered only inside SteamAPI_RunCallbacks, on
// its thread: each asynchronous call is answered BRK_STORE_LATENCY pumps (1) after it was
// made. A subscribed item "downloads" for as many pumps again, then lands in installed/<id>/
// and ItemInstalled_t follows.
//
// Fault points: "SteamAPI_Init" fails the start; "ISteamUserStats::StoreStats",
// "ISteamUGC::CreateItem", "ISteamUGC::SubmitItemUpdate", "ISteamUGC::SendQueryUGCRequest",
// "ISteamUGC::SubscribeItem" and "ISteamUGC::UnsubscribeItem" answer with the armed code as
// their result; code 0 makes the call's answer never come.
//
// Threads: the interfaces may be called from any thread; registrations and deliveries are
// meant for the thread that pumps.
#pragma once

#include <cstddef>
#include <cstdint>

using AppId_t = uint32_t;
using AccountID_t = uint32_t;
using PublishedFileId_t = uint64_t;
using SteamAPICall_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using RTime32 = uint32_t;

inline constexpr SteamAPICall_t k_uAPICallInvalid = 0;
inline constexpr UGCQueryHandle_t k_UGCQueryHandleInvalid = ~0ull;
inline constexpr UGCUpdateHandle_t k_UGCUpdateHandleInvalid = ~0ull;
inline constexpr uint32_t kNumUGCResultsPerPage = 50;

enum EResult : int32_t {
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultInvalidParam = 8,
    k_EResultFileNotFound = 9,
    k_EResultAccessDenied = 15,
    k_EResultTimeout = 16,
};

enum EItemState : uint32_t {
    k_EItemStateNone = 0,
    k_EItemStateSubscribed = 1,
    k_EItemStateInstalled = 4,
    k_EItemStateNeedsUpdate = 8,
    k_EItemStateDownloading = 16,
    k_EItemStateDownloadPending = 32,
};

enum EWorkshopFileType : int32_t { k_EWorkshopFileTypeCommunity = 0 };

enum ERemoteStoragePublishedFileVisibility : int32_t {
    k_ERemoteStoragePublishedFileVisibilityPublic = 0,
    k_ERemoteStoragePublishedFileVisibilityFriendsOnly = 1,
    k_ERemoteStoragePublishedFileVisibilityPrivate = 2,
};

enum EUGCQuery : int32_t { k_EUGCQuery_RankedByVote = 0, k_EUGCQuery_RankedByPublicationDate = 1 };
enum EUserUGCList : int32_t { k_EUserUGCList_Published = 0, k_EUserUGCList_Subscribed = 1 };
enum EUGCMatchingUGCType : int32_t { k_EUGCMatchingUGCType_All = -1 };
enum EUserUGCListSortOrder : int32_t { k_EUserUGCListSortOrder_CreationOrderDesc = 0 };

// A game id: the app id in the low 24 bits, type application (0), mod id 0.
class CGameID {
public:
    CGameID() = default;
    explicit CGameID(AppId_t appId) : value_(appId & 0xFFFFFFu) {}
    uint64_t ToUint64() const { return value_; }
    AppId_t AppID() const { return static_cast<AppId_t>(value_ & 0xFFFFFFu); }
    bool operator==(const CGameID& other) const { return value_ == other.value_; }

private:
    uint64_t value_ = 0;
};

class CSteamID {
public:
    CSteamID() = default;
    explicit CSteamID(AccountID_t account) : account_(account) {}
    AccountID_t GetAccountID() const { return account_; }
    uint64_t ConvertToUint64() const { return account_; }

private:
    AccountID_t account_ = 0;
};

// Callback and call-result records. Each names its callback id.
struct UserStatsReceived_t {
    enum { k_iCallback = 101 };
    uint64_t m_nGameID;
    EResult m_eResult;
    CSteamID m_steamIDUser;
};

struct UserStatsStored_t {
    enum { k_iCallback = 102 };
    uint64_t m_nGameID;
    EResult m_eResult;
};

struct UserAchievementStored_t {
    enum { k_iCallback = 103 };
    uint64_t m_nGameID;
    bool m_bGroupAchievement;
    char m_rgchAchievementName[128];
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};

struct RemoteStoragePublishedFileSubscribed_t {
    enum { k_iCallback = 201 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};

struct RemoteStoragePublishedFileUnsubscribed_t {
    enum { k_iCallback = 202 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};

struct RemoteStorageSubscribePublishedFileResult_t {
    enum { k_iCallback = 203 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};

struct RemoteStorageUnsubscribePublishedFileResult_t {
    enum { k_iCallback = 204 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};

struct ItemInstalled_t {
    enum { k_iCallback = 301 };
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

struct CreateItemResult_t {
    enum { k_iCallback = 302 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct SubmitItemUpdateResult_t {
    enum { k_iCallback = 303 };
    EResult m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
    PublishedFileId_t m_nPublishedFileId;
};

struct SteamUGCQueryCompleted_t {
    enum { k_iCallback = 304 };
    UGCQueryHandle_t m_handle;
    EResult m_eResult;
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
};

// One query result.
struct SteamUGCDetails_t {
    PublishedFileId_t m_nPublishedFileId;
    EResult m_eResult;
    EWorkshopFileType m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    uint64_t m_ulSteamIDOwner;
    RTime32 m_rtimeCreated;
    RTime32 m_rtimeUpdated;
    ERemoteStoragePublishedFileVisibility m_eVisibility;
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
};

class ISteamUserStats {
public:
    // Asks for the user's values; UserStatsReceived_t answers.
    virtual bool RequestCurrentStats() = 0;
    // False for a name the schema does not declare.
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    // Writes the values; UserStatsStored_t answers, with one UserAchievementStored_t per
    // achievement reached since the last store.
    virtual bool StoreStats() = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUser {
public:
    virtual CSteamID GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamUGC {
public:
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t id) = 0;
    virtual bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* bytesDownloaded, uint64_t* bytesTotal) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) = 0;

    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, EWorkshopFileType type) = 0;
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) = 0;
    virtual bool SetItemUpdateLanguage(UGCUpdateHandle_t handle, const char* language) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t handle, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t handle, const char* file) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t handle, ERemoteStoragePublishedFileVisibility visibility) = 0;
    virtual bool RemoveItemKeyValueTags(UGCUpdateHandle_t handle, const char* key) = 0;
    virtual bool AddItemKeyValueTag(UGCUpdateHandle_t handle, const char* key, const char* value) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* changeNote) = 0;

    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, EUserUGCList list,
                                                       EUGCMatchingUGCType matching, EUserUGCListSortOrder order,
                                                       AppId_t creatorApp, AppId_t consumerApp, uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(EUGCQuery order, EUGCMatchingUGCType matching,
                                                      AppId_t creatorApp, AppId_t consumerApp, uint32_t page) = 0;
    virtual bool SetLanguage(UGCQueryHandle_t handle, const char* language) = 0;
    virtual bool SetReturnKeyValueTags(UGCQueryHandle_t handle, bool returnTags) = 0;
    virtual bool AddRequiredKeyValueTag(UGCQueryHandle_t handle, const char* key, const char* value) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t handle, const char* text) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t handle) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual uint32_t GetQueryUGCNumKeyValueTags(UGCQueryHandle_t handle, uint32_t index) = 0;
    virtual bool GetQueryUGCKeyValueTag(UGCQueryHandle_t handle, uint32_t index, uint32_t tag, char* key,
                                        uint32_t keySize, char* value, uint32_t valueSize) = 0;
    virtual bool GetQueryUGCPreviewURL(UGCQueryHandle_t handle, uint32_t index, char* url, uint32_t urlSize) = 0;
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t handle) = 0;

protected:
    ~ISteamUGC() = default;
};

bool SteamAPI_Init();
// Ends the store session: pending answers are dropped and the accessors answer null.
void SteamAPI_Shutdown();
// Delivers the callbacks and call results that are due, on the calling thread.
void SteamAPI_RunCallbacks();

ISteamUserStats* SteamUserStats();
ISteamUtils* SteamUtils();
ISteamUser* SteamUser();
ISteamUGC* SteamUGC();

// Receivers of callbacks and call results.
class CCallbackBase {
public:
    virtual void Run(void* param) = 0;
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;

protected:
    ~CCallbackBase() = default;
};

void SteamAPI_RegisterCallback(CCallbackBase* receiver, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* receiver);
void SteamAPI_RegisterCallResult(CCallbackBase* receiver, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* receiver, SteamAPICall_t call);

// A member function called for every callback of type P while the object lives.
template <class T, class P>
class CCallback final : private CCallbackBase {
public:
    using Func = void (T::*)(P*);
    CCallback(T* object, Func func) : object_(object), func_(func) {
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    ~CCallback() { SteamAPI_UnregisterCallback(this); }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

private:
    void Run(void* param) override { (object_->*func_)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }

    T* object_;
    Func func_;
};

// A member function called once with the result of one asynchronous call.
template <class T, class P>
class CCallResult final : private CCallbackBase {
public:
    using Func = void (T::*)(P*, bool);
    CCallResult() = default;
    ~CCallResult() { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(SteamAPICall_t call, T* object, Func func) {
        Cancel();
        object_ = object;
        func_ = func;
        call_ = call;
        if (call_ != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, call_);
    }
    bool IsActive() const { return call_ != k_uAPICallInvalid; }
    void Cancel() {
        if (call_ != k_uAPICallInvalid)
            SteamAPI_UnregisterCallResult(this, call_);
        call_ = k_uAPICallInvalid;
    }

private:
    void Run(void* param) override { Run(param, false, call_); }
    void Run(void* param, bool ioFailure, SteamAPICall_t) override {
        call_ = k_uAPICallInvalid;
        if (object_ && func_)
            (object_->*func_)(static_cast<P*>(param), ioFailure);
    }

    T* object_ = nullptr;
    Func func_ = nullptr;
    SteamAPICall_t call_ = k_uAPICallInvalid;
};
