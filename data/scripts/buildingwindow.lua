-- A selected building's window: its name and its worker places, the open ones of the most it
-- may have, which the player lowers or raises with the window's two buttons.

local windowName = 'BuildingWindow'

local kindHouse = 9

-- What the count and the places are: a site's builders, the people living in a house, or the
-- workers of any other building.
local function placesLabel(building)
    if building:isBuildNow() then return '@bld_builders@' end
    if building:getType() == kindHouse then return '@city_beds@' end
    return '@save_workers@'
end

-- The building whose window is open (its UID; it is looked up again at each click and
-- refresh, as it may be gone by then); nil once the window is hidden.
local shownUid = nil

local function findBuildingWindow()
    return findCornerWindow(windowName)
end

local function hideBuildingWindow()
    shownUid = nil
    local frame = findBuildingWindow()
    if frame ~= nil then frame:setVisible(false) end
end

local function shownBuilding()
    if shownUid == nil then return nil end
    return getGameMap():getBuilding(shownUid)
end

-- Writes the shown building's workers and open worker places; a building gone since hides
-- the window.
function refreshBuildingWindow()
    -- Every frame: no window looked up while none is shown.
    if shownUid == nil then return end
    local frame = findBuildingWindow()
    local building = shownBuilding()
    if frame == nil or not frame:isVisible() or building == nil then
        hideBuildingWindow()
        return
    end
    frame:getChild('workers'):setText(localize(placesLabel(building)) .. '  ' .. building:getWorkerCount() .. ' / ' ..
                                      building:getMaxWorkerCount())
end

-- One place fewer or more, within 0 and the most the building may have.
local function changePlaces(step)
    local building = shownBuilding()
    if building == nil then return end
    local places = building:getMaxWorkerCount() + step
    if places < 0 or places > building:getGlobalMaxWorkerCount() then return end
    building:setMaxWorkerCount(places)
    refreshBuildingWindow()
end

function onBuildingWindowFewer(args)
    changePlaces(-1)
    return true
end

function onBuildingWindowMore(args)
    changePlaces(1)
    return true
end

-- The close button ends the selection too: the building's outline goes with its window.
function onBuildingWindowClose(args)
    getGame():selectObject(0)
    hideBuildingWindow()
    return true
end

local function addButton(gui, frame, name, text, left, handler)
    local button = gui:createWindow('GameSkin1/Button', name)
    button:setArea(CEGUI.UDim(0, left), CEGUI.UDim(0, 36), CEGUI.UDim(0, 40), CEGUI.UDim(0, 26))
    button:setText(text)
    button:subscribeEvent('MouseClick', handler)
    frame:addChild(button)
end

-- The window, made on first use (scripts/cornerwindow).
local function getBuildingWindow()
    local frame = findBuildingWindow()
    if frame ~= nil then return frame end
    frame = newCornerWindow(windowName, 260, 98, 'onBuildingWindowClose')
    if frame == nil then return nil end
    local gui = CEGUI.WindowManager:getSingleton()
    -- Inside the 74 pixels that the frame's title and edges leave of its 98.
    local workers = gui:createWindow('GameSkin1/StaticText', 'workers')
    workers:setArea(CEGUI.UDim(0, 10), CEGUI.UDim(0, 6), CEGUI.UDim(1, -20), CEGUI.UDim(0, 26))
    frame:addChild(workers)
    addButton(gui, frame, 'fewer', '-', 10, 'onBuildingWindowFewer')
    addButton(gui, frame, 'more', '+', 56, 'onBuildingWindowMore')
    return frame
end

function Building:showWindow(changed)
    local frame = getBuildingWindow()
    if frame == nil then return end
    hideCornerWindows(windowName)
    shownUid = self:getUID()
    frame:setText(localize('@bld_' .. self:getName() .. '@'))
    frame:setVisible(true)
    refreshBuildingWindow()
    frame:activate()
end
