-- The map's per-frame callbacks of the sky and the interface.

-- The sun rises just before a day begins, stands highest a fifth into the day and sets a
-- little before half of it; its path leans off the zenith toward +z.
local sunriseShift = 0.05
local sunLean = 0.35
local skyLightShare = 0.35

-- Sets the map's sun direction (the unit vector toward the sun, y up) for the time of day,
-- and the sky-light record that the shaders read: there sunDir is the direction the sunlight
-- travels and moonDir the direction toward the moon (opposite the sun).
function GameMap:updateSunParams()
    local game = getGame()
    local angle = 2 * math.pi * (game:getDayTime() + sunriseShift)
    local sun = Vec3Normalize(D3DXVECTOR3(math.cos(angle), math.sin(angle) * math.cos(sunLean), math.sin(sunLean)))
    self:setSunDir(sun)
    local params = getSunParams()
    params.sunDir = D3DXVECTOR4(-sun.x, -sun.y, -sun.z, 0)
    params.moonDir = D3DXVECTOR4(-sun.x, -sun.y, -sun.z, 0)
    local colour = game:getSunColor()
    params.sunColor = D3DXVECTOR4(colour[1], colour[2], colour[3], colour[4])
    -- The sky lights a surface with a share of its own brightness (the upward face of the
    -- sky cube): on a clear day the shade is a fifth or so as bright as the sunlit ground.
    local ambient = game:getSkyAmbientColor()
    params.ambientColor = D3DXVECTOR4(ambient[1] * skyLightShare, ambient[2] * skyLightShare,
                                      ambient[3] * skyLightShare, ambient[4])
    -- Moonlight only while the sun is down.
    local moon = sun.y < 0 and 0.15 or 0
    params.moonColor = D3DXVECTOR4(0.6 * moon, 0.7 * moon, moon, 1)
end

-- The interface's frame: the arrows shot in the first person fly on (the citizens' bow, when
-- its classes are loaded), and an open building window shows the building's workers now.
function GameMap:updateGUI(seconds)
    if updateArrows ~= nil then
        updateArrows(seconds)
    end
    if refreshBuildingWindow ~= nil then
        refreshBuildingWindow()
    end
end
