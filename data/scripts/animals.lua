-- The script classes of the animal kinds in animalsConfig: wild grazers, predators and the
-- settlement's livestock. They live by the native needs and wandering; none asks for a
-- planning callback (mask 0), and their occasional action (the kinds' actionPercent) does
-- nothing more. A class that a main script declared before keeps its own.

local function animalClass(name, base)
    local existing = rawget(_G, name)
    if existing ~= nil then
        return existing
    end
    local class = regMeta(name, base or Animal)
    function class:getFuncBitMask()
        return 0
    end
    function class:init(data)
    end
    function class:onNewAge()
    end
    function class:action()
        return false
    end
    return class
end

WildAnimal = animalClass('WildAnimal')
Predator = animalClass('Predator')
Livestock = animalClass('Livestock')
