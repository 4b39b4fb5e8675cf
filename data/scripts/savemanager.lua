-- The scripts' own part of a save: theSaveManager asks every registered part for a text at a
-- save and hands it back at a load (the level's "save_data"; keys are attribute names).
theSaveManager = theSaveManager or { parts = {} }

-- save() returns the part's text, or nil when it has nothing to keep; load(text) takes it back.
function theSaveManager:register(key, save, load)
    self.parts[key] = { save = save, load = load }
end

-- A part that fails is logged and left out; the other parts are saved and loaded all the same.
local function failed(key, what, message)
    log('Lua Error:theSaveManager part "' .. tostring(key) .. '" ' .. what .. ': ' .. tostring(message))
end

function theSaveManager:save()
    local data = {}
    for key, part in pairs(self.parts) do
        local ok, text = pcall(function()
            local value = part.save()
            if value ~= nil then return tostring(value) end
        end)
        if not ok then
            failed(key, 'save', text)
        elseif text ~= nil then
            data[key] = text
        end
    end
    return data
end

function theSaveManager:load(data)
    for key, part in pairs(self.parts) do
        if data[key] ~= nil then
            local ok, message = pcall(part.load, data[key])
            if not ok then
                failed(key, 'load', message)
            end
        end
    end
end
