-- The start of a level: the text-to-table reader, the level director that a new level's
-- creation runs, and the map's callback once the level is ready for play.
require 'scripts/level/tables'
require 'scripts/level/LevelDirector'
require 'scripts/level/sky'

-- Called once per level before play starts; isNew is true for a level made in this run.
function GameMap:onCreateLevel(isNew)
    -- The old level's arrows went with its scene (the citizens' bow, when its classes are loaded).
    if forgetArrows ~= nil then
        forgetArrows()
    end
    -- A shower of the rain ability ends with its level; a loaded level keeps the one its save
    -- brought back.
    if isNew and forgetShower ~= nil then
        forgetShower()
    end
    if levelDirectorLastSettlement ~= nil then
        log('level ready: ' .. levelDirectorLastSettlement.buildings .. ' buildings, '
            .. levelDirectorLastSettlement.citizens .. ' citizens')
    end
end
