counted = 0
function GameMap:updateVillageResources() counted = counted + 1 end

require 'scripts/gameconfig'

-- The climate: a game year is 12,000 seconds (four seasons of five 600-second days).
local yearSeconds = 12000
function GameMap:calculateTemperature(seconds)
    return 8 - 14 * math.cos(2 * math.pi * seconds / yearSeconds)
end
function GameMap:calculateRainFall(seconds)
    return 50 + 30 * math.sin(2 * math.pi * seconds / yearSeconds)
end
-- Pavements are laid on the terrain.
function GameMap:getPavementOrTerrainHeight(x, y, pavement)
    return self:getTerrainHeight(x, y)
end

-- The game events whose kinds the map forwards (setLuaListeners).
function onEvent(kind, text, data)
end
