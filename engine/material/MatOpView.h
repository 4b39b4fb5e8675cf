// The material-graph node "ViewVector". The view vector in the coordinate space of the option "Coord Space".
#pragma once

#include "engine/material/MatOpKind.h"

#include <string>

namespace QNL {

class MatOpView : public MatOpKind<MatOpView> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"ViewVector"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 4; }
    int group() const override { return 2; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

    void resetOptions() override;
    void describeOptions(pugi::xml_node& element) override;
    void applyOption(const pugi::xml_node& value) override;
    void loadOptions(const pugi::xml_node& element) override;
    void saveOptions(pugi::xml_node& element) override;

    // "TBN" (the default), "View" or "World".
    std::string m_coordSpace = "TBN";

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 4;
};

} // namespace QNL
