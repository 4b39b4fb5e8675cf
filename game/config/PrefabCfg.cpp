#include "game/config/PrefabCfg.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <sstream>

namespace QNL {

namespace {

float wideFloat(const std::wstring& part) {
    std::wistringstream in(part);
    float value = 0.0f;
    if (!(in >> value))
        value = 0.0f;
    return value;
}

std::vector<std::wstring> blankParts(const std::wstring& text) {
    std::vector<std::wstring> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (size_t pos; (pos = text.find(L' ', start)) != std::wstring::npos; start = pos + 1)
        parts.push_back(text.substr(start, pos - start));
    if (start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

// The file's UTF-8 text as wide text; text that is not UTF-8 is logged with the file and what
// it is, and read as empty.
std::wstring wideText(const char* text, const std::string& path, const std::string& what) {
    try {
        return utf8ToWide(text);
    } catch (const std::range_error&) {
        QLOG(3) << "prefab [" << path << "]: " << what << " is not UTF-8 text, read as empty";
        return std::wstring();
    }
}

// A pivot's vector attribute of three numbers; any other count is logged with the file, the
// pivot and the attribute, and the value stays as it was.
bool readVector3(const pugi::xml_node pivotNode, const char* field, const std::string& path, D3DXVECTOR3& out) {
    const std::wstring text = wideText(pivotNode.attribute(field).as_string(), path,
                                        "pivot [" + std::string(pivotNode.attribute("name").as_string()) + "] " + field);
    if (text.empty())
        return true;
    const std::vector<std::wstring> parts = blankParts(text);
    if (parts.size() != 3) {
        QLOG(3) << "vec error [" << path << "]: pivot [" << pivotNode.attribute("name").as_string() << "] " << field
                << "=\"" << wideToUtf8(text) << "\"";
        return false;
    }
    out = D3DXVECTOR3(wideFloat(parts[0]), wideFloat(parts[1]), wideFloat(parts[2]));
    return true;
}

} // namespace

PrefabCfg parsePrefab(const std::string& path, const void* bytes, size_t size) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        QLOG_STOP << "parsing prefab [" << path << "] FAILED!";
    PrefabCfg cfg;
    const pugi::xml_node model = doc.child("model");
    cfg.model = wideText(model.attribute("res").as_string(), path, "model res");
    if (const pugi::xml_node collision = doc.child("collision"))
        cfg.collision = wideText(collision.attribute("res").as_string(), path, "collision res");
    for (const pugi::xml_node pivotNode : doc.children("pivot")) {
        const std::string name = pivotNode.attribute("name").as_string();
        // A file from a mod or the workshop may be wrong: the faulty pivot is left out or keeps
        // its default, and the prefab is used all the same.
        bool repeated = false;
        for (const Pivot& known : cfg.pivots)
            repeated = repeated || known.name == name;
        if (repeated) {
            QLOG(3) << "prefab [" << path << "] already have pivot with name " << name << ": the later one is left out";
            continue;
        }
        Pivot pivot(true);
        const std::wstring posText = wideText(pivotNode.attribute("pos").as_string(), path, "pivot [" + name + "] pos");
        const std::vector<std::wstring> pos = blankParts(posText);
        if (pos.size() == 3) {
            pivot.position = D3DXVECTOR3(wideFloat(pos[0]), wideFloat(pos[1]), wideFloat(pos[2]));
            pivot.planarPosition = false;
        } else if (pos.size() == 2) {
            pivot.position = D3DXVECTOR3(wideFloat(pos[0]), 0.0f, wideFloat(pos[1]));
        } else {
            QLOG(3) << "vec error [" << path << "]: pivot [" << name << "] pos=\"" << wideToUtf8(posText)
                    << "\": the pivot is left out";
            continue;
        }
        D3DXVECTOR3 d(0.0f, 0.0f, 0.0f);
        if (readVector3(pivotNode, "dir", path, d)) {
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            pivot.direction = length > 0.0f ? D3DXVECTOR3(d.x / length, d.y / length, d.z / length) : d;
        }
        readVector3(pivotNode, "size", path, pivot.size);
        pivot.name = name;
        cfg.pivots.push_back(pivot);
    }
    for (const pugi::xml_node line : doc.children("col_line")) {
        std::vector<std::pair<float, float>> points;
        std::wistringstream lines(wideText(line.text().as_string(), path, "col_line"));
        std::wstring row;
        while (std::getline(lines, row)) {
            if (row.empty() || row == L"\r")
                continue;
            std::wistringstream in(row);
            float x = 0.0f, y = 0.0f;
            in >> x >> y;
            points.emplace_back(x, y);
        }
        for (size_t i = 1; i < points.size(); ++i)
            cfg.collisionLines.push_back({points[i - 1].first, points[i - 1].second, points[i].first, points[i].second});
    }
    for (const pugi::xml_node mat : model.children("mat")) {
        const int id = mat.attribute("id").as_int(0);
        if (id == std::numeric_limits<int>::min()) {
            QLOG(3) << "prefab [" << path << "]: mat id " << id << " is out of range, the material is left out";
            continue;
        }
        cfg.materials[id - 1] = wideText(mat.attribute("res").as_string(), path, "mat res");
    }
    return cfg;
}

} // namespace QNL
