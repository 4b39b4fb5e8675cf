-- A selected building's window: its name and its worker places, the open ones of the most it
-- may have, which the player lowers or raises with the window's two buttons; for a producer or
-- a store, the chart of its stored resources over the period the player chooses, with the
-- values of its grid lines beside it and a legend of its series below.

local windowName = 'BuildingWindow'

local kindHouse = 9

-- The kinds whose stocks the statistics keep: the producers and the stores.
local chartKinds = { [1] = true, [2] = true, [3] = true, [4] = true, [5] = true, [6] = true, [10] = true,
                     [17] = true }

-- The periods a chart covers, in game days (5 a season, 20 a year).
local chartPeriods = {
    { days = 5, key = '@chart_season@' },
    { days = 20, key = '@chart_year@' },
    { days = 100, key = '@chart_5_years@' },
    { days = 400, key = '@chart_20_years@' },
}

-- The window without and with a chart; what its title and edges take of its height.
local plainWidth, plainHeight = 260, 98
local chartWindowWidth = 384
local frameEdges = 24
-- The chart's place in the window: the grid values at its left, the legend below it.
local chartLeft, chartTop = 50, 68
local chartWidth, chartHeight = 316, 109
local axisLabelCount, axisLabelHeight = 10, 16
local legendTop = chartTop + chartHeight + 6
local legendColumns, legendWidth, legendHeight = 3, 118, 20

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
-- The building whose chart zone is reserved, the period chosen (an index of chartPeriods) and
-- the game day of the last drawing.
local chartUid = nil
local chosenPeriod = 2
local chartDay = nil
-- Whether the zone's image is in the window.
local chartShown = false
-- The legend entries ("legend1", ...) that the window has, made as series come.
local legendsMade = 0

local function findBuildingWindow()
    return findCornerWindow(windowName)
end

local function shownBuilding()
    if shownUid == nil then return nil end
    return getGameMap():getBuilding(shownUid)
end

local function hasChart(building)
    return not building:isBuildNow() and chartKinds[building:getType()] == true
end

-- The names of the building's resources with a stock, in the order that gives their colours.
function Building:getFilterSequence()
    local names = getSignificantResStats(self, false)
    table.sort(names)
    return names
end

local function resourceLabel(name)
    local config = resParamsConfig ~= nil and resParamsConfig[name] or nil
    if config ~= nil and config.visibleName ~= nil then return localize(config.visibleName) end
    return name
end

local function colourText(colour)
    local function byte(value) return math.floor(value * 255) end
    local argb = string.format('FF%02X%02X%02X', byte(colour.x), byte(colour.y), byte(colour.z))
    return 'tl:' .. argb .. ' tr:' .. argb .. ' bl:' .. argb .. ' br:' .. argb
end

local function valueText(value)
    if value == math.floor(value) then return string.format('%d', value) end
    return string.format('%.1f', value)
end

-- A new width puts the window back in its corner; a new height keeps its place.
local windowWidth = plainWidth
local function resizeWindow(frame, width, height)
    if width ~= windowWidth then
        windowWidth = width
        frame:setArea(CEGUI.UDim(1, -(width + 8)), CEGUI.UDim(0, 8), CEGUI.UDim(0, width), CEGUI.UDim(0, height))
    else
        frame:setProperty('Size', '{{0,' .. width .. '},{0,' .. height .. '}}')
    end
end

local function setChartVisible(frame, visible)
    frame:getChild('chart'):setVisible(visible)
    for i, _ in ipairs(chartPeriods) do frame:getChild('period' .. i):setVisible(visible) end
    if not visible then
        for i = 1, axisLabelCount do frame:getChild('axis' .. i):setVisible(false) end
        for i = 1, legendsMade do frame:getChild('legend' .. i):setVisible(false) end
    end
end

-- Gives the chart zone back: its image first leaves the window, which would draw it after it is
-- gone.
local function closeChart()
    if chartUid == nil then return end
    local frame = findBuildingWindow()
    if frame ~= nil then frame:getChild('chart'):setProperty('Image', '') end
    local building = getGameMap():getBuilding(chartUid)
    if building ~= nil then deinitBuildingStatistic(building) end
    chartUid = nil
    chartDay = nil
    chartShown = false
end

local function hideBuildingWindow()
    closeChart()
    shownUid = nil
    local frame = findBuildingWindow()
    if frame ~= nil then frame:setVisible(false) end
end

local function legendLabel(gui, frame, index)
    local name = 'legend' .. index
    if index <= legendsMade then return frame:getChild(name) end
    legendsMade = index
    local label = gui:createWindow('GameSkin1/StaticText', name)
    label:setProperty('FrameEnabled', 'false')
    local column, row = (index - 1) % legendColumns, math.floor((index - 1) / legendColumns)
    label:setArea(CEGUI.UDim(0, 10 + column * legendWidth), CEGUI.UDim(0, legendTop + row * legendHeight),
                  CEGUI.UDim(0, legendWidth - 4), CEGUI.UDim(0, legendHeight))
    frame:addChild(label)
    return label
end

-- Draws the chart of the chosen period into the building's zone, writes the values of its
-- grid lines at their heights and a legend entry in each series' colour, and fits the window
-- to the legend.
local function drawChart(frame, building)
    local names = building:getFilterSequence()
    local grid = drawBuildingStatistic(building, chartPeriods[chosenPeriod].days, 'resources', '', false)
    chartDay = getGameTime():getCurrentDay()
    local bottom, top = grid[1], grid[#grid]
    for i = 1, axisLabelCount do
        local label = frame:getChild('axis' .. i)
        local value = grid[i + 1]
        if value ~= nil and i + 1 < #grid then
            -- The chart shows its canvas upside down: row 0 is its bottom line.
            local row = math.floor((value - bottom) / (top - bottom) * chartHeight)
            local y = chartTop + (chartHeight - 1 - row) - axisLabelHeight / 2
            label:setArea(CEGUI.UDim(0, 4), CEGUI.UDim(0, y), CEGUI.UDim(0, chartLeft - 8),
                          CEGUI.UDim(0, axisLabelHeight))
            label:setText(valueText(value))
            label:setVisible(true)
        else
            label:setVisible(false)
        end
    end
    local gui = CEGUI.WindowManager:getSingleton()
    for i, name in ipairs(names) do
        local label = legendLabel(gui, frame, i)
        label:setText(resourceLabel(name))
        label:setProperty('TextColours', colourText(getChartColor(i - 1, #names)))
        label:setVisible(true)
    end
    for i = #names + 1, legendsMade do frame:getChild('legend' .. i):setVisible(false) end
    for index, _ in ipairs(chartPeriods) do frame:getChild('period' .. index):setEnabled(index ~= chosenPeriod) end
    local rows = math.floor((#names + legendColumns - 1) / legendColumns)
    resizeWindow(frame, chartWindowWidth, legendTop + rows * legendHeight + 6 + frameEdges)
end

-- Reserves the building's chart zone and shows it (after giving back another building's).
-- A zone without its image (no chart texture, or no zone left in a full atlas) is not drawn.
local function openChart(frame, building)
    if chartUid ~= building:getUID() then
        closeChart()
        initBuildingStatistic(building)
        chartUid = building:getUID()
        local image = 'TextureCharts/' .. tostring(chartUid)
        chartShown = CEGUI.ImageManager:getSingleton():isDefined(image)
        if chartShown then frame:getChild('chart'):setProperty('Image', image) end
    end
    setChartVisible(frame, chartShown)
    if chartShown then
        drawChart(frame, building)
    else
        resizeWindow(frame, plainWidth, plainHeight)
    end
end

-- The chart for a building that has one; none, and the zone given back, for another.
local function showChart(frame, building)
    if hasChart(building) then
        openChart(frame, building)
    else
        closeChart()
        setChartVisible(frame, false)
        resizeWindow(frame, plainWidth, plainHeight)
    end
end

-- Writes the shown building's workers and open worker places, and draws its chart again on a
-- new day; a building gone since hides the window. A building pulled down gives its zone back
-- while it is still there, a finished one gets its chart.
function refreshBuildingWindow()
    -- Every frame: no window looked up while none is shown.
    if shownUid == nil then return end
    local frame = findBuildingWindow()
    local building = shownBuilding()
    if frame == nil or not frame:isVisible() or building == nil then
        hideBuildingWindow()
        return
    end
    -- A building without places (and no one in them) has no row to show or buttons to press.
    local hasPlaces = building:getGlobalMaxWorkerCount() > 0 or building:getWorkerCount() > 0
    for _, name in ipairs({ 'workers', 'fewer', 'more' }) do frame:getChild(name):setVisible(hasPlaces) end
    frame:getChild('workers'):setText(localize(placesLabel(building)) .. '  ' .. building:getWorkerCount() .. ' / ' ..
                                      building:getMaxWorkerCount())
    if hasChart(building) ~= (chartUid == shownUid) then
        showChart(frame, building)
    elseif chartShown and chartDay ~= getGameTime():getCurrentDay() then
        drawChart(frame, building)
    end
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

-- A period button: the chart of that period.
function onBuildingWindowPeriod(args)
    local name = CEGUI.toWindowEventArgs(args).window:getName()
    chosenPeriod = tonumber(string.sub(name, string.len('period') + 1)) or chosenPeriod
    local frame = findBuildingWindow()
    local building = shownBuilding()
    if frame ~= nil and building ~= nil and chartShown and chartUid == shownUid then drawChart(frame, building) end
    return true
end

-- The close button ends the selection too: the building's outline goes with its window.
function onBuildingWindowClose(args)
    getGame():selectObject(0)
    hideBuildingWindow()
    return true
end

local function addButton(gui, frame, name, text, left, width, handler)
    local button = gui:createWindow('GameSkin1/Button', name)
    button:setArea(CEGUI.UDim(0, left), CEGUI.UDim(0, 36), CEGUI.UDim(0, width), CEGUI.UDim(0, 26))
    button:setText(text)
    button:subscribeEvent('MouseClick', handler)
    frame:addChild(button)
end

local function addText(gui, frame, name, left, top, width, height)
    local text = gui:createWindow('GameSkin1/StaticText', name)
    text:setArea(CEGUI.UDim(0, left), CEGUI.UDim(0, top), CEGUI.UDim(0, width), CEGUI.UDim(0, height))
    frame:addChild(text)
    return text
end

-- The window, made on first use (scripts/cornerwindow).
local function getBuildingWindow()
    local frame = findBuildingWindow()
    if frame ~= nil then return frame end
    frame = newCornerWindow(windowName, plainWidth, plainHeight, 'onBuildingWindowClose')
    if frame == nil then return nil end
    windowWidth = plainWidth
    legendsMade = 0
    local gui = CEGUI.WindowManager:getSingleton()
    -- Inside the 74 pixels that the frame's title and edges leave of its 98.
    local workers = addText(gui, frame, 'workers', 10, 6, 0, 26)
    workers:setArea(CEGUI.UDim(0, 10), CEGUI.UDim(0, 6), CEGUI.UDim(1, -20), CEGUI.UDim(0, 26))
    addButton(gui, frame, 'fewer', '-', 10, 40, 'onBuildingWindowFewer')
    addButton(gui, frame, 'more', '+', 56, 40, 'onBuildingWindowMore')
    -- The chart's parts, shown for the buildings that have one.
    for i, period in ipairs(chartPeriods) do
        addButton(gui, frame, 'period' .. i, localize(period.key), 106 + (i - 1) * 66, 62, 'onBuildingWindowPeriod')
    end
    local chart = gui:createWindow('Generic/Image', 'chart')
    chart:setArea(CEGUI.UDim(0, chartLeft), CEGUI.UDim(0, chartTop), CEGUI.UDim(0, chartWidth),
                  CEGUI.UDim(0, chartHeight))
    chart:setProperty('MousePassThroughEnabled', 'true')
    frame:addChild(chart)
    for i = 1, axisLabelCount do
        local label = addText(gui, frame, 'axis' .. i, 4, chartTop, chartLeft - 8, axisLabelHeight)
        label:setProperty('FrameEnabled', 'false')
        label:setProperty('HorzFormatting', 'RightAligned')
    end
    setChartVisible(frame, false)
    return frame
end

function Building:showWindow(changed)
    local frame = getBuildingWindow()
    if frame == nil then return end
    hideCornerWindows(windowName)
    shownUid = self:getUID()
    frame:setText(localize('@bld_' .. self:getName() .. '@'))
    showChart(frame, self)
    frame:setVisible(true)
    refreshBuildingWindow()
    frame:activate()
end
