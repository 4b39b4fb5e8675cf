-- The citizen's bow in the first person: the flight of an arrow under gravity and air drag,
-- the arrows on their way and what they strike. The bow tool asks for the flight while the
-- bow is drawn (getArrowTrajectory) and shoots with arrowShot; a shot's value is the damage
-- its arrow does to the wild animal or stranger it strikes. An arrow that strikes the ground
-- or a building stays stuck there for a while; one that falls into water or flies longer than
-- a flight lasts is gone.

local gravity = 9.81
-- The share of its speed an arrow loses per second.
local airResistance = 0.02
-- Seconds between two points of a flight, and the longest flight.
local flightStep = 0.05
local longestFlight = 4.0
-- Seconds a stuck arrow stays.
local stuckSeconds = 20.0
local arrowPrefab = 'models/objects/arrow.prefab'
local hitSound = 'sounds/arrow_hit.ogg'

-- The arrows shot and not yet gone, in the order shot: position, velocity, value, shooter
-- (UID), brush, age (seconds), and stuck once it struck the ground or a building.
arrowsInFlight = {}

local function copy(v)
    return D3DXVECTOR3(v.x, v.y, v.z)
end

-- One step of a flight: the velocity loses its drag share and falls, then carries the point.
local function advance(position, velocity, dt)
    local v = velocity * (1 - airResistance * dt) - D3DXVECTOR3(0, gravity * dt, 0)
    return position + v * dt, v
end

-- What the way from a to b strikes first: the map's hit (HIT_NONE when nothing).
local function strike(map, a, b)
    return map:hitTest(a, b, true, true)
end

-- The predicted flight from start: its points every flightStep seconds, ending at the first
-- thing it strikes or after the longest flight.
function Citizen:getArrowTrajectory(start, direction, speed)
    local map = getGameMap()
    local position, velocity = copy(start), direction * speed
    local points = { copy(position) }
    local t = 0
    while t < longestFlight do
        local nextPosition, nextVelocity = advance(position, velocity, flightStep)
        local hit = strike(map, position, nextPosition)
        if hit:getType() ~= HIT_NONE then
            points[#points + 1] = hit:getPoint()
            break
        end
        position, velocity = nextPosition, nextVelocity
        points[#points + 1] = copy(position)
        t = t + flightStep
    end
    return points
end

-- The arrow's brush along its velocity (the model points along its x from the tail), ahead
-- of its last flight point by the time since (drawn, not flown).
local function placeArrow(map, arrow)
    local d = Vec3Normalize(arrow.velocity)
    local side = D3DXVECTOR3(-d.z, 0, d.x)
    if side.x * side.x + side.z * side.z < 1e-6 then
        side = D3DXVECTOR3(0, 0, 1)
    end
    side = Vec3Normalize(side)
    -- up = side x d, so that d x up = side (no mirroring).
    local up = D3DXVECTOR3(side.y * d.z - side.z * d.y, side.z * d.x - side.x * d.z, side.x * d.y - side.y * d.x)
    local p = arrow.position
    if not arrow.stuck then
        p = p + arrow.velocity * arrow.pending
    end
    map:setBrushTransform(arrow.brush, ProxyMatrix(d.x, d.y, d.z, up.x, up.y, up.z, side.x, side.y, side.z,
                                                   p.x, p.y, p.z):getMatrix())
end

-- Shoots an arrow from start along direction (a unit vector) at speed; value is its damage.
function Citizen:arrowShot(start, direction, speed, value)
    local map = getGameMap()
    local arrow = { position = copy(start), velocity = direction * speed, value = value, shooter = self:getUID(),
                    age = 0, pending = 0, stuck = false }
    arrow.brush = map:loadPrefab(arrowPrefab, arrow.position)
    placeArrow(map, arrow)
    arrowsInFlight[#arrowsInFlight + 1] = arrow
    return true
end

-- One flight step of an arrow (the steps of the prediction); true when it is gone.
local function flyArrow(map, arrow)
    local nextPosition, nextVelocity = advance(arrow.position, arrow.velocity, flightStep)
    local hit = strike(map, arrow.position, nextPosition)
    local kind = hit:getType()
    if kind == HIT_LIVEOBJECT then
        local target = hit:getLiveObject()
        target:damage(arrow.value, arrow.shooter, 0)
        target:playSound(hitSound)
        log('arrow hit ' .. target:getName() .. ' for ' .. arrow.value)
        return true
    elseif kind == HIT_WATER then
        return true
    elseif kind ~= HIT_NONE then
        arrow.position = hit:getPoint()
        arrow.stuck = true
        arrow.age = 0
        return false
    end
    arrow.position, arrow.velocity = nextPosition, nextVelocity
    arrow.age = arrow.age + flightStep
    return arrow.age >= longestFlight
end

-- Moves the arrows on by the seconds passed, in the steps of the prediction so that an arrow
-- goes where its predicted flight went.
function updateArrows(seconds)
    local map = getGameMap()
    for i = #arrowsInFlight, 1, -1 do
        local arrow = arrowsInFlight[i]
        local gone = false
        if arrow.stuck then
            arrow.age = arrow.age + seconds
            gone = arrow.age >= stuckSeconds
        else
            arrow.pending = arrow.pending + seconds
            while arrow.pending >= flightStep and not gone and not arrow.stuck do
                arrow.pending = arrow.pending - flightStep
                gone = flyArrow(map, arrow)
            end
            if not gone then
                placeArrow(map, arrow)
            end
        end
        if gone then
            map:removeBrush(arrow.brush)
            table.remove(arrowsInFlight, i)
        end
    end
end

-- A new level's scene has none of the old arrows.
function forgetArrows()
    arrowsInFlight = {}
end
