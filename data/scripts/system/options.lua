-- Helpers a mod's "options.lua" runs with: the game resets the index before each file, so the
-- options window lists a mod's options in the order its file numbers them.
-- The options window reads the stored options text back with stringToTable.
require 'scripts/level/tables'

OPTIONS_INDEX = 0

function resetOptionsIndex()
    OPTIONS_INDEX = 0
end

-- The next option's "index", for descriptors that want the order they are written in.
function nextOptionIndex()
    OPTIONS_INDEX = OPTIONS_INDEX + 1
    return OPTIONS_INDEX
end
