// The professions window over the built packs: its rows in the configured order and places,
// the work places of the map's buildings, the adults counted per profession, and a spinner
// that changes how many citizens the map gives a profession.
#include "MenuTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/config/HumanConfig.h>
#include <game/map/GameMap.h>
#include <game/ui/WindowProfessions.h>

#include <CEGUI/widgets/Spinner.h>

#include <memory>
#include <string>
#include <vector>

namespace professionstest {

class ProfessionsWindowTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        // The citizens below point at this fixture: a map left by an earlier test would keep
        // them past it.
        if (QNL::GameMap::hasInstance())
            QNL::GameMap::destroyInstance();
        MenuTest::SetUp();
        madeMap = !QNL::GameMap::hasInstance();
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        config->professions = {"builder", "farmer", "hunter", "miner", "smith"};
        config->professionQueue = {{"smith", 1}, {"hunter", 3}};
        citizenKind.name = "Walker";
        citizenKind.isCitizen = true;
        citizenKind.teenAge = 10;
        citizenKind.adultAge = 16;
        farm.profession = "farmer";
        farm.typeFlags = 1;
        farm.workersMax = 4;
        farm.buildersMax = 4;
        lodge.profession = "hunter";
        lodge.typeFlags = 1;
        lodge.workersMax = 2;
    }
    void TearDown() override {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (const auto& building : buildings)
            map->removeBuilding(building.get());
        buildings.clear();
        if (madeMap)
            QNL::GameMap::destroyInstance();
        MenuTest::TearDown();
    }

    QNL::WindowProfessions* window() { return QNL::WindowProfessions::current(); }
    CEGUI::Window* row(const std::string& name) { return window()->getRoot()->getChildRecursive(name); }
    void addBuilding(const QNL::BuildingConfig* config, unsigned state, uint32_t places, bool paused) {
        auto building = std::make_shared<QNL::Building>(config);
        building->setCurrentState(state);
        building->setMaxWorkerCount(places);
        building->paused = paused;
        QNL::GameMap::getInstance()->addBuilding(building);
        buildings.push_back(building);
    }
    std::shared_ptr<QNL::Human> addCitizen(uint8_t age, const std::string& role) {
        auto citizen = std::make_shared<QNL::Human>(true, age, &citizenKind);
        if (!role.empty())
            citizen->setWorkRole(role);
        QNL::GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    QNL::HumanConfig citizenKind;
    QNL::BuildingConfig farm, lodge;
    std::vector<std::shared_ptr<QNL::Building>> buildings;
    bool madeMap = false;
};

TEST_F(ProfessionsWindowTest, rowsFollowTheQueueOrderInTwoColumns) {
    ASSERT_NE(window(), nullptr);
    window()->getRoot()->show();
    EXPECT_FLOAT_EQ(window()->getRoot()->getHeight().d_offset, 132.0f);
    EXPECT_FLOAT_EQ(row("Professions_frame1")->getHeight().d_offset, 77.0f);
    struct Place {
        const char* profession;
        const char* frame;
        float y;
    };
    const Place places[] = {{"smith", "Professions_frame2", 2},  {"hunter", "Professions_frame1", 27},
                            {"builder", "Professions_frame2", 27}, {"farmer", "Professions_frame1", 52},
                            {"miner", "Professions_frame2", 52}};
    for (const Place& place : places) {
        CEGUI::Window* spin = row(std::string(place.profession) + "_spin");
        ASSERT_NE(spin, nullptr) << place.profession;
        EXPECT_EQ(std::string(spin->getParent()->getName().c_str()), place.frame) << place.profession;
        EXPECT_FLOAT_EQ(spin->getYPosition().d_offset, place.y) << place.profession;
    }
    EXPECT_EQ(window()->professionRows.size(), 5u);
    // A second show keeps the rows; a reset of the manager has them built again.
    window()->getRoot()->hide();
    window()->getRoot()->show();
    EXPECT_EQ(window()->professionRows.size(), 5u);
}

// Each row, the general one too, lies whole inside its column and the window, whatever the
// number of professions; from ten rows on the columns keep their height of 27 per row less 17.
TEST_F(ProfessionsWindowTest, everyRowIsWhollyShownForAnyNumberOfProfessions) {
    const struct {
        size_t professions;
        float columnHeight;
    } cases[] = {{1, 27}, {4, 77}, {5, 77}, {16, 227}, {18, 253}, {19, 253}, {24, 334}};
    QNL::GameConfig* config = QNL::GameConfig::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.professions);
        config->professions.clear();
        for (size_t k = 0; k < c.professions; ++k)
            config->professions.insert("p" + std::to_string(100 + k));
        window()->rowsBuilt = false;
        window()->getRoot()->hide();
        window()->getRoot()->show();
        ASSERT_EQ(window()->professionRows.size(), c.professions);
        EXPECT_FLOAT_EQ(row("Professions_frame2")->getHeight().d_offset, c.columnHeight);
        std::vector<CEGUI::Window*> widgets = {row("general_link")};
        for (const auto& entry : window()->professionRows)
            widgets.insert(widgets.end(), {entry.second.first, entry.second.second});
        for (CEGUI::Window* widget : widgets) {
            const CEGUI::Rectf drawn = widget->getUnclippedOuterRect().get();
            const CEGUI::Rectf shown = widget->getOuterRectClipper();
            EXPECT_FLOAT_EQ(shown.top(), drawn.top()) << widget->getName();
            EXPECT_FLOAT_EQ(shown.bottom(), drawn.bottom()) << widget->getName();
        }
    }
}

TEST_F(ProfessionsWindowTest, countsWorkPlacesAndAdultsAndTheSpinnerChangesTheMapsProfessions) {
    addBuilding(&farm, QNL::BUILDING_BUILT, 3, false);
    addBuilding(&lodge, QNL::BUILDING_BUILT, 2, true); // paused: no places
    addBuilding(&farm, QNL::BUILDING_CONSTRUCTION, 4, false); // the builders' places
    std::vector<std::shared_ptr<QNL::Human>> adults;
    for (const char* role : {"farmer", "farmer", "", "", ""})
        adults.push_back(addCitizen(20, role));
    addCitizen(5, "");
    window()->getRoot()->show();
    window()->onUpdate();
    EXPECT_EQ(std::string(row("farmer_max")->getText().c_str()), "3");
    EXPECT_EQ(std::string(row("hunter_max")->getText().c_str()), "0");
    EXPECT_FLOAT_EQ(row("hunter_max")->getAlpha(), 0.33f);
    EXPECT_EQ(std::string(row("builder_max")->getText().c_str()), "4");
    EXPECT_EQ(std::string(row("general_count")->getText().c_str()), "3");
    EXPECT_EQ(std::string(row("general_count_total")->getText().c_str()), "5");
    auto* farmers = static_cast<CEGUI::Spinner*>(row("farmer_spin"));
    EXPECT_EQ(farmers->getCurrentValue(), 2.0);
    EXPECT_EQ(farmers->getMaximumValue(), 5.0);

    // Two smiths asked for: the map gives two adults without a role that profession.
    static_cast<CEGUI::Spinner*>(row("smith_spin"))->setCurrentValue(2.0);
    int smiths = 0;
    for (const auto& adult : adults)
        smiths += adult->getWorkRole() == "smith" ? 1 : 0;
    EXPECT_EQ(smiths, 2);
    window()->onUpdate();
    EXPECT_EQ(std::string(row("general_count")->getText().c_str()), "1");
    EXPECT_EQ(static_cast<CEGUI::Spinner*>(row("smith_spin"))->getCurrentValue(), 2.0);
    // A building change asks for a recount.
    QNL::updateProfessionsCount();
    EXPECT_TRUE(window()->workPlacesDirty);
}

TEST_F(ProfessionsWindowTest, aBuildingFinishedAtOnceDemolishedOrRuinedAsksForARecount) {
    const struct {
        const char* what;
        unsigned state;
        void (*act)(QNL::Building&);
    } cases[] = {
        {"finished at once", QNL::BUILDING_CONSTRUCTION, [](QNL::Building& b) { b.instantlyBuild(); }},
        {"demolition ordered", QNL::BUILDING_BUILT, [](QNL::Building& b) { b.startDestroy(); }},
        {"ruined", QNL::BUILDING_BUILT,
         [](QNL::Building& b) {
             b.durability = 5;
             b.applyDamage(10);
         }},
    };
    window()->getRoot()->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addBuilding(&farm, c.state, 4, false);
        window()->onUpdate();
        ASSERT_FALSE(window()->workPlacesDirty);
        c.act(*buildings.back());
        EXPECT_TRUE(window()->workPlacesDirty);
    }
}

} // namespace professionstest
