// The production statistics: per building and resource, one record per day of the stored
// amount and of what was added and removed that day. Saved as the "STATS" document.
#pragma once

#include "game/world/BaseObject.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class GameLuaObject;

class GameStatistics {
public:
    struct ProductStatistics {
        int32_t day;
        int32_t stock;
        int32_t added;
        int32_t removed;
    };
    using Records = std::vector<ProductStatistics>;

    static GameStatistics* getInstance();
    static void destroyInstance();

    // The hash of the name's characters (signed bytes), cached.
    uint32_t getResourceId(const std::string& name);
    // The cached name of the id, else the first configured resource with that id, else "".
    std::string getResourceName(uint32_t id);

    // The building's stored amount of the resource changed to amount on that day.
    void recordStock(ObjectUID uid, uint32_t resourceId, int32_t day, int32_t amount);
    // Appends one record unchanged; nothing when added and removed are both 0.
    void addRecord(ObjectUID uid, uint32_t resourceId, int32_t day, int32_t stock, int32_t added, int32_t removed);
    void removeObject(ObjectUID uid);

    // The short names of the building's resources of the category with a non-zero value in
    // the query's mode, in resource-id order. The script object answers "isConsume".
    std::vector<std::string> getSignificantResStats(ObjectUID uid, bool useMode, const std::string& category,
                                                    GameLuaObject* building = nullptr);
    // Short name -> the values of the days from..to, for the series with a non-zero value.
    std::map<std::string, std::vector<float>> getResStats(ObjectUID uid, bool useMode, int32_t from, int32_t to,
                                                          const std::string& category, const std::string& filter,
                                                          GameLuaObject* building = nullptr);
    // 0 without mode, else 1 (produces) or 2 (the script's "isConsume" says true).
    static int getStatMode(GameLuaObject* building, bool useMode, const std::string& fullName);
    // One value per day from..to: mode 0 stock (repeated on days without a record), 1
    // added, 2 minus removed.
    static std::vector<float> extractSeries(const Records& records, int mode, int32_t from, int32_t to);

    // Writes the buildings' sums of the days from..to into a size by size grid, scaled to
    // -1..1 and blurred around the marked cells.
    void fillHeatMap(int32_t from, int32_t to, std::vector<float>& grid, uint32_t size, const std::string& name);
    // Positive cells divided by the largest, negative ones by minus the smallest; then two
    // rounds of diffusion into the empty cells of the 8 by 8 blocks around non-zero cells.
    static void normaliseAndBlur(std::vector<float>& grid, uint32_t size);
    // Merges the days of each season older than the previous year into one record.
    void compact();
    // Appends "STATS" with the records to the node.
    void save(pugi::xml_node& document);
    // Reads a saved block (UTF-16 text); false, logged and unchanged when it does not parse.
    bool load(const void* text, size_t size);
    // Reads the records of a "STATS" element.
    void loadNode(const pugi::xml_node& stats);

    // The records of one key (a copy; empty when missing).
    Records getRecords(ObjectUID uid, uint32_t resourceId);

private:
    struct Key {
        ObjectUID uid;
        uint32_t resourceId;
        bool operator<(const Key& other) const {
            return uid != other.uid ? uid < other.uid : resourceId < other.resourceId;
        }
    };

    Records& recordsLocked(ObjectUID uid, uint32_t resourceId);

    std::mutex namesMutex;
    std::map<std::string, uint32_t> resourceIds;
    std::mutex statsMutex;
    std::map<Key, std::shared_ptr<Records>> stats;
};

} // namespace QNL
