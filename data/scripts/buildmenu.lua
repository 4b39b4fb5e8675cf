-- The build menu: a window on the GUI layer "script" with a button per building and per tool.
-- Entry i of buildMenuTools is also started by hot key i of the tools' keys (onToolHotkey);
-- entry 0 opens and closes the menu itself.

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
    { id = 'Granary', icon = 'bm_barn' },
    { id = 'Woodcutter', icon = 'bm_woodcutter' },
    { id = 'Quarry', icon = 'bm_quarry' },
    { id = 'Gatherer', icon = 'bm_gatherer' },
    { id = 'Smithy', icon = 'bm_smithy' },
    { id = 'Woodshed', icon = 'bm_woodshed' },
    { id = 'Well', icon = 'bm_well' },
    { id = 'Harbor', icon = 'bm_harbor' },
    { id = 'Pasture', icon = 'bm_pasture', start = function() startSizableBuildingTool('Pasture') end },
    { id = 'Stone_road', icon = 'bm_stone_road', start = function() startRoadTool('Stone_road') end },
}

-- A tool key: entry index of buildMenuTools.
function GameMap:onToolHotkey(index)
    local tool = buildMenuTools[index]
    if tool ~= nil then
        tool.start()
    end
end

-- Starts what the button stands for: "tool:<index>" or "building:<index>".
function buildMenuStart(kind, index)
    if kind == 'tool' then
        local tool = buildMenuTools[index]
        if tool ~= nil then tool.start() end
    elseif kind == 'building' then
        local entry = buildMenuBuildings[index]
        if entry == nil then return end
        if entry.start ~= nil then entry.start() else startBuildingTool(entry.id) end
    end
end

-- The GUI's click on a menu button.
function onBuildMenuClicked(args)
    local button = CEGUI.toWindowEventArgs(args).window
    buildMenuStart(button:getUserString('kind'), tonumber(button:getUserString('index')))
    return true
end

local buttonSide = 40
local columns = 14
-- The minimap's height at the bottom right (layouts/MiniMap.layout).
local minimapHeight = 160

local function addButton(frame, slot, name, icon, text, kind, index)
    local gui = CEGUI.WindowManager:getSingleton()
    local button = gui:createWindow('GameSkin1/ToolButton', name)
    local column = slot % columns
    local row = math.floor(slot / columns)
    button:setArea(CEGUI.UDim(0, 6 + column * (buttonSide + 4)), CEGUI.UDim(0, 28 + row * (buttonSide + 4)),
                   CEGUI.UDim(0, buttonSide), CEGUI.UDim(0, buttonSide))
    button:setProperty('NormalImage', 'BuildMenu/' .. icon)
    button:setTooltipText(localize(text))
    button:setUserString('kind', kind)
    button:setUserString('index', tostring(index))
    button:subscribeEvent('Clicked', 'onBuildMenuClicked')
    frame:addChild(button)
end

-- The menu window, made on first use on the layer "script" (the layer is emptied with every
-- new level, so the window is looked up each time).
function getBuildMenu()
    local layer = getMainLayer()
    if layer == nil then return nil end
    for i = 0, layer:getChildCount() - 1 do
        local child = layer:getChildAtIdx(i)
        if child:getName() == 'BuildMenu' then return child end
    end
    local gui = CEGUI.WindowManager:getSingleton()
    local frame = gui:createWindow('GameSkin1/FrameWindow', 'BuildMenu')
    local count = #buildMenuBuildings + #buildMenuTools
    local rows = math.ceil(count / columns)
    local width = 12 + columns * (buttonSide + 4)
    local height = 34 + rows * (buttonSide + 4)
    -- Bottom right above the minimap (its HUD layer lies over this one and would take the
    -- clicks on the buttons beneath it), clear of the game log (bottom left) and the city
    -- panel (top left).
    frame:setArea(CEGUI.UDim(1, -width - 8), CEGUI.UDim(1, -height - minimapHeight - 16), CEGUI.UDim(0, width),
                  CEGUI.UDim(0, height))
    frame:setText(localize('@bm_menu@'))
    frame:setProperty('SizingEnabled', 'false')
    frame:subscribeEvent('CloseClicked', 'onBuildMenuClose')
    local slot = 0
    for i, entry in ipairs(buildMenuBuildings) do
        addButton(frame, slot, 'bm_' .. entry.id, entry.icon, '@bld_' .. entry.id .. '@', 'building', i)
        slot = slot + 1
    end
    for i, tool in ipairs(buildMenuTools) do
        addButton(frame, slot, 'bm_' .. tool.id, tool.icon, tool.text, 'tool', i)
        slot = slot + 1
    end
    frame:setVisible(false)
    layer:addChild(frame)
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
    menu:setVisible(not menu:isVisible())
    if menu:isVisible() then menu:activate() end
end
