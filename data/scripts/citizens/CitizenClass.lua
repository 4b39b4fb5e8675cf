require 'scripts/classmask'

-- citizenClass(name, base) declares a citizen class that inherits from base (Human when nil).
-- Its "getFuncBitMask" sets bit i for each planning callback i of Human:getLuafuncNames()
-- ("surviveUpdate", "noworkUpdate") that the class or one of its script bases defines; a
-- class without them lives by the native need and idle planning.
function citizenClass(name, base)
    local class = regMeta(name, base or Human)
    defineFuncBitMask(class, Human)
    return class
end
