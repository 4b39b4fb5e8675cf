-- The map's per-frame callbacks of the sky and the interface.

-- The sun rises just before a day begins, stands highest a fifth into the day and sets a
-- little before half of it; its path leans off the zenith toward +z.
local sunriseShift = 0.05
local sunLean = 0.35
local skyLightShare = 0.35
-- The moon's light at its fullest (blue), its tint, and the moon's height (the sine of its
-- angle over the horizon) from which on it gives its full light.
local moonLight, moonTint, moonRise = 0.025, {0.6, 0.7, 1.0}, 0.25

-- The fog's colours towards the sun and away from it: by night, at dusk and by day. Rain
-- greys them and darkens them as it darkens the sunlight.
local nightFog = {sun = {0.05, 0.06, 0.10}, opposite = {0.03, 0.04, 0.08}}
local duskFog = {sun = {0.62, 0.42, 0.28}, opposite = {0.30, 0.31, 0.40}}
local dayFog = {sun = {0.72, 0.76, 0.80}, opposite = {0.68, 0.74, 0.80}}
-- Density per world unit, the height over which it thins out, its largest share of the sky.
local fogDensity, fogFalloff, fogSky = 0.0011, 28.0, 0.7

local function clamp01(x)
    return math.min(math.max(x, 0), 1)
end

-- One fog colour for a sun height y and a rain share 0..1.
local function fogColour(side, y, rain)
    local dusk = clamp01(4 * (y - 0.2))
    local day = clamp01(4 * (y - 0.2) - 1)
    local darken = 1 - math.min(rain * rain, 0.85)
    local c = {}
    for i = 1, 3 do
        c[i] = (1 - dusk) * nightFog[side][i] + dusk * ((1 - day) * duskFog[side][i] + day * dayFog[side][i])
    end
    local grey = 0.2126 * c[1] + 0.7152 * c[2] + 0.0722 * c[3]
    for i = 1, 3 do
        c[i] = ((1 - rain) * c[i] + rain * grey) * darken
    end
    return D3DXVECTOR4(c[1], c[2], c[3], 1)
end

-- The fog fields of the record for a sun height y: thicker in rain, thinner in the night sky.
local function updateFogParams(params, y)
    local rain = clamp01(getGame():getRainFall() / 30)
    params.fogColorSun = fogColour("sun", y, rain)
    params.fogColorOppositeSun = fogColour("opposite", y, rain)
    local light = clamp01(4 * (y - 0.2))
    params.fogParams = D3DXVECTOR4(fogDensity * (1 + 1.5 * rain), fogFalloff, fogSky * (0.5 + 0.5 * light), 0)
end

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
    params.sunColor = D3DXVECTOR4(colour.x, colour.y, colour.z, colour.w)
    -- The sky lights a surface with a share of its own brightness (the upward face of the
    -- sky cube): on a clear day the shade is a fifth or so as bright as the sunlit ground.
    local ambient = game:getSkyAmbientColor()
    params.ambientColor = D3DXVECTOR4(ambient.x * skyLightShare, ambient.y * skyLightShare,
                                      ambient.z * skyLightShare, ambient.w)
    -- Moonlight, cool and dim, while the sun is down: it grows from nothing as the moon rises
    -- over the horizon, so that the light goes over from the sun to the moon without a jump.
    local rise = clamp01(-sun.y / moonRise)
    local moon = moonLight * rise * rise * (3 - 2 * rise)
    params.moonColor = D3DXVECTOR4(moonTint[1] * moon, moonTint[2] * moon, moonTint[3] * moon, 1)
    updateFogParams(params, sun.y)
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
