-- The callback mask of a script class: bit i set for each callback i that the class or one of
-- its script bases defines. Building and citizen classes answer "getFuncBitMask" with it.

-- True when the class or one of its script bases defines the function name in script. Class
-- tables do not look their bases up themselves: walk the chain of their metatables.
function classDefines(class, name)
    local holder = class
    while type(holder) == 'table' do
        local value = rawget(holder, name)
        if value ~= nil then
            return isLuaFunction(value)
        end
        holder = getmetatable(holder)
    end
    return false
end

-- Gives the class a "getFuncBitMask" over the callback names of native:getLuafuncNames(); the
-- mask is computed on the first call, when the class and its bases are complete.
function defineFuncBitMask(class, native)
    local mask = nil
    function class:getFuncBitMask()
        if mask == nil then
            mask = 0
            for i, callback in ipairs(native:getLuafuncNames()) do
                if classDefines(class, callback) then
                    mask = mask + 2 ^ (i - 1)
                end
            end
        end
        return mask
    end
end

-- A radius of the game configuration's table "config" (read when asked: the table is loaded
-- after the classes), or the fallback where it gives no positive number.
function configRadius(name, fallback)
    local radius = type(config) == 'table' and config[name] or nil
    if type(radius) == 'number' and radius > 0 then
        return radius
    end
    return fallback
end
