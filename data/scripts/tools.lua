-- The player tools' side of the map script: what the tools ask the map, and the calls with
-- which scripts and windows make a tool current.

-- A tool applied something (its type number); nothing to do yet.
function GameMap:onActionProcess(actionType)
end

-- Terrain offsets of a building's foundation (width x length numbers); nil levels it flat.
function GameMap:getTerraOffset(name)
    return nil
end

-- Makes the building tool current for the comma-separated building names.
function startBuildingTool(names)
    getGame():getActionManager():setAction(ActionBuilding:new(names))
end

-- Makes the demolition tool current.
function startRemoveTool()
    getGame():getActionManager():setAction(ActionBuildingRemove:new())
end
