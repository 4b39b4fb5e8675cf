// The building's element of the save document: its keys in the order they are written, the
// older layouts that a load still accepts, and the script class's own data ("save_data").
// A missing key takes its default. A key whose text is damaged is logged with the building's
// id and takes its default as well, so that one bad value costs nothing else of the level.
//
// Threads: the save runs on the main thread inside the map's save and reads the shared
// containers under their mutexes; the load runs on the level thread before the simulation
// starts, when nothing else reaches the building.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"
#include "game/buildings/ResourceGroup.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/PlantConfig.h"
#include "game/map/GameMap.h"
#include "game/map/LevelSectionChecks.h"
#include "game/save/XmlNumbers.h"
#include "game/world/BaseObject.h"
#include "game/world/IconsObject.h"
#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace QNL {

// The helpers of this file; named so that they stay apart from those of files compiled beside
// it in one batch.
namespace buildingSave {

// Saves below this version keep the older terramorphing and field layouts.
constexpr uint32_t currentLayoutVersion = 8;
// The order in which the shown status icons are written.
constexpr uint32_t iconSaveOrder[] = {1, 6, 7, 8, 11, 0, 12, 4, 9, 3, 2, 5, 10, 13, 14};
// The terramorphing element; older saves spell it with a Cyrillic es (U+0441) as last letter.
const char* const terramorphingKey = "terrc";
const char* const terramorphingKeyCyrillic = "terr\xD1\x81";
// The relative error of a float quotient, with a margin (2^-21).
constexpr double durabilityShareTolerance = 1.0 / 2097152.0;
// Height changes at or below this count as none.
constexpr float terramorphingEpsilon = 0.0001f;

// --- data that neighbouring areas of the building own ---
// Each writes and reads its own keys inside the element the building hands it.

void saveResourceGroup(const ResourceGroup& group, pugi::xml_node& node) {
    group.save(node);
}

void loadResourceGroup(ResourceGroup& group, const pugi::xml_node& node) {
    group.load(node);
}

// Takes the construction-material piles off the map and drops the group.
void destroyMaterialsGroup(Building& building) {
    delete building.materialsGroup;
    building.materialsGroup = nullptr;
}

const PlantConfig* plantCellConfig(const PlantCell& cell) {
    return cell.getPlantCfg();
}

void savePlantCell(const PlantCell& cell, pugi::xml_node& node) {
    cell.save(node);
}

// The cell takes the configuration, reads its keys, and keeps at most harvestLimit harvests.
void loadPlantCell(PlantCell& cell, const PlantConfig* config, const pugi::xml_node& node, uint32_t version,
                   uint32_t harvestLimit) {
    cell.setPlantCfg(config);
    cell.load(node, version);
    if (cell.getHarvestCount() > harvestLimit)
        cell.setHarvestCount(static_cast<uint8_t>(harvestLimit));
}

// "uid", "from", "to", "res", "type" (when not 0) and "p" (when set).
void saveTransportWay(const TransportWay& way, pugi::xml_node& node) {
    node.append_attribute("uid") = way.uid;
    node.append_attribute("from") = way.from;
    node.append_attribute("to") = way.to;
    node.append_attribute("res") = way.res.c_str();
    if (way.type != 0)
        node.append_attribute("type") = way.type;
    if (way.paused)
        node.append_attribute("p") = "true";
}

void restoreTransportWay(Building& building, ObjectUID from, ObjectUID to, const std::string& res,
                         uint32_t type, ObjectUID uid, bool paused) {
    building.addTransportWay(from, to, res, type, uid, paused);
}

// The share of the whole work that every terramorphing cell takes.
void reweighTerramorphing(Building& building, float totalWork) {
    building.updateTerramorphingWeights(totalWork);
}

// --- value forms of the document ---

void setUnsignedIfNotZero(pugi::xml_node node, const char* key, uint32_t value) {
    if (value != 0)
        node.append_attribute(key) = value;
}

// Reads the keys of one building's element and logs every damaged value with the building.
class KeyReader {
public:
    explicit KeyReader(const Building& building) : building_(building) {}

    void reportDamage(const char* key, const char* text, const char* what = "bad value") const {
        QLOG(3) << "Error! Building.load: " << what << " [" << key << "=" << text << "] in building "
                << building_.getUID() << " [" << building_.getName() << "]";
    }

    // An unsigned 32-bit decimal; missing gives the default, damage is logged and gives it too.
    uint32_t unsignedValue(pugi::xml_node node, const char* key, uint32_t missing = 0) const {
        const pugi::xml_attribute attribute = node.attribute(key);
        if (!attribute)
            return missing;
        uint64_t value = 0;
        if (!parseUnsigned(attribute.value(), value) || value > std::numeric_limits<uint32_t>::max()) {
            reportDamage(key, attribute.value());
            return missing;
        }
        return static_cast<uint32_t>(value);
    }

    int32_t intValue(pugi::xml_node node, const char* key, int32_t missing = 0) const {
        const pugi::xml_attribute attribute = node.attribute(key);
        if (!attribute)
            return missing;
        const char* text = attribute.value();
        const bool negative = *text == '-';
        uint64_t magnitude = 0;
        const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
        if (!parseUnsigned(negative ? text + 1 : text, magnitude) || magnitude > limit) {
            reportDamage(key, text);
            return missing;
        }
        return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                        : static_cast<int32_t>(magnitude);
    }

    // A signed value that must fit 16 unsigned bits.
    uint16_t shortValue(pugi::xml_node node, const char* key) const {
        const int32_t value = intValue(node, key, 0);
        if (value < 0 || value > 0xFFFF) {
            reportDamage(key, node.attribute(key).value(), "value out of range");
            return 0;
        }
        return static_cast<uint16_t>(value);
    }

    float floatValue(pugi::xml_node node, const char* key, float missing) const {
        const pugi::xml_attribute attribute = node.attribute(key);
        if (!attribute)
            return missing;
        float value = 0.0f;
        if (!parseFloat(attribute.value(), value)) {
            reportDamage(key, attribute.value());
            return missing;
        }
        return value;
    }

    ObjectUID uidValue(pugi::xml_node node, const char* key) const {
        try {
            return readObjectUID(node, key);
        } catch (const std::out_of_range&) {
            reportDamage(key, node.attribute(key).value());
            return 0;
        }
    }

    static bool parseUnsigned(const char* text, uint64_t& value) {
        if (*text < '0' || *text > '9')
            return false;
        errno = 0;
        char* end = nullptr;
        value = std::strtoull(text, &end, 10);
        return errno == 0 && *end == '\0';
    }

    // A finite number as a standard text stream or "%.9g" writes it.
    static bool parseFloat(const char* text, float& value) {
        if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text)))
            return false;
        char* end = nullptr;
        value = std::strtof(text, &end);
        return *end == '\0' && std::isfinite(value);
    }

private:
    const Building& building_;
};

// The part of a height change between two heights under water and the part above it.
void addHeightChange(float from, float to, float& underWater, float& aboveWater) {
    float under = 0.0f, above = 0.0f;
    splitRangeAtZero(from, to, under, above);
    underWater += under;
    aboveWater += above;
}

float terramorphingWork(float underWater, float aboveWater) {
    const GameParams& params = GameConfig::getInstance()->params;
    return params.getFloat("terramorphingWorkPerMeter") * aboveWater +
           params.getFloat("terramorphingWorkUnderwaterPerMeter") * underWater;
}

// The landscape height of a vertex; -10 outside the landscape.
float currentVertexHeight(int32_t x, int32_t y) {
    return GameMap::hasInstance() ? GameMap::getInstance()->getCellHeight(x, y) : -10.0f;
}

// The terramorphing mask: one bit per point of the saved grid, in 32-bit words written byte by
// byte in little-endian order, each byte as two lower-case hex digits, low digit first.
std::string encodeMask(const std::vector<uint32_t>& words) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(words.size() * 8);
    for (const uint32_t word : words)
        for (int byte = 0; byte < 4; ++byte) {
            const uint32_t value = (word >> (8 * byte)) & 0xFFu;
            text += digits[value & 0xFu];
            text += digits[value >> 4];
        }
    return text;
}

// False for an odd length, a character that is no hex digit, or more bytes than the words hold.
bool decodeMask(const std::string& text, std::vector<uint32_t>& words) {
    if (text.size() % 2 != 0 || text.size() / 2 > words.size() * 4)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int low = hexDigitValue(text[i]), high = hexDigitValue(text[i + 1]);
        if (low < 0 || high < 0)
            return false;
        const size_t byte = i / 2;
        words[byte / 4] |= static_cast<uint32_t>(high * 16 + low) << (8 * (byte % 4));
    }
    return true;
}

// The numbers of a space-separated list; false when one of them is not a finite number.
bool parseFloatList(const char* text, std::vector<float>& values) {
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        float value = 0.0f;
        if (!KeyReader::parseFloat(item.c_str(), value))
            return false;
        values.push_back(value);
    }
    return true;
}

// --- saving ---

void saveWorkModes(const Building& b, pugi::xml_node& node) {
    pugi::xml_node stats = node.append_child("Stats");
    std::lock_guard<std::mutex> lock(b.workModesMutex);
    for (const auto& entry : b.workModes) {
        pugi::xml_node s = stats.append_child("s");
        s.append_attribute("n") = entry.first.c_str();
        s.append_attribute("v") = entry.second.c_str();
    }
}

void saveObjectLists(const Building& b, pugi::xml_node& node) {
    {
        std::lock_guard<std::mutex> lock(b.waitingMutex);
        if (!b.waitingUIDs.empty()) {
            pugi::xml_node waiting = node.append_child("ws");
            for (const ObjectUID uid : b.waitingUIDs)
                waiting.append_child("s").append_attribute("u") = uid;
        }
    }
    std::lock_guard<std::mutex> lock(b.insideMutex);
    if (!b.insideUIDs.empty()) {
        pugi::xml_node inside = node.append_child("Ins");
        for (const ObjectUID uid : b.insideUIDs)
            inside.append_child("lo").append_attribute("u") = uid;
    }
}

void saveIcons(const Building& b, pugi::xml_node& node) {
    const IconsObject* icons = b.findIcons();
    if (!icons)
        return;
    pugi::xml_node shown;
    for (const uint32_t index : iconSaveOrder) {
        if (!icons->isIconShown(index))
            continue;
        if (!shown)
            shown = node.append_child("ico");
        shown.append_child("i").append_attribute("id") = index;
    }
}

// Only the inner vertices of the building's cells are written: a grid of (x1 - x0) by
// (y1 - y0) points from (x0 + 1, y0 + 1).
void saveTerramorphing(const Building& b, pugi::xml_node& node) {
    if (b.terramorphingCells.empty())
        return;
    const BuildingArea& area = b.area;
    pugi::xml_node terr = node.append_child(terramorphingKey);
    terr.append_attribute("x0") = area.x0 + 1;
    terr.append_attribute("y0") = area.y0 + 1;
    terr.append_attribute("x2") = area.x1;
    terr.append_attribute("y2") = area.y1;
    const int64_t columns = std::max<int64_t>(0, static_cast<int64_t>(area.x1) - area.x0);
    const int64_t rows = std::max<int64_t>(0, static_cast<int64_t>(area.y1) - area.y0);
    std::vector<uint32_t> mask(static_cast<size_t>((columns * rows + 31) / 32), 0u);
    // Nine significant digits, so that every height reads back as the same float.
    std::string data;
    const auto appendHeight = [&data](float height) {
        if (!data.empty())
            data += ' ';
        const FloatText text(height);
        data.append(text.text, text.length);
    };
    size_t k = 0;
    for (int32_t y = area.y0 + 1; y <= area.y1; ++y)
        for (int32_t x = area.x0 + 1; x <= area.x1; ++x, ++k)
            for (const TerramorphingCell& cell : b.terramorphingCells) {
                if (cell.x != x || cell.y != y)
                    continue;
                mask[k / 32] |= 1u << (k % 32);
                appendHeight(cell.startHeight);
                appendHeight(cell.targetHeight);
                break;
            }
    terr.append_child("data").text() = data.c_str();
    terr.append_child("mask").text() = encodeMask(mask).c_str();
}

void saveTransportWays(const Building& b, pugi::xml_node& node) {
    if (b.transportWays.empty())
        return;
    pugi::xml_node stable = node.append_child("stable");
    for (size_t i = 0; i < b.transportWays.size(); ++i) {
        pugi::xml_node way = stable.append_child(("w" + std::to_string(i)).c_str());
        saveTransportWay(*b.transportWays[i], way);
    }
}

void saveField(const Building& b, pugi::xml_node& node) {
    pugi::xml_node plants = node.append_child("Plants");
    plants.append_attribute("plant_type") = b.plantType.c_str();
    plants.append_attribute("humidity_timeout") = static_cast<int32_t>(b.humidityTimeout);
    plants.append_attribute("hc") = b.harvestCount;
    plants.append_attribute("ps") = static_cast<uint32_t>(b.plantWorkStatus);
    node.append_attribute("water") = b.water;
    node.append_attribute("upd_grow_t") = static_cast<int32_t>(b.growTimer);
    node.append_attribute("plant_name") = b.plantCfg ? b.plantCfg->name.c_str() : "";
    for (size_t i = 0; i < b.plantCells.size(); ++i) {
        const PlantConfig* cellConfig = plantCellConfig(b.plantCells[i]);
        if (!cellConfig)
            continue;
        pugi::xml_node group = plants.find_child_by_attribute("res", "n", cellConfig->name.c_str());
        if (!group) {
            group = plants.append_child("res");
            group.append_attribute("n") = cellConfig->name.c_str();
        }
        pugi::xml_node c = group.append_child("c");
        c.append_attribute("num") = static_cast<uint32_t>(i);
        savePlantCell(b.plantCells[i], c);
    }
}

// --- loading ---

uint32_t loadedDurability(const Building& b, float share, const KeyReader& read) {
    if (!(share >= 0.0f && share <= 1.0f)) {
        read.reportDamage("ds", std::to_string(share).c_str(), "share out of range");
        share = share > 1.0f ? 1.0f : 0.0f;
    }
    const double value = static_cast<double>(share) * b.getDurabilityMax();
    // The share is a float quotient of two whole numbers: a product within the float's
    // precision of a whole number is that number, so that a save and a load keep the
    // durability instead of losing a point to the rounding of the quotient.
    const double nearest = std::floor(value + 0.5);
    if (std::fabs(value - nearest) <= value * durabilityShareTolerance)
        return static_cast<uint32_t>(nearest);
    return static_cast<uint32_t>(value);
}

void loadWorkModes(Building& b, const pugi::xml_node& stats, const KeyReader& read) {
    std::lock_guard<std::mutex> lock(b.workModesMutex);
    b.workModes.clear();
    for (const pugi::xml_node s : stats.children("s")) {
        const std::string name = s.attribute("n").as_string("");
        const char* value = s.attribute("v").as_string("");
        ResourceList upgrade;
        // The end of the construction would stop on an inventory it cannot read.
        if (name == "upgrade_inv" && !Building::readUpgradeInventory(value, upgrade)) {
            read.reportDamage("upgrade_inv", value, "bad upgrade inventory");
            continue;
        }
        b.workModes[name] = value;
    }
}

void loadFlags(Building& b, const pugi::xml_node& node, const KeyReader& read) {
    b.flags.exchange(0);
    if (const pugi::xml_node st = node.child("st"))
        b.flags.exchange(read.unsignedValue(st, "s"));
    for (const pugi::xml_node s2 : node.child("Stats").children("s2"))
        if (s2.attribute("n"))
            b.setFlag(1u << (read.unsignedValue(s2, "n") % 32));
}

// The oldest layout: one "c" + index child per vertex of the cell rectangle's full vertex grid;
// one missing child discards the whole list.
void loadLegacyTerramorphing(Building& b, const pugi::xml_node& terr, const KeyReader& read) {
    if (!terr)
        return;
    std::vector<TerramorphingCell>& cells = b.terramorphingCells;
    cells.clear();
    const BuildingArea& area = b.area;
    if (area.x1 < area.x0 || area.y1 < area.y0)
        return;
    float underWater = 0.0f, aboveWater = 0.0f;
    const std::vector<pugi::xml_node> saved = levelchecks::numberedChildren(terr, 'c');
    size_t index = 0;
    for (int32_t y = area.y0; y <= area.y1 + 1; ++y)
        for (int32_t x = area.x0; x <= area.x1 + 1; ++x) {
            if (index >= saved.size()) {
                cells.clear();
                return;
            }
            const pugi::xml_node c = saved[index++];
            TerramorphingCell cell;
            cell.targetHeight = read.floatValue(c, "h", 0.0f);
            cell.startHeight = c.attribute("fh") ? read.floatValue(c, "fh", 0.0f) : currentVertexHeight(x, y);
            cell.x = x;
            cell.y = y;
            cells.push_back(cell);
            addHeightChange(cell.startHeight, cell.targetHeight, underWater, aboveWater);
        }
    if (underWater > terramorphingEpsilon || aboveWater > terramorphingEpsilon)
        reweighTerramorphing(b, terramorphingWork(underWater, aboveWater));
}

// The current layout: the points of the grid marked in the mask take the height pairs of
// "data" in order. False, with the damage logged, when the element cannot be trusted.
bool readTerramorphingGrid(Building& b, const pugi::xml_node& terr, const KeyReader& read, float& underWater,
                           float& aboveWater) {
    const BuildingArea& area = b.area;
    const int64_t x0 = read.intValue(terr, "x0"), y0 = read.intValue(terr, "y0");
    const int64_t columns = read.intValue(terr, "x2") - x0 + 1, rows = read.intValue(terr, "y2") - y0 + 1;
    // A grid larger than all of the building's vertices is damaged and is not allocated.
    const int64_t vertices =
        (static_cast<int64_t>(area.x1) - area.x0 + 2) * (static_cast<int64_t>(area.y1) - area.y0 + 2);
    if (columns <= 0 || rows <= 0 || columns * rows > std::max<int64_t>(vertices, 1)) {
        read.reportDamage(terramorphingKey, (std::to_string(columns) + " x " + std::to_string(rows)).c_str(),
                          "terramorphing grid does not fit the building");
        return false;
    }
    const pugi::xml_node dataNode = terr.child("data"), maskNode = terr.child("mask");
    if (!dataNode || !maskNode)
        return true;
    const size_t bits = static_cast<size_t>(columns * rows);
    std::vector<uint32_t> mask((bits + 31) / 32, 0u);
    const char* maskText = maskNode.text().as_string("");
    if (!decodeMask(maskText, mask)) {
        read.reportDamage("mask", maskText, "bad terramorphing mask");
        return false;
    }
    const char* dataText = dataNode.text().as_string("");
    std::vector<float> heights;
    if (!parseFloatList(dataText, heights) || heights.size() % 2 != 0) {
        read.reportDamage("data", dataText, "bad terramorphing heights");
        return false;
    }
    size_t k = 0;
    for (size_t i = 0; i < heights.size(); i += 2, ++k) {
        while (k < bits && !(mask[k / 32] & (1u << (k % 32))))
            ++k;
        if (k >= bits) {
            read.reportDamage("data", dataText, "more terramorphing heights than marked points");
            return false;
        }
        TerramorphingCell cell;
        cell.startHeight = heights[i];
        cell.targetHeight = heights[i + 1];
        cell.x = static_cast<int32_t>(static_cast<int64_t>(k) % columns + x0);
        cell.y = static_cast<int32_t>(static_cast<int64_t>(k) / columns + y0);
        b.terramorphingCells.push_back(cell);
        addHeightChange(cell.startHeight, cell.targetHeight, underWater, aboveWater);
    }
    return true;
}

void loadTerramorphing(Building& b, const pugi::xml_node& terr, uint32_t version, const KeyReader& read) {
    b.terramorphingCells.clear();
    float underWater = 0.0f, aboveWater = 0.0f;
    if (version < currentLayoutVersion) {
        for (const pugi::xml_node c : terr.children("c")) {
            const float x = read.floatValue(c, "x", 0.0f), y = read.floatValue(c, "y", 0.0f);
            if (std::fabs(x) >= 2147483647.0f || std::fabs(y) >= 2147483647.0f) {
                read.reportDamage("x", c.attribute("x").value(), "terramorphing vertex out of range");
                continue;
            }
            TerramorphingCell cell;
            cell.targetHeight = read.floatValue(c, "h", 0.0f);
            cell.startHeight = read.floatValue(c, "fh", 0.0f);
            cell.x = static_cast<int32_t>(x);
            cell.y = static_cast<int32_t>(y);
            b.terramorphingCells.push_back(cell);
            addHeightChange(cell.startHeight, cell.targetHeight, underWater, aboveWater);
        }
    } else if (!readTerramorphingGrid(b, terr, read, underWater, aboveWater)) {
        b.terramorphingCells.clear();
        return;
    }
    if (underWater > terramorphingEpsilon || aboveWater > terramorphingEpsilon)
        reweighTerramorphing(b, terramorphingWork(underWater, aboveWater));
}

void loadIcons(Building& b, const pugi::xml_node& ico, const KeyReader& read) {
    for (const pugi::xml_node i : ico.children("i")) {
        const pugi::xml_attribute id = i.attribute("id");
        uint64_t index = 0;
        if (id && !KeyReader::parseUnsigned(id.value(), index)) {
            read.reportDamage("id", id.value());
            continue;
        }
        if (index >= b.getStatusIcons().count) {
            read.reportDamage("id", id.value(), "no such icon");
            continue;
        }
        b.showIcon(static_cast<uint32_t>(index));
    }
}

void loadScriptData(Building& b, const std::string& data) {
    if (data.empty())
        return;
    LuaMutexGuard lock(b);
    if (!b.hasLuaMethod("loadFromString")) {
        QLOG(3) << "Error! Building.load: script class " << b.getLuaClassName()
                << " has no loadFromString; the save_data of building " << b.getUID() << " is not read";
        return;
    }
    b.luaCall("loadFromString", data);
}

void loadTransportWays(Building& b, const pugi::xml_node& stable, const KeyReader& read) {
    for (const pugi::xml_node& way : levelchecks::numberedChildren(stable, 'w'))
        restoreTransportWay(b, read.uidValue(way, "from"), read.uidValue(way, "to"),
                            way.attribute("res").as_string(""), read.unsignedValue(way, "type"),
                            read.uidValue(way, "uid"), way.attribute("p").as_bool(false));
}

// Null for an empty name and, logged, for one the configuration does not know.
const PlantConfig* findPlantConfig(const std::string& name, const KeyReader& read) {
    if (name.empty())
        return nullptr;
    GameConfig* gameConfig = GameConfig::getInstance();
    if (!gameConfig->hasPlantCfg(name)) {
        read.reportDamage("plant", name.c_str(), "unknown plant");
        return nullptr;
    }
    return &gameConfig->getPlantCfg(name);
}

void loadField(Building& b, const pugi::xml_node& node, uint32_t version, const KeyReader& read) {
    const pugi::xml_node plants = node.child("Plants");
    // Without the field's element the cells made by initBuilding and the defaults stay.
    if (!plants)
        return;
    b.plantType = plants.attribute("plant_type").as_string("");
    b.humidityTimeout = read.shortValue(plants, "humidity_timeout");
    b.harvestCount = read.unsignedValue(plants, "hc");
    b.plantWorkStatus = static_cast<int32_t>(read.unsignedValue(plants, "ps"));
    b.water = read.intValue(node, "water");
    b.growTimer = read.shortValue(node, "upd_grow_t");
    b.plantCfg = findPlantConfig(node.attribute("plant_name").as_string(""), read);
    if (b.plantCfg)
        b.setWorkMode("work_res", b.plantCfg->getResourceOut());
    auto loadCell = [&](const pugi::xml_node& c, const PlantConfig* cellConfig) {
        const uint32_t num = read.unsignedValue(c, "num", std::numeric_limits<uint32_t>::max());
        if (num >= b.plantCells.size()) {
            read.reportDamage("num", c.attribute("num").value(), "no such field cell");
            return;
        }
        loadPlantCell(b.plantCells[num], cellConfig, c, version, b.harvestCount);
    };
    if (version < currentLayoutVersion) {
        for (const pugi::xml_node c : plants.children("c"))
            loadCell(c, b.plantCfg);
        return;
    }
    for (const pugi::xml_node res : plants.children("res")) {
        const std::string name = res.attribute("n").as_string("");
        if (name.empty())
            continue;
        const PlantConfig* cellConfig = findPlantConfig(name, read);
        for (const pugi::xml_node c : res.children("c"))
            loadCell(c, cellConfig);
    }
}

} // namespace buildingSave

void Building::save(pugi::xml_node& node) const {
    GameObject::save(node);
    ResourceStorage::save(node);
    Building* self = const_cast<Building*>(this);
    {
        LuaMutexGuard lock(*self);
        if (self->hasLuaMethod("saveToString")) {
            const std::string data = self->luaCall("saveToString").toString("");
            if (!data.empty())
                node.append_attribute("save_data") = data.c_str();
        }
    }
    if (outputGroup) {
        pugi::xml_node piles = node.append_child("vsnRes");
        buildingSave::saveResourceGroup(*outputGroup, piles);
    }
    node.append_attribute("pf") = 1;
    node.append_attribute("n") = getName().c_str();
    node.append_attribute("wd") = static_cast<int32_t>(getWidthDefault());
    node.append_attribute("ld") = static_cast<int32_t>(getLengthDefault());
    setFloatAttribute(node.append_attribute("ang"), angle);
    if (!BuffList::isEmpty()) {
        pugi::xml_node buffs = node.append_child("hb");
        BuffList::save(buffs);
    }
    if (paused)
        node.append_attribute("pause") = "true";
    node.append_attribute("mw") = maxWorkerCount;
    buildingSave::setUnsignedIfNotZero(node, "heat_transfer", heatTransfer);
    buildingSave::setUnsignedIfNotZero(node, "heating_timer", heatingTimer);
    buildingSave::setUnsignedIfNotZero(node, "ftt", fireCheckTimer);
    buildingSave::setUnsignedIfNotZero(node, "bw", buildWork);
    const uint32_t durabilityMax = getDurabilityMax();
    // Without a maximum there is no share to write; the load then gives 0.
    if (durability != durabilityMax && durabilityMax != 0)
        setFloatAttribute(node.append_attribute("ds"),
                               static_cast<float>(durability) / static_cast<float>(durabilityMax));
    buildingSave::setUnsignedIfNotZero(node, "ft", fireTime);
    buildingSave::setUnsignedIfNotZero(node, "extinguish_water", extinguishWater);
    // Left out at 0, as a fire starts it: the spread then comes at the first tick after a load.
    buildingSave::setUnsignedIfNotZero(node, "fire_spread_timer", fireSpreadTimer);
    buildingSave::saveWorkModes(*this, node);
    node.append_child("st").append_attribute("s") = flags.load();
    buildingSave::saveObjectLists(*this, node);
    if (materialsGroup) {
        pugi::xml_node piles = node.append_child("mtls");
        buildingSave::saveResourceGroup(*materialsGroup, piles);
    }
    buildingSave::saveIcons(*this, node);
    buildingSave::saveTerramorphing(*this, node);
    buildingSave::saveTransportWays(*this, node);
    if (getType() == Planting)
        buildingSave::saveField(*this, node);
}

void Building::load(const pugi::xml_node& node, uint32_t version) {
    guardedStep(QNL_HERE, "Building.load", [&] {
        const buildingSave::KeyReader read(*this);
        loadState(node);
        paused = node.attribute("pause").as_bool(false);
        heatTransfer = read.unsignedValue(node, "heat_transfer");
        heatingTimer = read.unsignedValue(node, "heating_timer");
        extinguishWater = read.unsignedValue(node, "extinguish_water");
        fireCheckTimer = read.unsignedValue(node, "ftt");
        // The build time's maximum is taken before the flags come back: the configuration's own.
        buildWork = std::min(read.unsignedValue(node, "bw"), getBuildTimeMax());
        durability = buildingSave::loadedDurability(*this, read.floatValue(node, "ds", 1.0f), read);
        fireTime = read.unsignedValue(node, "ft");
        fireSpreadTimer = read.unsignedValue(node, "fire_spread_timer");
        buildingSave::loadWorkModes(*this, node.child("Stats"), read);
        buildingSave::loadFlags(*this, node, read);
        // After the flags: an upgrade, or its revert, opens the builder places of the kind it
        // leads to, which may be more than the building's own.
        maxWorkerCount = std::min(read.unsignedValue(node, "mw"), getGlobalMaxWorkerCount());
        if (const pugi::xml_node buffs = node.child("hb"))
            BuffList::load(buffs);
        // One entry per pile, as addWaitingStorage keeps them: a pile queued twice would stay
        // queued after a worker took it. The building itself is no pile.
        for (const pugi::xml_node s : node.child("ws").children("s")) {
            const ObjectUID uid = read.uidValue(s, "u");
            if (uid == 0)
                continue;
            if (uid == getUID())
                read.reportDamage("u", s.attribute("u").value(), "the building itself as a waiting pile");
            else if (std::find(waitingUIDs.begin(), waitingUIDs.end(), uid) != waitingUIDs.end())
                read.reportDamage("u", s.attribute("u").value(), "waiting pile queued twice");
            else
                waitingUIDs.push_back(uid);
        }
        buildingSave::loadLegacyTerramorphing(*this, node.child("terr"), read);
        pugi::xml_node terr = node.child(buildingSave::terramorphingKey);
        if (!terr)
            terr = node.child(buildingSave::terramorphingKeyCyrillic);
        if (terr)
            buildingSave::loadTerramorphing(*this, terr, version, read);
        const unsigned int state = getState();
        if (state == BUILDING_BUILT || state == BUILDING_RUIN || state == BUILDING_DEMOLITION) {
            delete ground;
            ground = nullptr;
            if (config)
                setCapacity(config->capacity);
        }
        if (state == BUILDING_BUILT)
            buildWork = getBuildTimeMax();
        ResourceStorage::load(node);
        buildingSave::destroyMaterialsGroup(*this);
        if (const pugi::xml_node materials = node.child("mtls")) {
            generateResourceBuildArea();
            if (materialsGroup)
                buildingSave::loadResourceGroup(*materialsGroup, materials);
        }
        buildingSave::loadIcons(*this, node.child("ico"), read);
        // A loaded construction site shows its ground without fading it in again.
        showGroundAtOnce();
        if (outputGroup)
            if (const pugi::xml_node piles = node.child("vsnRes"))
                buildingSave::loadResourceGroup(*outputGroup, piles);
        buildingSave::loadScriptData(*this, node.attribute("save_data").as_string(""));
        luaCallEx(BF_ON_STATE_CHANGE, funcMask);
        updateModel();
        refreshPrefab();
        if (!config)
            return;
        buildingSave::loadTransportWays(*this, node.child("stable"), read);
        if (getType() == Planting)
            buildingSave::loadField(*this, node, version, read);
    });
}

void Building::loadInsideUIDs(const pugi::xml_node& node) {
    const buildingSave::KeyReader read(*this);
    // The buildings and piles are loaded by now (the living objects are not): an id of one of
    // them would stay inside for ever, since only a living object leaves.
    const GameMap* map = GameMap::hasInstance() ? GameMap::getInstance() : nullptr;
    std::lock_guard<std::mutex> lock(insideMutex);
    for (const pugi::xml_node lo : node.child("Ins").children("lo")) {
        const ObjectUID uid = read.uidValue(lo, "u");
        if (uid == 0)
            continue;
        if (uid == getUID() || (map && (map->findBuilding(uid) || map->findResourceOut(uid))))
            read.reportDamage("u", lo.attribute("u").value(), "not a living object inside");
        else
            insideUIDs.insert(uid);
    }
}

void Building::dropMissingInsideUIDs() {
    if (!GameMap::hasInstance())
        return;
    const GameMap* map = GameMap::getInstance();
    const buildingSave::KeyReader read(*this);
    std::lock_guard<std::mutex> lock(insideMutex);
    for (auto it = insideUIDs.begin(); it != insideUIDs.end();) {
        if (map->findLiveObject(*it)) {
            ++it;
            continue;
        }
        read.reportDamage("u", std::to_string(*it).c_str(), "no such living object inside");
        it = insideUIDs.erase(it);
    }
}

void Building::followRenumberedUids(const RenumberedObjects& renumbered) {
    const buildingSave::KeyReader read(*this);
    std::lock_guard<std::mutex> lock(insideMutex);
    for (const auto& [old, holders] : renumbered) {
        if (insideUIDs.erase(old) == 0)
            continue;
        std::vector<ObjectUID> living, here;
        for (BaseObject* holder : holders)
            if (const auto* object = dynamic_cast<const LiveObject*>(holder)) {
                living.push_back(object->getUID());
                if (object->getInsideBuilding() == this)
                    here.push_back(object->getUID());
            }
        const std::vector<ObjectUID>& followed = !here.empty() ? here : living;
        if (!here.empty() || living.size() == 1)
            insideUIDs.insert(followed.begin(), followed.end());
        else
            read.reportDamage("u", std::to_string(old).c_str(), "renumbered id inside not told apart");
    }
}

void Building::onLoaded() {
    guardedStep(QNL_HERE, "Building.onLoaded", [&] { luaCallEx(BF_ON_LOADED, funcMask); });
}

} // namespace QNL
