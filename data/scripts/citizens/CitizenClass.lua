-- citizenClass(name, base) declares a citizen class that inherits from base (Human when nil).
-- Its "getFuncBitMask" sets bit i for each planning callback i of Human:getLuafuncNames()
-- ("surviveUpdate", "noworkUpdate") that the class or one of its script bases defines; a
-- class without them lives by the native need and idle planning.
function citizenClass(name, base)
    local class = regMeta(name, base or Human)
    local mask = nil
    function class:getFuncBitMask()
        if mask == nil then
            mask = 0
            for i, callback in ipairs(Human:getLuafuncNames()) do
                if buildingDefines(class, callback) then
                    mask = mask + 2 ^ (i - 1)
                end
            end
        end
        return mask
    end
    return class
end
