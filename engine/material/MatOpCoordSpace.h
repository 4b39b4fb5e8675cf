// What the view and normal vectors share: three components in the coordinate space of the
// option "Coord Space" (saved as "coordspace"), and their output table.
#pragma once

#include "engine/material/MatOp.h"

#include <string>

namespace QNL {

// The expression of each coordinate space.
struct MatOpCoordSpaceText {
    const wchar_t* tbn;
    const wchar_t* view;
    const wchar_t* world;
};

class MatOpCoordSpace : public MatOp {
public:
    using MatOp::MatOp;

    static constexpr SlotText outputs[] = {
        {3, L"xyz", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}};

    void resetOptions() override;
    void describeOptions(pugi::xml_node& element) override;
    void applyOption(const pugi::xml_node& value) override;
    void loadOptions(const pugi::xml_node& element) override;
    void saveOptions(pugi::xml_node& element) override;

    // "TBN" (the default), "View" or "World".
    std::string m_coordSpace = "TBN";

protected:
    // Needs USE_TEXTURES; any other space reads as "TBN".
    std::wstring emitSpaceCode(const MatOpCoordSpaceText& text);
};

} // namespace QNL
