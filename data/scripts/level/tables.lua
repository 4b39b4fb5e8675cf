-- Tables written as text ("{ gold = 5, names = {'a', 'b'} }"), as the transfer data and the
-- mods' options are kept, read back without running any code.

local function skipBlanks(text, at)
    return text:find('[^%s]', at) or #text + 1
end

local readValue

local function readString(text, at)
    local quote = text:sub(at, at)
    local out, i = {}, at + 1
    while i <= #text do
        local c = text:sub(i, i)
        if c == '\\' then
            out[#out + 1] = text:sub(i + 1, i + 1)
            i = i + 2
        elseif c == quote then
            return table.concat(out), i + 1
        else
            out[#out + 1] = c
            i = i + 1
        end
    end
    error('unfinished string')
end

local function readTable(text, at)
    local result, index = {}, 1
    at = skipBlanks(text, at + 1)
    while text:sub(at, at) ~= '}' do
        if at > #text then error('unfinished table') end
        local key
        local name, after = text:match('^([%a_][%w_]*)%s*=()', at)
        if name then
            key, at = name, after
        elseif text:sub(at, at) == '[' then
            key, at = readValue(text, skipBlanks(text, at + 1))
            at = text:match('^%s*%]%s*=()', at)
            if not at then error('bad key') end
        end
        local value
        value, at = readValue(text, skipBlanks(text, at))
        if key == nil then
            key, index = index, index + 1
        end
        result[key] = value
        at = skipBlanks(text, at)
        local separator = text:sub(at, at)
        if separator == ',' or separator == ';' then
            at = skipBlanks(text, at + 1)
        elseif separator ~= '}' then
            error('bad separator')
        end
    end
    return result, at + 1
end

readValue = function(text, at)
    local c = text:sub(at, at)
    if c == '{' then return readTable(text, at) end
    if c == '"' or c == "'" then return readString(text, at) end
    local number, after = text:match('^(-?[%d%.]+[eE]?[-+]?%d*)()', at)
    if number then return tonumber(number), after end
    local word, rest = text:match('^(%a+)()', at)
    if word == 'true' then return true, rest end
    if word == 'false' then return false, rest end
    if word == 'nil' then return nil, rest end
    error('bad value at ' .. at)
end

-- The table of the text; an empty table for nil, an empty text or a text that is no table.
function stringToTable(text)
    if type(text) ~= 'string' then return {} end
    local at = skipBlanks(text, 1)
    if text:sub(at, at) ~= '{' then return {} end
    local ok, result = pcall(readTable, text, at)
    if ok then return result end
    log('stringToTable: ' .. tostring(result))
    return {}
end
