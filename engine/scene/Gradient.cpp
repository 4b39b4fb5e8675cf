#include "engine/scene/Gradient.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <sstream>

namespace QNL {

namespace {

// The default notation of a standard stream: six significant digits.
std::string gradientNumber(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each character's low byte, as paths are written into the log.
std::string gradientNarrowPath(const std::wstring& path) {
    std::string narrow;
    narrow.reserve(path.size());
    for (wchar_t c : path)
        narrow.push_back(static_cast<char>(c & 0xFF));
    return narrow;
}

} // namespace

void Gradient::ensureDefault() {
    if (keys.size() > 1)
        return;
    keys = {GradientKey{1.0f, 1.0f, 1.0f, 1.0f, 0.0f}, GradientKey{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
}

D3DXVECTOR4 Gradient::getColor(float t) const {
    if (keys.empty())
        return D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    const auto found = std::lower_bound(keys.begin(), keys.end(), t,
                                        [](const GradientKey& key, float at) { return key.pos < at; });
    const auto colourOf = [](const GradientKey& key) { return D3DXVECTOR4(key.r, key.g, key.b, key.a); };
    if (found == keys.end())
        return colourOf(keys.back());
    if (found == keys.begin())
        return colourOf(*found);
    const GradientKey& before = *(found - 1);
    const float d = (t - before.pos) / (found->pos - before.pos);
    return colourOf(before) * (1.0f - d) + colourOf(*found) * d;
}

void Gradient::save(pugi::xml_node node) const {
    for (const GradientKey& key : keys) {
        pugi::xml_node color = node.append_child("color");
        color.append_attribute("pos").set_value(gradientNumber(key.pos).c_str());
        color.append_attribute("r").set_value(gradientNumber(key.r).c_str());
        color.append_attribute("g").set_value(gradientNumber(key.g).c_str());
        color.append_attribute("b").set_value(gradientNumber(key.b).c_str());
        color.append_attribute("a").set_value(gradientNumber(key.a).c_str());
    }
}

void Gradient::load(pugi::xml_node node) {
    keys.clear();
    for (pugi::xml_node color : node.children("color")) {
        GradientKey key;
        key.pos = color.attribute("pos").as_float();
        key.r = color.attribute("r").as_float();
        key.g = color.attribute("g").as_float();
        key.b = color.attribute("b").as_float();
        key.a = color.attribute("a").as_float();
        keys.push_back(key);
    }
    if (keys.size() < 2) {
        keys.clear();
        ensureDefault();
    }
    std::sort(keys.begin(), keys.end(),
              [](const GradientKey& l, const GradientKey& r) { return l.pos < r.pos; });
}

void Gradient::loadFromFile(const std::wstring& path) {
    keys.clear();
    const FileData file = FS::readFile(path);
    pugi::xml_document document;
    if (!file.data || !document.load_buffer(file.data.get(), file.size)) {
        QLOG(2) << "gradient load from file [" << gradientNarrowPath(path) << ", length=" << file.size
                << "] FAILED!";
        return;
    }
    const pugi::xml_node gradient = document.child("gradient");
    if (!gradient) {
        QLOG(2) << "gradient not found in file [" << gradientNarrowPath(path) << "]. Load FAILED!";
        return;
    }
    load(gradient);
}

} // namespace QNL
