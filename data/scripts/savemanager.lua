-- The scripts' own part of a save: theSaveManager asks every registered part for a text at a
-- save and hands it back at a load (the level's "save_data"; keys are attribute names).
theSaveManager = theSaveManager or { parts = {} }

-- save() returns the part's text, or nil when it has nothing to keep; load(text) takes it back.
function theSaveManager:register(key, save, load)
    self.parts[key] = { save = save, load = load }
end

function theSaveManager:save()
    local data = {}
    for key, part in pairs(self.parts) do
        local text = part.save()
        if text ~= nil then
            data[key] = tostring(text)
        end
    end
    return data
end

function theSaveManager:load(data)
    for key, part in pairs(self.parts) do
        if data[key] ~= nil then
            part.load(data[key])
        end
    end
end
