counted = 0
function GameMap:updateVillageResources() counted = counted + 1 end

-- The build menu follows the kinds that expeditions made available.
recreateGameMenuRequests = 0
function GameMap:scheduleRecreateGameMenu() recreateGameMenuRequests = recreateGameMenuRequests + 1 end

-- Sends an expedition from a harbour: kind 0 looks for plants, 1 for trees, 2 for animals.
function startExpedition(harbor, kind)
    getGameMap():addExpedition(harbor, 0, kind)
end

require 'scripts/gameconfig'
