counted = 0
function GameMap:updateVillageResources() counted = counted + 1 end

require 'scripts/gameconfig'
