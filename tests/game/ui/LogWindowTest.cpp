// The game log's ring: wrapping, the shown lines, reset, and its saved form read back,
// including a damaged head or count.
#include "game/ui/WindowLogs.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;

namespace logwindowtest {

std::u16string line(int n) {
    const std::string text = "line " + std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// A ring loaded from the "logs" text the level writer makes of source, with head and count
// replaced.
std::unique_ptr<WindowLogs> loadedWith(WindowLogs& source, const char* head, const char* count) {
    pugi::xml_document saved;
    pugi::xml_node node = saved.append_child("logs");
    source.save(node);
    node.attribute("i").set_value(head);
    node.attribute("c").set_value(count);
    std::ostringstream out;
    saved.save(out);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(out.str().c_str()));
    auto logs = std::make_unique<WindowLogs>();
    logs->load(document.child("logs"));
    return logs;
}


TEST(LogWindowRing, theSixHundredAndFirstLineOverwritesTheOldestAndTheListShowsTheNewestHundred) {
    WindowLogs logs;
    for (int n = 0; n < 601; ++n)
        logs.addLog(line(n), n % 2 ? LOG_POPULATION : LOG_INFO, LOG_COLOR_NORMAL);
    EXPECT_EQ(logs.count(), 600u);
    EXPECT_EQ(logs.head(), 1u);
    const std::vector<WindowLogs::Entry> entries = logs.entries();
    ASSERT_EQ(entries.size(), 600u);
    EXPECT_EQ(entries.front().text, line(1));
    EXPECT_EQ(entries.back().text, line(600));
    EXPECT_EQ(logs.entryAt(0).text, line(600));

    std::vector<size_t> shown = logs.shownSlots();
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), 0u) << "newest first";
    EXPECT_EQ(shown[1], 599u);
    EXPECT_EQ(shown.back(), 501u);

    // Hiding the population lines leaves the info lines (the even numbers).
    logs.setFilter(LOG_POPULATION, false);
    shown = logs.shownSlots();
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(logs.entryAt(shown.front()).text, line(600));
    EXPECT_EQ(logs.entryAt(shown[1]).text, line(598));
    for (size_t slot : shown)
        EXPECT_EQ(logs.entryAt(slot).kind, LOG_INFO);
}

TEST(LogWindowRing, shownLinesStopAtTheOldestBeforeTheRingIsFull) {
    WindowLogs logs;
    for (int n = 0; n < 50; ++n)
        logs.addLog(line(n), n % 5 == 0 ? LOG_DISASTER : LOG_TRAVEL, LOG_COLOR_NORMAL);
    logs.setFilter(LOG_TRAVEL, false);
    const std::vector<size_t> shown = logs.shownSlots();
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.front(), 45u);
    EXPECT_EQ(shown.back(), 0u);
    logs.addLog(u"debug", LOG_DEBUG, LOG_COLOR_NORMAL);
    logs.setFilter(LOG_TRAVEL, true);
    EXPECT_EQ(logs.shownSlots().size(), 50u) << "no filter shows a debug line";
}

TEST(LogWindowRing, aLineKeepsItsFirst199UnitsAndItsPlace) {
    WindowLogs logs;
    const D3DXVECTOR2 where(3.5f, 9.0f);
    logs.addLog(std::u16string(250, u'\u00e4'), LOG_DISASTER, LOG_COLOR_WARNING, &where, 42);
    const WindowLogs::Entry entry = logs.entries().at(0);
    EXPECT_EQ(entry.text, std::u16string(199, u'\u00e4'));
    // A pair of units the cut would split is left out whole: the line is saved as it shows.
    {
        WindowLogs paired;
        const std::u16string pair = u"\U0001F600";
        paired.addLog(std::u16string(198, u'a') + pair + u"b", LOG_INFO, LOG_COLOR_NORMAL);
        paired.addLog(std::u16string(197, u'a') + pair + u"b", LOG_INFO, LOG_COLOR_NORMAL);
        EXPECT_EQ(paired.entryAt(0).text, std::u16string(198, u'a'));
        EXPECT_EQ(paired.entryAt(1).text, std::u16string(197, u'a') + pair);
        pugi::xml_document saved;
        pugi::xml_node node = saved.append_child("logs");
        paired.save(node);
        EXPECT_EQ(std::string(node.child("l").child("l0").attribute("m").as_string()), std::string(198, 'a'));
        EXPECT_EQ(std::string(node.child("l").child("l1").attribute("m").as_string()),
                  std::string(197, 'a') + "\xF0\x9F\x98\x80");
    }
    ASSERT_TRUE(entry.position.has_value());
    EXPECT_EQ(entry.position->y, 9.0f);
    EXPECT_EQ(entry.uid, 42u);
    EXPECT_TRUE(logs.takeDirty());
    EXPECT_FALSE(logs.takeDirty());
    // A place that is no finite number (a script's) is not kept; the line is.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const D3DXVECTOR2& bad : {D3DXVECTOR2(nan, 1.0f), D3DXVECTOR2(1.0f, -inf), D3DXVECTOR2(inf, nan)}) {
        logs.addLog(u"nowhere", LOG_INFO, LOG_COLOR_NORMAL, &bad);
        const WindowLogs::Entry last = logs.entries().back();
        EXPECT_EQ(last.text, u"nowhere");
        EXPECT_FALSE(last.position.has_value());
    }
}

TEST(LogWindowRing, theAlertSoundsForWarningsOfShownKindsOnly) {
    const struct {
        bool assist;
        unsigned colour, kind, mask;
        bool sounds;
    } cases[] = {
        {true, LOG_COLOR_WARNING, LOG_POPULATION, 31, true},
        {true, LOG_COLOR_WARNING, LOG_POPULATION, 15, false},
        {false, LOG_COLOR_WARNING, LOG_POPULATION, 31, false},
        {true, LOG_COLOR_WARNING, LOG_DEBUG, 31, false},
        {true, LOG_COLOR_NOTIFY, LOG_INFO, 31, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowLogs::soundsAlert(c.assist, c.colour, c.kind, c.mask), c.sounds)
            << c.assist << " " << c.colour << " " << c.kind << " " << c.mask;
    EXPECT_STREQ(logColourText(LOG_COLOR_DEBUG), "40FFFFFF");
    EXPECT_STREQ(logColourText(LOG_COLOR_WARNING), "FFFF8080");
    EXPECT_STREQ(logColourText(LOG_COLOR_NOTIFY), "FF00FFFF");
    EXPECT_STREQ(logColourText(7), "FFFFFFFF");
}

TEST(LogWindowRing, resetEmptiesTheRingAndShowsEveryKind) {
    WindowLogs logs;
    const D3DXVECTOR2 where(1.0f, 2.0f);
    logs.addLog(u"a", LOG_INFO, LOG_COLOR_NORMAL, &where, 5);
    logs.setFilter(LOG_INFO, false);
    logs.setSelectedIndex(0);
    logs.reset();
    EXPECT_EQ(logs.count(), 0u);
    EXPECT_EQ(logs.head(), 0u);
    EXPECT_EQ(logs.filterMask(), 31u);
    EXPECT_EQ(logs.selectedIndex(), -1);
    EXPECT_TRUE(logs.entries().empty());
    const WindowLogs::Entry slot = logs.entryAt(0);
    EXPECT_FALSE(slot.position.has_value());
    EXPECT_EQ(slot.uid, 0u);
}

TEST(LogWindowSave, theRingComesBackSlotBySlot) {
    WindowLogs logs;
    for (int n = 0; n < 602; ++n)
        logs.addLog(line(n), LOG_RESOURCES, n % 4);
    const D3DXVECTOR2 where(12.5f, -7.25f);
    logs.addLog(u"B\u00e4r \U0001F43B", LOG_DISASTER, LOG_COLOR_NOTIFY, &where, 77);
    logs.setFilter(LOG_TRAVEL, false);
    logs.setSelectedIndex(2);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("logs");
    logs.save(node);
    EXPECT_EQ(pugi::xpath_query("count(logs/l/*)").evaluate_number(document), 600.0);
    EXPECT_STREQ(node.attribute("lf").value(), "29");
    EXPECT_STREQ(node.attribute("i").value(), "3");
    EXPECT_STREQ(node.attribute("s").value(), "2");

    WindowLogs back;
    back.load(node);
    EXPECT_EQ(back.head(), 3u);
    EXPECT_EQ(back.count(), 600u);
    EXPECT_EQ(back.filterMask(), 29u);
    EXPECT_EQ(back.selectedIndex(), 2);
    const std::vector<WindowLogs::Entry> before = logs.entries(), after = back.entries();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].text, before[i].text) << i;
        EXPECT_EQ(after[i].kind, before[i].kind) << i;
        EXPECT_EQ(after[i].colour, before[i].colour) << i;
        EXPECT_EQ(after[i].uid, before[i].uid) << i;
        ASSERT_EQ(after[i].position.has_value(), before[i].position.has_value()) << i;
    }
    EXPECT_EQ(after.back().position->y, -7.25f);
    EXPECT_TRUE(back.takeDirty());
}

TEST(LogWindowSave, aDamagedHeadOrCountEmptiesTheRing) {
    const struct {
        const char *head, *count;
        size_t keptCount;
    } cases[] = {
        {"599", "600", 600}, {"0", "0", 0},  {"600", "3", 0},       {"3", "601", 0},
        {"-1", "3", 0},      {"2", "-5", 0}, {"4294967295", "1", 0}, {"x", "2", 2},
    };
    WindowLogs source;
    for (int n = 0; n < 5; ++n)
        source.addLog(line(n), LOG_INFO, LOG_COLOR_NORMAL);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.head) + " " + c.count);
        const std::unique_ptr<WindowLogs> loaded = loadedWith(source, c.head, c.count);
        WindowLogs& logs = *loaded;
        EXPECT_EQ(logs.count(), c.keptCount);
        EXPECT_LT(logs.head(), WindowLogs::maxEntries);
        // Every slot the ring now reads or writes lies inside it.
        EXPECT_EQ(logs.entries().size(), c.keptCount);
        EXPECT_LE(logs.shownSlots().size(), WindowLogs::maxShown);
        logs.addLog(u"next", LOG_INFO, LOG_COLOR_NORMAL);
        EXPECT_EQ(logs.entries().back().text, u"next");
    }
}

// A line whose saved place is no finite number keeps its text and loses the place, which no
// camera could be moved to; a sound place comes back.
TEST(LogWindowSave, aLinePlaceThatIsNoFiniteNumberIsDroppedAndTheLineKept) {
    const struct {
        const char *x, *z;
        bool kept;
    } cases[] = {
        {"3.5", "-2", true}, {"abc", "1", false}, {"1", "", false},     {"nan", "2", false},
        {"1", "inf", false}, {"-inf", "1", false}, {"1e39", "0", false}, {"1,5", "2", false},
    };
    WindowLogs source;
    const D3DXVECTOR2 where(12.5f, 7.0f);
    source.addLog(line(0), LOG_INFO, LOG_COLOR_NORMAL, &where);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.z);
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("logs");
        source.save(node);
        pugi::xml_node first = node.child("l").child("l0");
        first.attribute("x").set_value(c.x);
        first.attribute("z").set_value(c.z);
        WindowLogs logs;
        logs.load(node);
        const std::vector<WindowLogs::Entry> entries = logs.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].text, line(0));
        ASSERT_EQ(entries[0].position.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(entries[0].position->x, 3.5f);
            EXPECT_EQ(entries[0].position->y, -2.0f);
        }
    }
}

// A saved head below a count short of 600: the list goes back from the head to slot 0 and
// does not wrap round to the slots behind it.
TEST(LogWindowSave, aLoadedRingNotFullShowsNoLineBehindSlotZero) {
    WindowLogs source;
    for (int n = 0; n < 600; ++n)
        source.addLog(line(n), LOG_INFO, LOG_COLOR_NORMAL);
    const struct {
        const char *head, *count;
        size_t size;
        std::vector<size_t> newest;
    } cases[] = {
        {"5", "10", 5, {4, 3, 2, 1, 0}},
        {"10", "5", 5, {9, 8, 7, 6, 5}},
        {"2", "600", WindowLogs::maxShown, {1, 0, 599, 598}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.head) + " " + c.count);
        const std::unique_ptr<WindowLogs> loaded = loadedWith(source, c.head, c.count);
        WindowLogs& logs = *loaded;
        const std::vector<size_t> shown = logs.shownSlots();
        ASSERT_EQ(shown.size(), c.size);
        EXPECT_EQ(std::vector<size_t>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(c.newest.size())),
                  c.newest);
    }
}

TEST(LogWindowSave, theSelectionIsSlotZeroWhenMissingAndNoneWhenOutOfRange) {
    const struct {
        const char* selected;
        int expected;
    } cases[] = {{nullptr, 0}, {"-1", -1}, {"599", 599}, {"600", -1}, {"12", 12}};
    for (const auto& c : cases) {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("logs");
        if (c.selected)
            node.append_attribute("s") = c.selected;
        WindowLogs logs;
        logs.load(node);
        EXPECT_EQ(logs.selectedIndex(), c.expected) << (c.selected ? c.selected : "none");
        EXPECT_EQ(logs.count(), 0u);
    }
}

// A saved line whose id or place is damaged keeps its text and loses only what cannot be read;
// the load goes on to the next line.
TEST(LogWindowSave, aLineWithADamagedIdOrPlaceKeepsItsTextWithoutThem) {
    const struct {
        const char* attribute;
        const char* value;
        uint32_t uid;
        bool hasPosition;
    } cases[] = {
        {"uid", "4294967296", 0, true}, {"uid", "9999999999", 0, true}, {"uid", "77", 77, true},
        {"x", "zz", 9, false},          {"z", "1e99", 9, false},        {"x", "nan", 9, false},
        {"z", "-inf", 9, false},        {"x", "", 9, false},            {"x", "12.5", 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " = " + c.value);
        WindowLogs source;
        const D3DXVECTOR2 where(3.0f, 4.0f);
        source.addLog(u"damaged", LOG_INFO, LOG_COLOR_NORMAL, &where, 9);
        source.addLog(u"next", LOG_INFO, LOG_COLOR_NORMAL, &where, 10);
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("logs");
        source.save(node);
        node.child("l").child("l0").attribute(c.attribute).set_value(c.value);
        WindowLogs logs;
        logs.load(node);
        const std::vector<WindowLogs::Entry> entries = logs.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].text, u"damaged");
        EXPECT_EQ(entries[0].uid, c.uid);
        EXPECT_EQ(entries[0].position.has_value(), c.hasPosition);
        EXPECT_EQ(entries[1].uid, 10u) << "the next line loads whole";
        ASSERT_TRUE(entries[1].position.has_value());
        EXPECT_EQ(entries[1].position->x, 3.0f);
    }
}

} // namespace logwindowtest
