#include "game/world/GameStatistics.h"

#include "engine/core/Log.h"
#include "game/buildings/Building.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaObject.h"
#include "game/world/GameTime.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace QNL {

namespace {

GameStatistics* theGameStatistics = nullptr;

constexpr size_t recordsReserve = 512;

// Category and short name: "category:name", or "name" in "resources".
void splitResourceName(const std::string& full, std::string& category, std::string& name) {
    const size_t colon = full.find(':');
    category = colon == std::string::npos ? "resources" : full.substr(0, colon);
    name = colon == std::string::npos ? full : full.substr(colon + 1);
}

int32_t recordValue(const GameStatistics::ProductStatistics& r, int mode) {
    return mode == 0 ? r.stock : mode == 1 ? r.added : -r.removed;
}

// A signed 32-bit hexadecimal number after white space; values out of range saturate. The
// cursor ends past the digits, or at the end when no number follows.
int32_t readHex(const char*& at, const char* end) {
    while (at != end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    char* stop = nullptr;
    const long long value = std::strtoll(at, &stop, 16);
    if (stop == at) {
        at = end;
        return 0;
    }
    at = stop;
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Cells that are 0 take the mean of their non-zero neighbours times the factor.
void diffuseBlocks(const std::vector<float>& from, std::vector<float>& to, uint32_t size,
                   const std::vector<std::pair<uint32_t, uint32_t>>& blocks, float factor) {
    for (const auto& block : blocks)
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t j = 0; j < 8; ++j) {
                const uint32_t x = block.first * 8 + i;
                const uint32_t y = block.second * 8 + j;
                const size_t at = x + static_cast<size_t>(y) * size;
                if (from[at] != 0.0f) {
                    to[at] = from[at];
                    continue;
                }
                float sum = 0.0f;
                int count = 0;
                const auto take = [&](size_t cell) {
                    if (from[cell] != 0.0f) {
                        sum += from[cell];
                        ++count;
                    }
                };
                if (x > 0)
                    take(at - 1);
                if (y > 0)
                    take(at - size);
                if (x < size - 1)
                    take(at + 1);
                if (y < size - 1)
                    take(at + size);
                to[at] = count ? sum / static_cast<float>(count) * factor : 0.0f;
            }
}

} // namespace

GameStatistics* GameStatistics::getInstance() {
    if (!theGameStatistics)
        theGameStatistics = new GameStatistics();
    return theGameStatistics;
}

void GameStatistics::destroyInstance() {
    delete theGameStatistics;
    theGameStatistics = nullptr;
}

uint32_t GameStatistics::getResourceId(const std::string& name) {
    std::lock_guard<std::mutex> lock(namesMutex);
    const auto found = resourceIds.find(name);
    if (found != resourceIds.end())
        return found->second;
    uint32_t seed = 0;
    for (const char c : name)
        seed ^= static_cast<uint32_t>(static_cast<int8_t>(c)) + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    resourceIds.emplace(name, seed);
    return seed;
}

std::string GameStatistics::getResourceName(uint32_t id) {
    {
        std::lock_guard<std::mutex> lock(namesMutex);
        for (const auto& entry : resourceIds)
            if (entry.second == id)
                return entry.first;
    }
    const GameConfig* config = GameConfig::getInstance();
    if (config->resourceCfgs)
        for (const auto& entry : *config->resourceCfgs)
            if (getResourceId(entry.first) == id)
                return entry.first;
    return std::string();
}

GameStatistics::Records& GameStatistics::recordsLocked(ObjectUID uid, uint32_t resourceId) {
    std::shared_ptr<Records>& records = stats[Key{uid, resourceId}];
    if (!records) {
        records = std::make_shared<Records>();
        records->reserve(recordsReserve);
    }
    return *records;
}

void GameStatistics::recordStock(ObjectUID uid, uint32_t resourceId, int32_t day, int32_t amount) {
    std::lock_guard<std::mutex> lock(statsMutex);
    Records& records = recordsLocked(uid, resourceId);
    if (records.empty()) {
        if (amount != 0)
            records.push_back(ProductStatistics{day, amount, amount, 0});
        return;
    }
    ProductStatistics& last = records.back();
    if (amount == last.stock)
        return;
    // Stocks far apart (a script's counts) are held to what the record's fields hold.
    const int64_t delta = int64_t{amount} - last.stock;
    const int32_t added = static_cast<int32_t>(std::clamp<int64_t>(delta, 0, INT32_MAX));
    const int32_t removed = static_cast<int32_t>(std::clamp<int64_t>(-delta, 0, INT32_MAX));
    if (last.day == day) {
        last.added = static_cast<int32_t>(std::min<int64_t>(int64_t{last.added} + added, INT32_MAX));
        last.removed = static_cast<int32_t>(std::min<int64_t>(int64_t{last.removed} + removed, INT32_MAX));
        last.stock = amount;
    } else {
        records.push_back(ProductStatistics{day, amount, added, removed});
    }
}

void GameStatistics::addRecord(ObjectUID uid, uint32_t resourceId, int32_t day, int32_t stock, int32_t added,
                               int32_t removed) {
    if (added == 0 && removed == 0)
        return;
    std::lock_guard<std::mutex> lock(statsMutex);
    // A new vector here gets no room ahead: a saved block may name a million keys.
    std::shared_ptr<Records>& records = stats[Key{uid, resourceId}];
    if (!records)
        records = std::make_shared<Records>();
    records->push_back(ProductStatistics{day, stock, added, removed});
}

void GameStatistics::removeObject(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(statsMutex);
    stats.erase(stats.lower_bound(Key{uid, 0}), stats.upper_bound(Key{uid, UINT32_MAX}));
}

GameStatistics::Records GameStatistics::getRecords(ObjectUID uid, uint32_t resourceId) {
    std::lock_guard<std::mutex> lock(statsMutex);
    const auto found = stats.find(Key{uid, resourceId});
    return found == stats.end() || !found->second ? Records() : *found->second;
}

int GameStatistics::getStatMode(GameLuaObject* building, bool useMode, const std::string& fullName) {
    if (!useMode)
        return 0;
    if (!building)
        return 1;
    return 1 + (building->luaCall("isConsume", fullName).toBool(false) ? 1 : 0);
}

std::vector<float> GameStatistics::extractSeries(const Records& records, int mode, int32_t from, int32_t to) {
    std::vector<float> series;
    if (to < from)
        return series;
    series.reserve(static_cast<size_t>(static_cast<int64_t>(to) - from + 1));
    float carry = 0.0f;
    auto at = records.begin();
    for (; at != records.end() && at->day < from; ++at)
        if (mode == 0)
            carry = static_cast<float>(at->stock);
    for (int64_t d = from; d <= to; ++d) {
        if (at != records.end() && at->day <= d) {
            series.push_back(static_cast<float>(recordValue(*at, mode)));
            if (mode == 0)
                carry = static_cast<float>(at->stock);
            ++at;
        } else {
            series.push_back(carry);
        }
    }
    return series;
}

std::vector<std::string> GameStatistics::getSignificantResStats(ObjectUID uid, bool useMode,
                                                                const std::string& category,
                                                                GameLuaObject* building) {
    std::lock_guard<std::mutex> lock(statsMutex);
    std::vector<std::string> names;
    for (auto it = stats.lower_bound(Key{uid, 0}); it != stats.end() && it->first.uid == uid; ++it) {
        const std::string full = getResourceName(it->first.resourceId);
        if (full.empty())
            continue;
        std::string entryCategory, name;
        splitResourceName(full, entryCategory, name);
        if (entryCategory != category)
            continue;
        const int mode = getStatMode(building, useMode, full);
        const Records& records = *it->second;
        if (std::any_of(records.begin(), records.end(),
                        [mode](const ProductStatistics& r) { return recordValue(r, mode) != 0; }))
            names.push_back(name);
    }
    return names;
}

std::map<std::string, std::vector<float>> GameStatistics::getResStats(ObjectUID uid, bool useMode, int32_t from,
                                                                      int32_t to, const std::string& category,
                                                                      const std::string& filter,
                                                                      GameLuaObject* building) {
    std::lock_guard<std::mutex> lock(statsMutex);
    std::map<std::string, std::vector<float>> result;
    for (auto it = stats.lower_bound(Key{uid, 0}); it != stats.end() && it->first.uid == uid; ++it) {
        const std::string full = getResourceName(it->first.resourceId);
        if (full.empty())
            continue;
        std::string entryCategory, name;
        splitResourceName(full, entryCategory, name);
        if (entryCategory != category || (!filter.empty() && name != filter))
            continue;
        std::vector<float> series = extractSeries(*it->second, getStatMode(building, useMode, full), from, to);
        if (std::any_of(series.begin(), series.end(), [](float v) { return v != 0.0f; }))
            result[name] = std::move(series);
    }
    return result;
}

void GameStatistics::fillHeatMap(int32_t from, int32_t to, std::vector<float>& grid, uint32_t size,
                                 const std::string& name) {
    grid.resize(static_cast<size_t>(size) * size, 0.0f);
    const uint32_t id = getResourceId(name);
    {
        std::lock_guard<std::mutex> lock(statsMutex);
        for (const auto& entry : stats) {
            if (entry.first.resourceId != id || !entry.second || entry.second->empty())
                continue;
            const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(entry.first.uid);
            if (!building || (building->getConfig() && building->getName() == "Castle_accountant"))
                continue;
            if (building->getType() == 10)
                continue;
            const bool consume = building->isConsume(name);
            int64_t sum = 0;
            for (const ProductStatistics& r : *entry.second) {
                if (r.day > to)
                    break;
                if (r.day >= from)
                    sum += consume ? -r.removed : r.added;
            }
            if (sum == 0)
                continue;
            const BuildingArea& area = building->area;
            for (int32_t x = std::max(area.x0, 0); x <= area.x1 && x < static_cast<int32_t>(size); ++x)
                for (int32_t y = std::max(area.y0, 0); y <= area.y1 && y < static_cast<int32_t>(size); ++y)
                    if (area.containCell(x, y))
                        grid[static_cast<size_t>(x) + static_cast<size_t>(y) * size] = static_cast<float>(sum);
        }
    }
    normaliseAndBlur(grid, size);
}

void GameStatistics::normaliseAndBlur(std::vector<float>& grid, uint32_t size) {
    if (grid.size() != static_cast<size_t>(size) * size || size == 0)
        return;
    float largest = 0.0f, smallest = 0.0f;
    for (const float v : grid) {
        largest = std::max(largest, v);
        smallest = std::min(smallest, v);
    }
    for (float& v : grid) {
        if (v > 0.0f)
            v /= largest;
        else if (v < 0.0f)
            v *= -1.0f / smallest;
    }
    const uint32_t blocks = size / 8;
    if (blocks == 0)
        return;
    std::vector<char> marked(static_cast<size_t>(blocks) * blocks, 0);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            if (grid[x + static_cast<size_t>(y) * size] == 0.0f)
                continue;
            const int32_t bx = static_cast<int32_t>(std::min(x / 8, blocks - 1));
            const int32_t by = static_cast<int32_t>(std::min(y / 8, blocks - 1));
            for (int32_t i = std::max(bx - 1, 0); i <= std::min(bx + 1, static_cast<int32_t>(blocks) - 1); ++i)
                for (int32_t j = std::max(by - 1, 0); j <= std::min(by + 1, static_cast<int32_t>(blocks) - 1); ++j)
                    marked[static_cast<size_t>(i) * blocks + static_cast<size_t>(j)] = 1;
        }
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (uint32_t i = 0; i < blocks; ++i)
        for (uint32_t j = 0; j < blocks; ++j)
            if (marked[static_cast<size_t>(i) * blocks + j])
                list.emplace_back(i, j);
    std::vector<float> temporary(grid.size(), 0.0f);
    for (const float factor : {1.0f, 0.5f}) {
        diffuseBlocks(grid, temporary, size, list, factor);
        diffuseBlocks(temporary, grid, size, list, factor);
    }
}

void GameStatistics::compact() {
    std::lock_guard<std::mutex> lock(statsMutex);
    const uint32_t year = GameTime::getInstance()->getYear();
    for (auto& entry : stats) {
        if (!entry.second)
            continue;
        Records& records = *entry.second;
        size_t q = 0;
        bool haveQ = false;
        int32_t qSeason = 0;
        size_t out = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const ProductStatistics p = records[i];
            const int32_t season = p.day / 5;
            if (haveQ && season == qSeason && year - static_cast<uint32_t>(p.day / 20) >= 2u) {
                ProductStatistics& merged = records[q];
                merged.added += p.added;
                merged.removed += p.removed;
                merged.stock = std::max(merged.stock, p.stock);
                continue;
            }
            records[out] = p;
            q = out++;
            haveQ = true;
            qSeason = season;
        }
        records.resize(out);
    }
}

void GameStatistics::save(pugi::xml_node& document) {
    std::lock_guard<std::mutex> lock(statsMutex);
    pugi::xml_node root = document.append_child("STATS");
    // The keys come in uid order and each once, so a building's element is the last one made
    // and each of its resources is new: nothing is searched among the elements made so far.
    pugi::xml_node b;
    for (const auto& entry : stats) {
        const unsigned uid = entry.first.uid;
        const unsigned resourceId = entry.first.resourceId;
        if (!b || b.attribute("u").as_uint() != uid) {
            b = root.append_child("b");
            b.append_attribute("u") = uid;
        }
        pugi::xml_node r = b.append_child("r");
        r.append_attribute("u") = resourceId;
        std::string text;
        char number[16];
        if (entry.second)
            for (const ProductStatistics& record : *entry.second)
                for (const int32_t value : {record.day, record.stock, record.added, record.removed}) {
                    std::snprintf(number, sizeof number, "%x", static_cast<uint32_t>(value));
                    if (!text.empty())
                        text += ' ';
                    text += number;
                }
        r.append_child(pugi::node_pcdata).set_value(text.c_str());
    }
}

bool GameStatistics::load(const void* text, size_t size) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text, size, pugi::parse_default, pugi::encoding_utf16_le);
    if (!parsed) {
        QLOG(0) << "Can't xml parse: " << static_cast<int>(parsed.status) << " " << parsed.description();
        return false;
    }
    loadNode(document.child("STATS"));
    return true;
}

void GameStatistics::loadNode(const pugi::xml_node& statsNode) {
    for (const pugi::xml_node b : statsNode.children("b")) {
        const ObjectUID uid = b.attribute("u").as_uint(0);
        for (const pugi::xml_node r : b.children("r")) {
            const uint32_t resourceId = r.attribute("u").as_uint(0);
            const std::string numbers = r.child_value();
            const char* at = numbers.c_str();
            const char* end = at + numbers.size();
            int32_t first = readHex(at, end);
            while (at != end) {
                const int32_t second = readHex(at, end);
                if (at == end)
                    break;
                const int32_t third = readHex(at, end);
                if (at == end)
                    break;
                const int32_t fourth = readHex(at, end);
                addRecord(uid, resourceId, first, second, third, fourth);
                if (at == end)
                    break;
                first = readHex(at, end);
            }
        }
    }
}

} // namespace QNL
