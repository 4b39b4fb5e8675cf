#include "game/config/PrefabCfg.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <cmath>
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

D3DXVECTOR3 vector3(const std::wstring& text, const std::string& path) {
    const std::vector<std::wstring> parts = blankParts(text);
    if (parts.size() != 3)
        QLOG_STOP << "vec error [" << path << "]";
    return D3DXVECTOR3(wideFloat(parts[0]), wideFloat(parts[1]), wideFloat(parts[2]));
}

} // namespace

PrefabCfg parsePrefab(const std::string& path, const void* bytes, size_t size) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        QLOG_STOP << "parsing prefab [" << path << "] FAILED!";
    PrefabCfg cfg;
    const pugi::xml_node model = doc.child("model");
    cfg.model = utf8ToWide(model.attribute("res").as_string());
    if (const pugi::xml_node collision = doc.child("collision"))
        cfg.collision = utf8ToWide(collision.attribute("res").as_string());
    for (const pugi::xml_node pivotNode : doc.children("pivot")) {
        const std::string name = pivotNode.attribute("name").as_string();
        for (const Pivot& known : cfg.pivots)
            if (known.name == name)
                QLOG_STOP << "prefab [" << path << "] already have pivot with name " << name;
        Pivot pivot(true);
        const std::vector<std::wstring> pos = blankParts(utf8ToWide(pivotNode.attribute("pos").as_string()));
        if (pos.size() == 3) {
            pivot.position = D3DXVECTOR3(wideFloat(pos[0]), wideFloat(pos[1]), wideFloat(pos[2]));
            pivot.planarPosition = false;
        } else if (pos.size() == 2) {
            pivot.position = D3DXVECTOR3(wideFloat(pos[0]), 0.0f, wideFloat(pos[1]));
        } else {
            QLOG_STOP << "vec error [" << path << "]";
        }
        const std::wstring dir = utf8ToWide(pivotNode.attribute("dir").as_string());
        if (!dir.empty()) {
            const D3DXVECTOR3 d = vector3(dir, path);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            pivot.direction = length > 0.0f ? D3DXVECTOR3(d.x / length, d.y / length, d.z / length) : d;
        }
        const std::wstring sizeText = utf8ToWide(pivotNode.attribute("size").as_string());
        if (!sizeText.empty())
            pivot.size = vector3(sizeText, path);
        pivot.name = name;
        cfg.pivots.push_back(pivot);
    }
    for (const pugi::xml_node line : doc.children("col_line")) {
        std::vector<std::pair<float, float>> points;
        std::wistringstream lines(utf8ToWide(line.text().as_string()));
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
    for (const pugi::xml_node mat : model.children("mat"))
        cfg.materials[mat.attribute("id").as_int(0) - 1] = utf8ToWide(mat.attribute("res").as_string());
    return cfg;
}

} // namespace QNL
