// Attributes of an XML document by their place, for tests that damage each kind of value a
// document holds in turn.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// An attribute of a document by its place: the element indices from the root down. The key
// names the elements from the root and the attribute ("/workers/w/l_o@skeleton").
struct AttributePlace {
    std::string key;
    std::vector<size_t> path;
    std::string attribute;
};

// The first place of each key whose value `wanted` takes.
inline std::vector<AttributePlace> attributePlaces(const pugi::xml_node root,
                                                   const std::function<bool(const std::string&)>& wanted) {
    std::vector<AttributePlace> places;
    std::set<std::string> seen;
    const std::function<void(pugi::xml_node, const std::string&, std::vector<size_t>)> walk =
        [&](pugi::xml_node node, const std::string& at, std::vector<size_t> path) {
            for (const pugi::xml_attribute a : node.attributes()) {
                const std::string key = at + "@" + a.name();
                if (wanted(a.value()) && seen.insert(key).second)
                    places.push_back({key, path, a.name()});
            }
            size_t index = 0;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling(), ++index) {
                if (child.type() != pugi::node_element)
                    continue;
                std::vector<size_t> deeper = path;
                deeper.push_back(index);
                walk(child, at + "/" + child.name(), deeper);
            }
        };
    walk(root, "", {});
    return places;
}

// The element at a place's path (the document itself for an empty path).
inline pugi::xml_node elementAt(pugi::xml_node node, const std::vector<size_t>& path) {
    for (size_t index : path) {
        pugi::xml_node child = node.first_child();
        for (size_t i = 0; i < index; ++i)
            child = child.next_sibling();
        node = child;
    }
    return node;
}

inline pugi::xml_attribute attributeAt(pugi::xml_node node, const AttributePlace& place) {
    return elementAt(node, place.path).attribute(place.attribute.c_str());
}

// The first place of each element key ("/workers/w/l_o"), the attribute left empty.
inline std::vector<AttributePlace> elementPlaces(const pugi::xml_node root) {
    std::vector<AttributePlace> places;
    std::set<std::string> seen;
    const std::function<void(pugi::xml_node, const std::string&, std::vector<size_t>)> walk =
        [&](pugi::xml_node node, const std::string& at, std::vector<size_t> path) {
            size_t index = 0;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling(), ++index) {
                if (child.type() != pugi::node_element)
                    continue;
                std::vector<size_t> deeper = path;
                deeper.push_back(index);
                const std::string key = at + "/" + child.name();
                if (seen.insert(key).second)
                    places.push_back({key, deeper, ""});
                walk(child, key, deeper);
            }
        };
    walk(root, "", {});
    return places;
}

inline bool isNumber(const std::string& value) {
    char* end = nullptr;
    std::strtod(value.c_str(), &end);
    return !value.empty() && *end == '\0';
}

// Numbers no writer gives: no number, below 0, just beyond 32 bits (ten digits), beyond them
// either way (and far beyond the land as floats).
inline constexpr const char* outOfRangeNumbers[] = {"nan", "-1", "4294967296", "99999999999", "-99999999999"};

} // namespace testsupport
