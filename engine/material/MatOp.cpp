#include "engine/material/MatOp.h"

#include "engine/lua/LuaGlobalFuncs.h"
#include "engine/material/MaterialSheme.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace QNL {

MatOp::MatOp(MaterialSheme* sheme) : m_pSheme(sheme) {
    // A generator of the node's own over the system's entropy: seeding a Mersenne twister
    // per node costs nearly a millisecond.
    boost::uuids::random_generator generator;
    const boost::uuids::uuid uuid = generator();
    std::copy(uuid.begin(), uuid.end(), m_uid.begin());
}

MatOp::~MatOp() = default;

void MatOp::resetOptions() {}
void MatOp::describeOptions(pugi::xml_node&) {}
void MatOp::applyOption(const pugi::xml_node&) {}
void MatOp::loadOptions(const pugi::xml_node&) {}
void MatOp::saveOptions(pugi::xml_node&) {}

int MatOp::slotDimension(int slot) const {
    return slotInfo(slot).dimension;
}
std::wstring MatOp::slotName(int slot) const {
    return slotInfo(slot).name;
}
std::wstring MatOp::slotSwizzle(int slot) const {
    return slotInfo(slot).swizzle;
}
std::wstring MatOp::inSlotName(int input) const {
    return slotName(~input);
}
std::wstring MatOp::outSlotName(int output) const {
    return slotName(output);
}

std::wstring MatOp::varName() const {
    std::wostringstream out;
    out << typeName() << L'_';
    writeUid(out, m_uid.data());
    return out.str();
}

std::wstring MatOp::typeText() const {
    const int dimension = slotDimension(0);
    return dimension == 1 ? std::wstring(L"float") : L"float" + std::to_wstring(dimension);
}

std::wstring MatOp::in(int input) const {
    return m_pSheme->getInputExpression(m_uid, input);
}
int MatOp::dim(int input) const {
    return m_pSheme->getInputDimension(m_uid, input);
}
std::wstring MatOp::head() const {
    return typeText() + L" " + varName() + L" = ";
}

SlotInfo MatOp::tableSlot(int slot, SlotTable inputs, SlotTable outputs) {
    const SlotTable& table = slot >= 0 ? outputs : inputs;
    const int index = slot >= 0 ? slot : ~slot;
    if (index >= table.count())
        return SlotInfo{};
    const SlotText& text = table.slots()[index];
    return SlotInfo{text.dimension, text.name, text.swizzle};
}

std::wstring MatOp::valueText(float value) {
    std::wostringstream out;
    out << value;
    return out.str();
}

std::wstring MatOp::formatConstantLabel(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace QNL
