-- The build menu: a window on the GUI layer "script" with a button per building, per tool and
-- per HUD panel it opens and closes. Entry i of buildMenuTools is also started by hot key i of
-- the tools' keys (onToolHotkey); entry 0 opens and closes the menu itself.

local function selectedBuildingUid()
    return getGame():getSelectedObject()
end

buildMenuTools = {
    [0] = { id = 'menu', icon = 'bm_menu', text = '@bm_menu@', start = function() toggleBuildMenu() end },
    { id = 'road', icon = 'bm_road', text = '@bld_Road@', start = function() startRoadTool('Road') end },
    { id = 'road_remove', icon = 'bm_road_remove', text = '@bm_road_remove@', start = function() startRoadRemoveTool() end },
    { id = 'pavement', icon = 'bm_pavement', text = '@bld_Pavement@', start = function() startPavementTool(0) end },
    { id = 'pavement_remove', icon = 'bm_pavement_remove', text = '@bm_pavement_remove@', start = function() startPavementRemoveTool() end },
    { id = 'terrain_level', icon = 'bm_terrain_level', text = '@bm_terrain_level@',
      start = function() startTerramorphingTool(TERRAMORPHING_FLATTEN_GROUND) end },
    { id = 'terrain_brush', icon = 'bm_terrain_brush', text = '@bm_terrain_brush@', start = function() startBrushTerramorphingTool() end },
    { id = 'collect', icon = 'bm_collect', text = '@bm_collect@', start = function() startCollectTool(71) end },
    { id = 'collect_cancel', icon = 'bm_collect_cancel', text = '@bm_collect_cancel@', start = function() startCollectCancelTool() end },
    { id = 'priority', icon = 'bm_priority', text = '@bm_priority@', start = function() startPriorityTool() end },
    { id = 'remove', icon = 'bm_remove', text = '@bm_remove@', start = function() startRemoveTool() end },
    { id = 'field', icon = 'bm_field', text = '@bld_Field@', start = function() startSizableBuildingTool('Field') end },
    { id = 'animal_move', icon = 'bm_animal_move', text = '@bm_animal_move@',
      start = function()
          local uid = selectedBuildingUid()
          if uid == nil then
              logUI(localize('@bm_animal_move_select@'))
              return
          end
          startAnimalMoveTool(uid, ANIMAL_MOVE_ONE)
      end },
    { id = 'terrain_slope', icon = 'bm_terrain_slope', text = '@bm_terrain_slope@',
      start = function() startTerramorphingTool(TERRAMORPHING_FLATTEN_SLOPE) end },
    { id = 'terrain_ramp', icon = 'bm_terrain_ramp', text = '@bm_terrain_ramp@',
      start = function() startTerramorphingTool(TERRAMORPHING_RAMP) end },
    { id = 'terrain_hill', icon = 'bm_terrain_hill', text = '@bm_terrain_hill@',
      start = function() startTerramorphingTool(TERRAMORPHING_HILL) end },
    { id = 'terrain_up', icon = 'bm_terrain_up', text = '@bm_terrain_up@',
      start = function() startTerramorphingTool(TERRAMORPHING_UP) end },
}

-- The buildings the menu places, each with its icon; sizable kinds and roads start their tools.
buildMenuBuildings = {
    { id = 'House', icon = 'bm_house' },
    { id = 'Big_house', icon = 'bm_big_house' },
    { id = 'Barn', icon = 'bm_barn' },
    { id = 'Granary', icon = 'bm_granary' },
    { id = 'Woodcutter', icon = 'bm_woodcutter' },
    { id = 'Quarry', icon = 'bm_quarry' },
    { id = 'Gatherer', icon = 'bm_gatherer' },
    { id = 'Herbalist', icon = 'bm_herbalist' },
    { id = 'Fisher', icon = 'bm_fisher' },
    { id = 'Hunter', icon = 'bm_hunter' },
    { id = 'Smithy', icon = 'bm_smithy' },
    { id = 'Woodshed', icon = 'bm_woodshed' },
    { id = 'Hospital', icon = 'bm_hospital' },
    { id = 'Well', icon = 'bm_well' },
    { id = 'Harbor', icon = 'bm_harbor' },
    { id = 'Pasture', icon = 'bm_pasture', start = function() startSizableBuildingTool('Pasture') end },
    { id = 'Stone_road', icon = 'bm_stone_road', start = function() startRoadTool('Stone_road') end },
}

-- The HUD panels whose own close button hides them: the menu shows one again, or hides it.
buildMenuPanels = {
    { id = 'city', image = 'GameSkin1/iconCity', text = '@city@', window = 'CityWindow' },
    { id = 'minimap', image = 'GameSkin1/iconMinimap', text = '@minimap@', window = 'MiniMapWindow' },
}

-- Shows the HUD window of that name in front, or hides it when it is shown.
function toggleHudPanel(name)
    local panel = getWindowManager():getWindow(name)
    if panel == nil then return end
    panel:setVisible(not panel:isVisible())
    if panel:isVisible() then panel:activate() end
end

-- A tool key: entry index of buildMenuTools.
function GameMap:onToolHotkey(index)
    local tool = buildMenuTools[index]
    if tool ~= nil then
        tool.start()
    end
end

-- Starts what the button stands for: "tool:<index>", "building:<index>" or "panel:<index>".
function buildMenuStart(kind, index)
    if kind == 'tool' then
        local tool = buildMenuTools[index]
        if tool ~= nil then tool.start() end
    elseif kind == 'building' then
        local entry = buildMenuBuildings[index]
        if entry == nil then return end
        if entry.start ~= nil then entry.start() else startBuildingTool(entry.id) end
    elseif kind == 'panel' then
        local panel = buildMenuPanels[index]
        if panel ~= nil then toggleHudPanel(panel.window) end
    end
end

-- The GUI's click on a menu button.
function onBuildMenuClicked(args)
    local button = CEGUI.toWindowEventArgs(args).window
    buildMenuStart(button:getUserString('kind'), tonumber(button:getUserString('index')))
    return true
end

local buttonGap = 4
local mostColumns = 14
-- Button sides, largest first: a smaller one only where the larger do not fit the room.
local buttonSides = { 40, 36, 32, 28 }
-- The frame around the buttons: the title bar above them and the border beside and below.
local frameTop, frameSide, frameBottom = 28, 6, 6
-- The buttons' places start at the frame's client area, 4 in from its sides and 20 down (its
-- title bar; looknfeel GameSkin1/FrameWindow): the buttons lie in its middle.
local clientSide, clientTop = 4, 20
local insetX = frameSide - clientSide + buttonGap / 2
local insetY = (frameTop + frameBottom - clientTop - clientSide + buttonGap) / 2
-- The HUD windows the menu keeps clear of (their layers lie over this one and would take the
-- clicks on the buttons beneath them), at their layouts' places in GUI units: the city panel
-- at the top left ends 388 from the left (layouts/City.layout), the game log at the bottom
-- left 439 from the left and 201 from the bottom (layouts/GameLog.layout), the minimap at the
-- bottom right 160 from the bottom (layouts/MiniMap.layout); each 8 from the screen's edges.
local margin = 8
local cityPanelRight = 388
local gameLogRight, gameLogTop = 439, 201
local minimapTop = 160

local function buttonCount()
    return #buildMenuBuildings + #buildMenuTools + #buildMenuPanels
end

-- The menu's place on a screen of that size (GUI units): at the right edge, right of the city
-- panel, above the minimap, or above the game log where it reaches over the log; the largest
-- buttons in as many columns (up to 14) as the room beside the city panel holds, with as many
-- rows as they need. On a screen too small for the smallest buttons the menu keeps to the top.
function buildMenuPlacement(screenWidth, screenHeight)
    local count = buttonCount()
    local place = nil
    for _, side in ipairs(buttonSides) do
        local pitch = side + buttonGap
        local room = screenWidth - cityPanelRight - 2 * margin - 2 * frameSide
        local columns = math.max(1, math.min(mostColumns, math.floor(room / pitch)))
        local rows = math.ceil(count / columns)
        place = { side = side, columns = columns }
        place.width = 2 * frameSide + columns * pitch
        place.height = frameTop + frameBottom + rows * pitch
        -- From the right and bottom edges, so that the menu follows a resized screen.
        place.right = margin + place.width
        local clearOf = screenWidth - place.right < gameLogRight + margin and gameLogTop or minimapTop
        place.bottom = clearOf + 2 * margin + place.height
        if screenHeight - place.bottom >= margin and screenWidth - place.right >= cityPanelRight + margin then
            return place
        end
    end
    place.bottom = math.min(place.bottom, screenHeight - margin)
    return place
end

-- Lays the menu and its buttons out for the screen it is on now.
function layoutBuildMenu(frame)
    local screen = frame:getParent():getPixelSize()
    local place = buildMenuPlacement(screen.width, screen.height)
    frame:setArea(CEGUI.UDim(1, -place.right), CEGUI.UDim(1, -place.bottom), CEGUI.UDim(0, place.width),
                  CEGUI.UDim(0, place.height))
    local pitch = place.side + buttonGap
    for slot = 0, frame:getChildCount() - 1 do
        local button = frame:getChildAtIdx(slot)
        if button:isUserStringDefined('slot') then
            local order = tonumber(button:getUserString('slot'))
            local column = order % place.columns
            local row = math.floor(order / place.columns)
            button:setArea(CEGUI.UDim(0, insetX + column * pitch), CEGUI.UDim(0, insetY + row * pitch),
                           CEGUI.UDim(0, place.side), CEGUI.UDim(0, place.side))
        end
    end
end

local function addButton(frame, slot, name, image, text, kind, index)
    local gui = CEGUI.WindowManager:getSingleton()
    local button = gui:createWindow('GameSkin1/ToolButton', name)
    button:setProperty('NormalImage', image)
    button:setTooltipText(localize(text))
    button:setUserString('kind', kind)
    button:setUserString('index', tostring(index))
    button:setUserString('slot', tostring(slot))
    button:subscribeEvent('Clicked', 'onBuildMenuClicked')
    frame:addChild(button)
end

-- The menu window, made on first use on the layer "script" (the layer is emptied with every
-- new level, so the window is looked up each time); laid out whenever it opens.
function getBuildMenu()
    local layer = getMainLayer()
    if layer == nil then return nil end
    for i = 0, layer:getChildCount() - 1 do
        local child = layer:getChildAtIdx(i)
        if child:getName() == 'BuildMenu' then return child end
    end
    local gui = CEGUI.WindowManager:getSingleton()
    local frame = gui:createWindow('GameSkin1/FrameWindow', 'BuildMenu')
    frame:setText(localize('@bm_menu@'))
    frame:setProperty('SizingEnabled', 'false')
    frame:subscribeEvent('CloseClicked', 'onBuildMenuClose')
    local slot = 0
    for i, entry in ipairs(buildMenuBuildings) do
        addButton(frame, slot, 'bm_' .. entry.id, 'BuildMenu/' .. entry.icon, '@bld_' .. entry.id .. '@', 'building', i)
        slot = slot + 1
    end
    for i, tool in ipairs(buildMenuTools) do
        addButton(frame, slot, 'bm_' .. tool.id, 'BuildMenu/' .. tool.icon, tool.text, 'tool', i)
        slot = slot + 1
    end
    for i, panel in ipairs(buildMenuPanels) do
        addButton(frame, slot, 'bm_' .. panel.id, panel.image, panel.text, 'panel', i)
        slot = slot + 1
    end
    frame:setVisible(false)
    layer:addChild(frame)
    layoutBuildMenu(frame)
    return frame
end

function onBuildMenuClose(args)
    local menu = getBuildMenu()
    if menu ~= nil then menu:setVisible(false) end
    return true
end

-- Opens the menu, or closes it when it is open.
function toggleBuildMenu()
    local menu = getBuildMenu()
    if menu == nil then return end
    if not menu:isVisible() then layoutBuildMenu(menu) end
    menu:setVisible(not menu:isVisible())
    if menu:isVisible() then menu:activate() end
end
