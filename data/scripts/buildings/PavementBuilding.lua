-- Pavements keep the settings the pavement tool gives them (kind, height above the terrain,
-- depth, preview) and enter their block into the map's pavement tiles once laid. A save keeps
-- both in the building's own save data; a load puts them back once the map is whole.
-- The tool's preview of a block tells the map the height it is about to lay there
-- (pavementLaying), so that the ground listed for the new pavement is shaped to that height.
-- A pavement dug out again keeps the construction work it had until its ground is re-cut.
PavementBuilding = buildingClass('PavementBuilding')

PavementBuilding.onHeightCalculation = BaseBuilding.onHeightCalculation
PavementBuilding.updateBuild = BaseBuilding.updateBuild

local settings = setmetatable({}, { __mode = 'k' })

local function blockKey(building)
    local p = building:getPos()
    return math.floor(p.x / 4) .. ',' .. math.floor(p.y / 4)
end

-- The work of the dug-out pavements by their block's key.
local dugOutWork = {}

function PavementBuilding:setSettings(kind, height, depth, preview)
    settings[self] = { kind = kind, height = height, depth = depth, preview = preview }
    if preview then
        local p = self:getPos()
        pavementLaying = {
            key = blockKey(self), height = getGameMap():getTerrainHeight(p.x, p.y) + (height or 0), kind = kind,
        }
    end
end

-- The block enters the map's tiles with its height (the terrain at its anchor plus the height
-- the tool gave) and its kind.
function PavementBuilding:onCreate()
    if pavementTiles then
        local p = self:getPos()
        local s = settings[self] or { kind = 0, height = 0 }
        local ground = getGameMap():getTerrainHeight(p.x, p.y)
        pavementTiles[blockKey(self)] = { height = ground + (s.height or 0), kind = s.kind }
    end
    pavementLaying = nil
end

-- Digs the pavement out (the map re-cuts its ground), remembering the construction work it had.
-- The re-cut starts from no work: the work it had would shape the whole ground at once.
function digOutPavementKeepingWork(building)
    dugOutWork[blockKey(building)] = building:getBuildTime()
    building:digOut()
    building:setBuildTime(0)
end

-- Once the ground is re-cut the pavement starts at the work it had; a new one at nothing.
function PavementBuilding:getSavedBuildWork()
    local key = blockKey(self)
    local work = dugOutWork[key] or 0
    dugOutWork[key] = nil
    return work
end

-- The save data: "name=value" pairs joined by ';'. The settings always; the block's tile
-- ("tile" its height, "tile_kind" its kind) while it lies. The tile's height is kept as it is:
-- the ground under it has been shaped since, so it cannot be worked out again at the load.
local function finite(value)
    return type(value) == 'number' and value == value and value ~= math.huge and value ~= -math.huge
end

local function number(value)
    return finite(value) and string.format('%.17g', value) or '0'
end

function PavementBuilding:saveToString()
    local s = settings[self] or {}
    local parts = {
        'kind=' .. number(s.kind), 'height=' .. number(s.height), 'depth=' .. number(s.depth),
        'preview=' .. (s.preview and '1' or '0'),
    }
    local work = dugOutWork[blockKey(self)]
    if finite(work) then
        parts[#parts + 1] = 'work=' .. number(work)
    end
    local tile = pavementTiles and pavementTiles[blockKey(self)]
    if type(tile) == 'table' and finite(tile.height) then
        parts[#parts + 1] = 'tile=' .. number(tile.height)
        parts[#parts + 1] = 'tile_kind=' .. number(tile.kind or 0)
    end
    return table.concat(parts, ';')
end

-- A value that is missing or not a finite number reads as nil.
local function readNumber(fields, name)
    local value = tonumber(fields[name])
    return finite(value) and value or nil
end

function PavementBuilding:loadFromString(text)
    local fields = {}
    for name, value in string.gmatch(text, '([%w_]+)=([^;]*)') do
        fields[name] = value
    end
    local s = {
        kind = readNumber(fields, 'kind') or 0, height = readNumber(fields, 'height') or 0,
        depth = readNumber(fields, 'depth') or 0, preview = fields.preview == '1',
        work = readNumber(fields, 'work'),
    }
    local height = readNumber(fields, 'tile')
    if height ~= nil then
        s.tile = { height = height, kind = readNumber(fields, 'tile_kind') or s.kind }
    end
    settings[self] = s
end

-- Once the loaded map is whole, whatever the scripts' own load did before: the saved tile lies
-- again. A pavement of a save without its data enters its block as a new one without settings.
function PavementBuilding:onLoaded()
    if not pavementTiles then
        return
    end
    local s = settings[self]
    if s ~= nil and s.work ~= nil and s.work >= 0 then
        dugOutWork[blockKey(self)] = math.floor(s.work)
    end
    if s == nil then
        self:onCreate()
    elseif s.tile ~= nil then
        pavementTiles[blockKey(self)] = { height = s.tile.height, kind = s.tile.kind }
    end
end
