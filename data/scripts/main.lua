require 'scripts/savemanager'
require 'scripts/buildings'
require 'scripts/citizens'
require 'scripts/animals'
require 'scripts/gameconfig'
require 'scripts/level'

-- The climate: a game year is 12,000 seconds (four seasons of five 600-second days, spring
-- first). Mild in spring (a new game starts on its third day), warmest in mid-summer, below
-- freezing in mid-winter. Rain comes in showers of up to 6 (12,000 drops) about a quarter of
-- the time, a little more in autumn; a new game starts dry. The climate of the game shifts the
-- whole year by its offset (none for the soft climate, colder for the cold one).
local yearSeconds = 12000
function GameMap:calculateTemperature(seconds)
    return 9 + 13 * math.sin(2 * math.pi * (seconds - 1500) / yearSeconds) + getGameTime():getTemperatureOffset()
end
function GameMap:calculateRainFall(seconds)
    -- The rain ability's shower (scripts/firstperson.lua) rains at least as hard.
    local shower = abilityShowerAt ~= nil and abilityShowerAt(seconds) or nil
    local climate = 14 * math.sin(2 * math.pi * seconds / 1800) - 8
        + 2 * math.sin(2 * math.pi * (seconds - 4500) / yearSeconds)
    if shower ~= nil and shower > climate then return shower end
    return climate
end
-- Pavement tiles (4 x 4 cells) by 'bx,by': { height = the platform's height, kind = ... },
-- entered by the pavement buildings; a removed building's cells become pavement cells where a
-- tile lies.
pavementTiles = {}
local function pavementTile(bx, by)
    local tile = pavementTiles[bx .. ',' .. by]
    if type(tile) == 'table' then return tile end
    if tile == true then return { height = nil } end
    return nil
end
function GameMap:hasPavement(x, y)
    return pavementTile(x, y) ~= nil
end
function GameMap:refreshPavementCellTypes(x0, y0, x1, y1)
end
-- The block the pavement tool is about to lay, { key = 'bx,by', height, kind }, told by its
-- preview: until a tile lies there, the block answers with it as with its own tile.
pavementLaying = nil
local function ownTile(bx, by)
    local tile = pavementTile(bx, by)
    if tile ~= nil then return tile end
    local laying = pavementLaying
    if type(laying) == 'table' and laying.key == bx .. ',' .. by then return laying end
    return nil
end
-- The height of a block's own tile, or the terrain's at (x, y) when it has none.
local function tileHeight(map, bx, by, x, y)
    local tile = ownTile(bx, by)
    if tile ~= nil and tile.height ~= nil then return tile.height end
    return map:getTerrainHeight(x, y)
end
function GameMap:getPavementOrTerrainHeight(x, y, pavement)
    return tileHeight(self, math.floor(x / 4), math.floor(y / 4), x, y)
end

-- A raid's ship: it sails from start to target, 7 cells off the coast; its crew come ashore
-- as strangers at the landing place beyond the target.
function GameMap:createVikingShip(start, target, count)
    log('viking ship with ' .. count .. ' raiders heads for ' .. target.x .. ', ' .. target.y)
    local dx, dy = target.x - start.x, target.y - start.y
    local length = math.sqrt(dx * dx + dy * dy)
    if length > 0 then dx, dy = dx / length, dy / length end
    local x, y = target.x + 7 * dx, target.y + 7 * dy
    for i = 1, count do
        self:createLiveObjectOnUpdate(0, 'Nomad', true, 25, D3DXVECTOR3(x, 0, y), 0, false)
    end
end

-- The game events whose kinds the map forwards (setLuaListeners).
function onEvent(kind, text, data)
end

-- The player tools' side of the map script: what the tools ask the map, and the calls with
-- which scripts and windows make a tool current.

-- A tool applied something (its type number); the shipped game does nothing more on it.
function GameMap:onActionProcess(actionType)
end

-- The camera's animation request (the camera's position and the animation value); the
-- shipped scripts animate no camera, so the camera stays as the frame put it.
function GameMap:cameraAnimationTransform(position, count)
end

-- Whether a quest is running; the shipped game has none.
function GameMap:hasActiveQuests()
    return false
end

-- An animal expedition came back; the build menu shows the same entries whatever was found,
-- so there is nothing to rebuild.
function GameMap:scheduleRecreateGameMenu()
end

-- Terrain offsets of a building's foundation (width x length numbers); nil levels it flat.
function GameMap:getTerraOffset(name)
    return nil
end

-- Makes the building tool current for the comma-separated building names.
function startBuildingTool(names)
    getGame():getActionManager():setAction((ActionBuilding:new(names)))
end

-- Makes the demolition tool current.
function startRemoveTool()
    getGame():getActionManager():setAction((ActionBuildingRemove:new()))
end

-- Makes the terrain shaping tool current for a mode (TERRAMORPHING_FLATTEN_SLOPE, _UP, _RAMP,
-- _HILL or _FLATTEN_GROUND).
function startTerramorphingTool(mode)
    getGame():getActionManager():setAction((ActionTerramorphing:new(mode)))
end

-- Makes the terrain brush current (TERRAMORPHING_BRUSH_ALIGN levels to a picked height).
function startBrushTerramorphingTool(mode)
    getGame():getActionManager():setAction((ActionBrushTerramorphing:new(mode or TERRAMORPHING_BRUSH_ALIGN)))
end

-- Makes the collection tool current for a mask of resource classes (1 wood, 2 stone, 4 ore,
-- 64 hay; 71 all of them).
function startCollectTool(mask)
    getGame():getActionManager():setAction((ActionResCollect:new(mask or 71)))
end

-- Makes the collection cancel tool current.
function startCollectCancelTool()
    getGame():getActionManager():setAction((ActionResCollectCancel:new()))
end

-- Makes the sizable building tool current for a kind ("Field", "Garden", "Apiary", "Pasture").
function startSizableBuildingTool(name)
    getGame():getActionManager():setAction((ActionSizableBuilding:new(name)))
end

-- Makes the animal-move tool current for the animals of a building (ANIMAL_MOVE_ONE, _HALF or
-- _FULL).
function startAnimalMoveTool(uid, amount)
    getGame():getActionManager():setAction((ActionAnimalMove:new(uid, amount or ANIMAL_MOVE_ONE)))
end

-- Makes the road tool current for the road's building name ('Road' or 'Stone_road').
function startRoadTool(name)
    getGame():getActionManager():setAction((ActionRoad:new(name or 'Road')))
end

-- Makes the road removal tool current.
function startRoadRemoveTool()
    getGame():getActionManager():setAction((ActionRoadRemove:new()))
end

-- Makes the priority tool current.
function startPriorityTool()
    getGame():getActionManager():setAction((ActionPriority:new()))
end

-- Makes the transport-way tool current for a stable (its UID), a way mode
-- (TRANSPORT_WAY_DEFAULT, _ALL, _FOOD or _MATERIAL) and the carried resource.
function startTransportWayTool(owner, mode, resource)
    getGame():getActionManager():setAction((ActionAddTransportWay:new(owner, mode, resource)))
end

-- The pavement tool's questions. The best height and turn of a block: a block beside a laid
-- tile continues it at its height, turned away from it (so a shaped pavement leads on from
-- it); elsewhere no answer, and the tool takes the terrain's height and no turn.
local pavementDirections = { [0] = { 0, 1 }, { 1, 0 }, { 0, -1 }, { -1, 0 } }
local function truncate(v) return v < 0 and math.ceil(v) or math.floor(v) end
function GameMap:calcPavementBestHeightAndAngle(kind, x, y)
    local bx, by = truncate((x - 2) / 4), truncate((y - 2) / 4)
    for rotation = 0, 3 do
        local d = pavementDirections[rotation]
        local behind = pavementTile(bx - d[1], by - d[2])
        if behind ~= nil and behind.height ~= nil then
            return { behind.height, rotation }
        end
    end
    return nil
end
-- The lowest and highest ground along the edge of block (x, y) toward (dx, dy); a laid
-- neighbour tile answers its own height.
function GameMap:getNeigborEdgeRange(x, y, dx, dy)
    local neighbour = pavementTile(x + dx, y + dy)
    if neighbour ~= nil and neighbour.height ~= nil then
        return { neighbour.height, neighbour.height }
    end
    local low, high = math.huge, -math.huge
    for i = 0, 4 do
        local ex = dx == 0 and x * 4 + i or x * 4 + (dx > 0 and 4 or 0)
        local ey = dy == 0 and y * 4 + i or y * 4 + (dy > 0 and 4 or 0)
        local h = self:getTerrainHeight(ex, ey)
        low, high = math.min(low, h), math.max(high, h)
    end
    return { low, high }
end
-- The edge of block (x, y) toward (dx, dy) joins a neighbour tile of the same height over its
-- whole length (both halves: 3); otherwise it stays the block's own (0).
function GameMap:getPavementEdgeStatus(x, y, dx, dy)
    local own, neighbour = ownTile(x, y), pavementTile(x + dx, y + dy)
    if own == nil or neighbour == nil or own.height == nil or neighbour.height == nil then return 0 end
    return math.abs(own.height - neighbour.height) <= 0.6 and 3 or 0
end
-- The corner of block (x, y) toward (dx, dy): the tile's height, or the terrain there.
function GameMap:getPavementCornerHeight(x, y, dx, dy)
    local cx, cy = x * 4 + (dx > 0 and 4 or 0), y * 4 + (dy > 0 and 4 or 0)
    return tileHeight(self, x, y, cx, cy)
end
function GameMap:getPavementHeight(x, y)
    return tileHeight(self, math.floor(x / 4), math.floor(y / 4), x, y)
end
function GameMap:getPavementOrTerrainHeightForCenter(x, y)
    return tileHeight(self, math.floor(x / 4), math.floor(y / 4), x, y)
end
-- Takes the pavement tile under (x, z) away; true when there was one. Its pavement building
-- goes, and the finished pavements beside it are dug out: their edges toward the gap open
-- again and the builders re-cut them.
function GameMap:removePavementAt(x, z)
    local bx, by = math.floor(x / 4), math.floor(z / 4)
    local key = bx .. ',' .. by
    if pavementTiles[key] == nil then return false end
    pavementTiles[key] = nil
    local around = self:findBuildingsWithType(D3DXVECTOR2(bx * 4 + 2, by * 4 + 2), 4.5, Pavement)
    for _, building in ipairs(around or {}) do
        local p = building:getPos()
        if math.floor(p.x / 4) == bx and math.floor(p.y / 4) == by then
            self:removeBuildingOnUpdate(building)
        elseif building:getState() == 4 then
            digOutPavementKeepingWork(building)
        end
    end
    return true
end

-- Makes the pavement tool current for a pavement kind (1: shaped, turnable pavement).
function startPavementTool(kind)
    getGame():getActionManager():setAction((ActionPavement:new(kind or 0)))
end

-- Makes the pavement removal tool current.
function startPavementRemoveTool()
    getGame():getActionManager():setAction((ActionPavementRemove:new()))
end

-- The build menu and the tools' keys.
require 'scripts/buildmenu'
-- The selected object's windows at the top right: a person's, with the first person it leads
-- to, and a building's, with its worker places.
require 'scripts/cornerwindow'
require 'scripts/firstperson'
require 'scripts/buildingwindow'
