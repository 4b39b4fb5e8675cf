-- The first person: a selected person's window with the button that takes the person under
-- the player's control, the first-person bar made for the person taken, and the abilities
-- that the first person's keys start. Escape (or the death of the person) gives the city view
-- back.

local windowName = 'CitizenWindow'

-- The person whose window is open (its UID; the person is looked up again at the click, as it
-- may be gone by then).
local shownUid = nil

-- Takes the person under the player's control and enters the first person; false when the
-- person cannot be taken (gone, or dying).
function takeControl(citizen)
    if citizen == nil or citizen:isDieingTask() then return false end
    local game = getGame()
    game:setWorkerControlled(citizen)
    if game:getWorkerControlled() == nil then return false end
    game:setGameMode(GAME_MODE_CITIZEN)
    return true
end

local function hideCitizenWindow()
    local frame = findCornerWindow(windowName)
    if frame ~= nil then frame:setVisible(false) end
end

function onCitizenWindowControl(args)
    hideCitizenWindow()
    if shownUid ~= nil then
        takeControl(getGameMap():getWorker(shownUid))
    end
    return true
end

-- The close button ends the selection too: the citizen's outline goes with its window.
function onCitizenWindowClose(args)
    getGame():selectObject(0)
    hideCitizenWindow()
    return true
end

-- The window, made on first use (scripts/cornerwindow).
local function getCitizenWindow()
    local frame = findCornerWindow(windowName)
    if frame ~= nil then return frame end
    frame = newCornerWindow(windowName, 220, 76, 'onCitizenWindowClose')
    if frame == nil then return nil end
    local button = CEGUI.WindowManager:getSingleton():createWindow('GameSkin1/Button', 'control')
    -- Inside the 52 pixels that the frame's title and edges leave of its 76.
    button:setArea(CEGUI.UDim(0, 10), CEGUI.UDim(0, 11), CEGUI.UDim(1, -20), CEGUI.UDim(0, 30))
    button:setText(localize('@citizen_take_control@'))
    button:subscribeEvent('MouseClick', 'onCitizenWindowControl')
    frame:addChild(button)
    return frame
end

-- A selected person's window: its name, and the button that takes it under control.
function Human:showWindow(changed)
    local frame = getCitizenWindow()
    if frame == nil then return end
    hideCornerWindows(windowName)
    shownUid = self:getUID()
    frame:setText(self:getName())
    frame:setVisible(true)
    frame:activate()
end

-- The first-person bar for the person taken under control: the ability buttons that the
-- table configured are shown, the slots it left empty are hidden, and the bar is shown.
function GameMap:initFirstPersonWindow(citizen, window)
    if window == nil then return end
    local bar = window:getWindow()
    for i = 0, bar:getChildCount() - 1 do
        local child = bar:getChildAtIdx(i)
        local name = child:getName()
        if string.find(name, '^Action%d$') then
            child:setVisible(false)
        elseif string.find(name, '^btnAbility') then
            child:setVisible(true)
        end
    end
    bar:setVisible(true)
end

-- The map's side of the first-person abilities (abilitiesConfig): a prepare function runs
-- when the player presses the ability's key while steering a citizen, an activate function
-- when the ability is spent. The bow and tree planting prepare by making their tool current;
-- the tool spends the ability with each shot or planted tree.

-- The damage of one arrow (the value the bow tool hands to the citizen's arrowShot).
arrowDamage = 50

function GameMap:prepareBow(citizen, target, radius, ability)
    getGame():startCitizenBowAction(ability, arrowDamage)
end

-- The shot itself is the citizen's arrowShot, which the tool calls right after.
function GameMap:onBowShot(citizen, target, radius, ability)
end

function GameMap:prepareTreePlanting(citizen, target, radius, ability)
    getGame():startCitizenTreePlantingAction(ability)
end

-- The tool adds the tree right after.
function GameMap:onTreePlanted(citizen, target, radius, ability)
    log('tree planted by ' .. citizen:getName() .. ' at ' .. target.x .. ', ' .. target.z)
end

-- The harvest blessing: every citizen within the radius of the target is blessed (the buff
-- "blessing": happier and working faster for a while); one already blessed keeps the one it has.
function GameMap:castBlessing(citizen, target, radius, ability)
    local blessed = 0
    for _, other in pairs(self:findWorkers(target, radius, nil)) do
        if not other:haveBuff('blessing') then
            other:addBuff('blessing')
            blessed = blessed + 1
        end
    end
    log('blessing at ' .. target.x .. ', ' .. target.z .. ': ' .. blessed .. ' blessed')
end

-- Rain: a shower of abilityShowerRain (the climate's rainfall) from now on for
-- abilityShowerSeconds of game time, which waters the fields as any rain does, and the fires of
-- the buildings within the radius of the target go out.
abilityShowerRain = 8
abilityShowerSeconds = 120

-- The shower called last, in game seconds (it belongs to its level).
local showerFrom, showerTo = nil, nil

-- The shower's rainfall at a game second, or nil outside it (the climate's calculateRainFall).
function abilityShowerAt(seconds)
    if showerFrom ~= nil and seconds >= showerFrom and seconds < showerTo then return abilityShowerRain end
    return nil
end

function forgetShower()
    showerFrom, showerTo = nil, nil
end

-- A shower still falling goes with the save (scripts/savemanager.lua): "from,to" in game
-- seconds.
theSaveManager:register('rain_shower', function()
    if showerFrom == nil then return nil end
    return showerFrom .. ',' .. showerTo
end, function(text)
    local from, to = string.match(text, '^(%d+),(%d+)$')
    if from ~= nil then
        showerFrom, showerTo = tonumber(from), tonumber(to)
    end
end)

function GameMap:castRain(citizen, target, radius, ability)
    showerFrom = getGameTime():getTotalSecs()
    showerTo = showerFrom + abilityShowerSeconds
    local quenched = 0
    for _, building in pairs(self:findBuildings(D3DXVECTOR2(target.x, target.z), radius)) do
        local config = building:getDescription()
        if config ~= nil and config.extinguishCount > 0 then
            building:setExtinguishWater(config.extinguishCount)
            quenched = quenched + 1
        end
    end
    log('rain at ' .. target.x .. ', ' .. target.z .. ' until ' .. showerTo .. ' s, ' .. quenched
        .. ' buildings wetted')
end
