// The node base: UIDs and variable names, type texts, code written once per pass in
// dependency order, the coordinate-space option, and cycles and long chains that end instead
// of recursing.
#include "MaterialGraphTestSupport.h"

#include <engine/material/MatOpConstant.h>
#include <engine/material/MatOpView.h>

#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>
#include <string>

using namespace QNL;
using graphtest::Graph;

namespace {

// A scalar constant that counts how often its slots are asked for.
class CountedConstant : public MatOpConstant {
public:
    using MatOpConstant::MatOpConstant;
    SlotInfo slotInfo(int slot) const override {
        ++asked;
        return MatOpConstant::slotInfo(slot);
    }
    mutable int asked = 0;
};

TEST(MatOpNode, everyNodeDrawsItsOwnVersionFourUid) {
    Graph graph;
    std::set<MatOpUid> seen;
    for (int i = 0; i < 64; ++i) {
        MatOp* node = graph.add(L"Add");
        EXPECT_EQ(node->m_uid[6] & 0xF0, 0x40);
        EXPECT_EQ(node->m_uid[8] & 0xC0, 0x80);
        seen.insert(node->m_uid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(MatOpNode, theVariableIsTheTypeAndTheUidLowNibbleFirst) {
    Graph graph;
    MatOp* texture = graph.add(L"Texture");
    texture->m_uid = MatOpUid{0x4A, 0x07, 0x1F, 0xA0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 0xFF};
    EXPECT_EQ(texture->varName(), L"Texture_A470F10A00102030405060708090BAFF");
}

TEST(MatOpNode, theTypeTextNamesTheFirstOutputsWidth) {
    Graph graph;
    EXPECT_EQ(graph.add(L"Time")->typeText(), L"float");
    EXPECT_EQ(graph.add(L"ScreenCoord")->typeText(), L"float2");
    EXPECT_EQ(graph.add(L"CameraVector")->typeText(), L"float3");
    EXPECT_EQ(graph.add(L"Texture")->typeText(), L"float4");
    graph.sheme.startPassCode(1);
    EXPECT_EQ(graph.add(L"Sin")->typeText(), L"float0");
}

TEST(MatOpNode, aSharedSourceWritesOneLineBeforeAllItsReaders) {
    Graph graph;
    MatOp* source = graph.constant(3);
    MatOp* first = graph.add(L"Normalize");
    MatOp* second = graph.add(L"Abs");
    MatOp* both = graph.add(L"Add");
    graph.link(source, 0, first, 0);
    graph.link(source, 0, second, 0);
    graph.link(first, 0, both, 0);
    graph.link(second, 0, both, 1);
    graph.generate(both);
    const auto& lines = graph.sheme.m_codeLines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].uid, source->m_uid);
    EXPECT_EQ(lines[1].uid, first->m_uid);
    EXPECT_EQ(lines[2].uid, second->m_uid);
    EXPECT_EQ(lines[3].uid, both->m_uid);
    EXPECT_EQ(graph.compile(L"float4(" + both->varName() + L", 1)"), "");
    // A new pass starts from nothing.
    graph.sheme.startPassCode(0);
    EXPECT_TRUE(graph.sheme.m_codeLines.empty());
    EXPECT_FALSE(graph.sheme.hasCode(source->m_uid));
}

TEST(MatOpNode, theCoordinateSpaceOptionLoadsSavesDescribesAndApplies) {
    Graph graph;
    auto* view = static_cast<MatOpView*>(graph.add(L"ViewVector"));
    EXPECT_EQ(view->m_coordSpace, "TBN");
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ViewVector");
    view->loadOptions(element);
    EXPECT_EQ(view->m_coordSpace, "TBN");
    element.append_attribute("coordspace").set_value("World");
    view->loadOptions(element);
    EXPECT_EQ(view->m_coordSpace, "World");

    pugi::xml_node saved = document.append_child("saved");
    view->saveOptions(saved);
    EXPECT_STREQ(saved.attribute("coordspace").value(), "World");

    pugi::xml_node options = document.append_child("options");
    view->describeOptions(options);
    const pugi::xml_node value = options.child("value");
    EXPECT_STREQ(value.attribute("name").value(), "Coord Space");
    EXPECT_STREQ(value.attribute("type").value(), "combo");
    EXPECT_STREQ(value.attribute("variants").value(), "TBN|View|World");
    EXPECT_STREQ(value.attribute("name").next_attribute().name(), "type");
    EXPECT_STREQ(value.text().get(), "World");

    pugi::xml_node other = document.append_child("value");
    other.append_attribute("name").set_value("Coord space");
    other.text().set("View");
    view->applyOption(other);
    EXPECT_EQ(view->m_coordSpace, "World");
    other.attribute("name").set_value("Coord Space");
    view->applyOption(other);
    EXPECT_EQ(view->m_coordSpace, "View");
    view->resetOptions();
    EXPECT_EQ(view->m_coordSpace, "TBN");
}

TEST(MatOpNode, aCycleEndsWithALogLineAndAnEmptyOperand) {
    graphtest::openLog();
    Graph graph;
    MatOp* a = graph.add(L"Sin");
    MatOp* b = graph.add(L"Cos");
    graph.link(a, 0, b, 0);
    graph.link(b, 0, a, 0);
    const std::wstring line = graph.generate(b);
    EXPECT_EQ(graph.lineOf(a), L"float0 " + a->varName() + L" = sin()");
    EXPECT_EQ(line, L"float0 " + b->varName() + L" = cos(" + a->varName() + L")");
    EXPECT_TRUE(testsupport::logContains("MaterialSheme: cycle through node " + wideToNarrow(b->varName())));
    // A node fed by itself.
    Graph self;
    MatOp* loop = self.add(L"Frac");
    self.link(loop, 0, loop, 0);
    EXPECT_EQ(self.generate(loop), L"float0 " + loop->varName() + L" = frac()");
}

TEST(MatOpNode, aMissingSourceOrPinLeavesTheInputEmptyOrBare) {
    graphtest::openLog();
    Graph graph;
    MatOp* sin = graph.add(L"Sin");
    MatOpUid nobody{};
    nobody[0] = 0x77;
    graph.sheme.connect(nobody, 0, sin->m_uid, 0);
    EXPECT_EQ(graph.generate(sin), L"float0 " + sin->varName() + L" = sin()");
    EXPECT_TRUE(testsupport::logContains("is fed by missing node 77000000"));

    Graph pins;
    MatOp* time = pins.add(L"Time");
    MatOp* cos = pins.add(L"Cos");
    pins.link(time, 9, cos, 0);
    EXPECT_EQ(pins.generate(cos), L"float0 " + cos->varName() + L" = cos(" + time->varName() + L")");
}

TEST(MatOpNode, aChainOfNodesThatEachReadTheOneBeforeOnEveryInputAsksEachWidthOnce) {
    struct Case {
        const wchar_t* type;
        int inputs;
    };
    for (const Case& c : {Case{L"Mul", 2}, Case{L"Append", 4}}) {
        Graph graph;
        auto* source = new CountedConstant(&graph.sheme);
        graph.sheme.m_nodes.push_back(source);
        MatOp* previous = source;
        for (int i = 0; i < 8; ++i) {
            MatOp* next = graph.add(c.type);
            for (int input = 0; input < c.inputs; ++input)
                graph.link(previous, 0, next, input);
            previous = next;
        }
        graph.generate(previous);
        EXPECT_LE(source->asked, 8) << wideToNarrow(c.type);
        EXPECT_EQ(graph.linesOf(source), 1) << wideToNarrow(c.type);
        EXPECT_EQ(graph.linesOf(previous), 1) << wideToNarrow(c.type);
    }
}

TEST(MatOpNode, aChainDeeperThanTheNestingLimitIsCutWithALogLine) {
    graphtest::openLog();
    Graph graph;
    MatOp* previous = graph.constant(1);
    MatOp* beforeLast = nullptr;
    for (int i = 0; i < 8000; ++i) {
        MatOp* next = graph.add(L"Sin");
        graph.link(previous, 0, next, 0);
        beforeLast = previous;
        previous = next;
    }
    const std::wstring line = graph.generate(previous);
    EXPECT_EQ(line.substr(line.find(L" = ")), L" = sin(" + beforeLast->varName() + L")");
    EXPECT_TRUE(testsupport::logContains(" nested deeper than 256 nodes; input left unconnected"));
    EXPECT_LE(graph.sheme.m_codeLines.size(), 260u);
}

} // namespace
