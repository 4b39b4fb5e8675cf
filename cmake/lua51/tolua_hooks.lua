-- Generator hooks of the binding packages (tolua++ -L), run before a package is parsed.
-- The generator's own Lua is of the 5.0 dialect: varargs arrive in 'arg'.

-- Object ids cross as numbers, nil for 0 both ways; the checks, reads and pushes are
-- tolua_isobjectuid, tolua_toobjectuid and tolua_pushobjectuid of the package's helpers.
_basic['ObjectUID'] = 'objectuid'
_basic_ctype['objectuid'] = 'unsigned int'
-- In the package that declares the empty class ObjectUID, its boxes are freed by a collector.
function preparse_hook(package)
    if string.find(package.code, 'class%s+ObjectUID%s*{') then
        _collect['ObjectUID'] = 'tolua_collect_ObjectUID'
        game_package = true
    end
    if string.find(package.code, 'class%s+MatOpLUA%s*{') then
        engine_package = true
    end
end

-- The engine's package registers its user types in this order, the map type among them.
local engine_type_order = {
    'std::map<std::string,int>', 'std::enable_shared_from_this<SkeletalCharacter>', 'Array2D<int8_t>',
    'LuaObjectBase', 'std::wstring', 'Array2D<int32_t>', 'MatOpLUA', 'CSVReader', 'Array2D<float>', 'ILuaClass',
    'Array2D<uint8_t>', 'EngineLuaObject', 'SkeletalCharacter', 'Array2D<uint32_t>', 'TableStrings', 'OpNode',
}
local engine_types_held = nil

-- The game's package registers these type names too, though its functions pass the types as
-- Lua tables or not at all.
local unbound_type_names = {
    'FSM<int,int>', 'PivotVector', 'std::map<std::string,bool>', 'std::map<std::string,int>',
    'std::vector<D3DXVECTOR2>', 'std::vector<ILuaClass*>', 'std::vector<float>', 'std::vector<std::string>',
}
function pre_output_hook(package)
    if engine_package then
        _usertype['std::map<std::string,int>'] = 'std::map<std::string,int>'
    end
    if game_package then
        for _, name in ipairs(unbound_type_names) do
            _usertype[name] = name
        end
    end
end

-- A variable declared 'tolua_property__script type name' is read through the member function
-- scriptName() and assigned through setScriptName(value) (name capitalised), which may lock.
function get_property_methods_hook(property_type, name)
    if property_type == 'script' then
        local capital = string.upper(string.sub(name, 1, 1)) .. string.sub(name, 2)
        return 'script' .. capital, 'setScript' .. capital
    end
end

-- A bound function that takes exactly one Lua argument (a method taking only its object,
-- a static function taking only its class table, a global function of one argument) does
-- not check for arguments after it; every other function does.
-- The vector classes divide as their math library does: r = 1 / n once, then self * r.
-- An integer point divides through luaPos2DintDivide, which makes a zero divisor a Lua error.
-- Numbers read into integer types are checked (see below).
local generator_output = output
local method_class = nil
local method_lua = nil
local self_error_texts = {Building__getPivots = 'Building::getPivots'}
local vector_division = false
local point_division = false

-- A number read into an integer type goes through QNL::toBindingInteger (LuaStackValue.h):
-- a number that no integer of the type holds (not finite, or out of range) is a Lua error
-- under the function's error label. Unsigned types are read as a 64-bit integer and wrap
-- from it (a direct conversion of a negative number would be undefined). The label is
-- written at the function's end, so a function's text is held until then and the mark in
-- its reads is replaced by the label. Lua's errors unwind as C++ exceptions, so arguments
-- already read (a text's copy) are destroyed as with the generator's own argument errors.
local label_mark = '@integer_error_label@'
local float_types = {float = true, double = true, lua_Number = true}
local held = nil
local held_cname = nil
local setter_name = nil
local function_name = nil
local overload_labels = {}

-- The type a number read into the cast's type is checked against, nil for a float type.
local function checked_type(cast, enum)
    cast = string.gsub(string.gsub(string.gsub(string.gsub(cast, '%s+', ' '), '^ ', ''), ' $', ''), '^const ', '')
    if enum then
        return 'int'
    elseif float_types[cast] then
        return nil
    elseif string.find(cast, '^unsigned') or string.find(cast, '^uint%d+_t$') or cast == 'size_t' then
        return 'long long'
    end
    return cast
end

-- The checked read of the call's arguments '(tolua_S,n,def)'.
local function checked_read(ctype, call)
    return 'QNL::toBindingInteger<' .. ctype .. '>' .. string.sub(call, 1, -2) .. ',' .. label_mark .. ')'
end

local function checked_arguments(text)
    text = string.gsub(text, '%(%(([^()]-)%)%s*%(int%)%s*tolua_tonumber(%b())', function(cast, call)
        return '((' .. cast .. ') ' .. checked_read(checked_type(cast, true), call)
    end)
    text = string.gsub(text, '%(%(([^()]-)%)%s*tolua_tonumber(%b())', function(cast, call)
        local ctype = checked_type(cast, false)
        if ctype then
            return '((' .. cast .. ') ' .. checked_read(ctype, call)
        end
    end)
    text = string.gsub(text, 'tolua_toobjectuid(%b())', function(call)
        return 'tolua_toobjectuid' .. string.sub(call, 1, -2) .. ',' .. label_mark .. ')'
    end)
    -- Any other read of a number (a form the rules above do not know) stops the generator:
    -- the package is left without its open function.
    local rest = string.gsub(text, '%(%(%s*([%w_]+)%s*%)%s*tolua_to%a*number', function(cast)
        if float_types[cast] then
            return ''
        end
    end)
    if string.find(rest, 'tolua_to%a*number') then
        error('tolua hooks: a number read of unknown form: ' .. text)
    end
    return text
end

-- The function's error label: its own, that of the overload it falls back to, else one of
-- its name in the generator's comment.
local function held_label()
    local key = string.gsub(string.gsub(held_cname, '_local$', ''), '%d%d$', '')
    if string.find(held_cname, '^tolua_set_') and setter_name then
        return '"#verror in assignment to variable \'' .. setter_name .. '\'."'
    end
    for _, chunk in ipairs(held) do
        for i = 1, chunk.n do
            local label = type(chunk[i]) == 'string' and
                string.match(chunk[i], 'tolua_error%(tolua_S,("#f[^"]*"),&tolua_err%)')
            if label then
                overload_labels[key] = label
                return label
            end
        end
    end
    return overload_labels[key] or ('"#ferror in function \'' .. (function_name or '?') .. '\'."')
end

local function stock_output(...)
    local chunk = arg
    local text = table.concat(chunk)
    setter_name = string.match(text, '^/%* set function:%s*([%w_]+)') or setter_name
    function_name = string.match(text, '^/%*%s*method:%s*(.-)%s+of class') or
        string.match(text, '^/%*%s*function:%s*(.-)%s*%*/$') or function_name
    local cname = string.match(text, '^#ifndef TOLUA_DISABLE_(.*)$')
    if cname then
        held, held_cname = {}, cname
    end
    if not held then
        return generator_output(unpack(chunk, 1, chunk.n))
    end
    table.insert(held, chunk)
    if text ~= '#endif //#ifndef TOLUA_DISABLE\n' then
        return
    end
    local label = string.gsub(held_label(), '%%', '%%%%')
    local chunks = held
    held = nil
    for _, p in ipairs(chunks) do
        for i = 1, p.n do
            if type(p[i]) == 'string' then
                p[i] = string.gsub(p[i], label_mark, label)
            end
        end
        generator_output(unpack(p, 1, p.n))
    end
end

-- An object taken by reference or by value, as an argument or as the value assigned to a
-- variable of a class type, is read through tolua_tocheckedusertype (written into each
-- package below): a box whose object was freed raises "invalid 'NAME' in function 'FUNCTION'"
-- (the function named as in its self error) or "invalid 'value' in accessing variable 'NAME'"
-- instead of reaching the native code as a null reference. A pointer argument still reads
-- such a box as null, as it reads nil.
local bound_function = nil
local assigned_variable = nil

local function object_by_reference(declaration)
    return declaration.dim == '' and (declaration.ptr == '&' or declaration.ptr == '') and
        not isbasic(declaration.type)
end

local function checked_object(text, message)
    return (string.gsub(text, 'tolua_tousertype(%b())', function(call)
        return 'tolua_tocheckedusertype' .. string.sub(call, 1, -2) .. ',"' .. message .. '")'
    end, 1))
end

local generator_function_supcode = classFunction.supcode
function classFunction:supcode(local_constructor)
    bound_function = self
    generator_function_supcode(self, local_constructor)
    bound_function = nil
end

local generator_builddeclaration = classDeclaration.builddeclaration
function classDeclaration:builddeclaration(narg, cplusplus)
    local line = generator_builddeclaration(self, narg, cplusplus)
    if bound_function and object_by_reference(self) then
        -- The game's package names a global function by its Lua name, as its argument errors do.
        local name = bound_function.name
        if game_package and not bound_function:inclass() then
            name = bound_function.lname
        end
        return checked_object(line, output_error_hook("invalid '%s' in function '%s'", self.name, name))
    end
    return line
end

local generator_variable_supcode = classVariable.supcode
function classVariable:supcode()
    assigned_variable = object_by_reference(self) and self or nil
    generator_variable_supcode(self)
    assigned_variable = nil
end

local setter_cast = nil
local setter_enum = false
function output(...)
    local text = table.concat(arg)
    if engine_package then
        local name = string.match(text, '^ tolua_usertype%(tolua_S,"(.-)"%);$')
        if name then
            engine_types_held = engine_types_held or {}
            engine_types_held[name] = true
            return
        end
        if engine_types_held and text == '}' then
            local rest = {}
            for _, n in ipairs(engine_type_order) do
                if engine_types_held[n] then
                    stock_output(' tolua_usertype(tolua_S,"' .. n .. '");')
                    engine_types_held[n] = nil
                end
            end
            for n in pairs(engine_types_held) do
                table.insert(rest, n)
            end
            table.sort(rest)
            for _, n in ipairs(rest) do
                stock_output(' tolua_usertype(tolua_S,"' .. n .. '");')
            end
            engine_types_held = nil
        end
    end
    -- Text arguments keep their whole length, zero bytes included.
    if string.find(text, 'tolua_tocppstring(', 1, true) then
        return output((string.gsub(text, 'tolua_tocppstring%(', 'QNL::toStdString(')))
    end
    -- A script's 'delete' (two blanks; the collectors' deletes are tab-indented) takes the
    -- object from Lua's collector first, so an object Lua owned is not freed again.
    if text == '  Mtolua_delete(self);' then
        return stock_output('  lua_pushstring(tolua_S,"tolua_gc");\n' ..
                            '  lua_rawget(tolua_S,LUA_REGISTRYINDEX);\n' ..
                            '  lua_pushlightuserdata(tolua_S,(void*)self);\n' ..
                            '  lua_pushnil(tolua_S);\n' ..
                            '  lua_rawset(tolua_S,-3);\n' ..
                            '  lua_pop(tolua_S,1);\n' ..
                            '  Mtolua_delete(self);')
    end
    -- In the game's package a method's self error names its Lua name, also where the bound
    -- native function has another name (a helper of the bindings, a renamed member); the
    -- operators keep their native names, and a few members their own texts.
    if game_package then
        -- The generator writes this comment in chunks, its blanks between them.
        local native, class = string.match(text, '^/%*%s*method:%s*(.-)%s+of class%s+(.-)%s*%*/$')
        if native then
            method_class, method_lua = class, nil
        elseif method_class then
            local cfunc = string.match(text, '^#ifndef TOLUA_DISABLE_tolua_%w+_(.*)%d%d$')
            local prefix = string.gsub(method_class, '[^%w]', '_') .. '_'
            if cfunc and string.sub(cfunc, 1, #prefix) == prefix then
                method_lua = string.sub(cfunc, #prefix + 1)
            end
            -- An argument's error (see below) names the method as its self error does.
            local head, what, name, tail = string.match(text, "^(.-invalid '([^']*)' in function ')(.-)('.*)$")
            if head and method_lua and not string.find(name, '^operator') then
                if what == 'self' then
                    method_class = nil
                end
                return stock_output(head .. (self_error_texts[method_lua] or method_lua) .. tail)
            end
        end
        if string.find(text, '^/%*%s*function:') then
            method_class = nil
        end
    end
    if text == '/* function to register type */' then
        stock_output('/* read of an object taken by reference or by value: a box without one is an error */\n' ..
                     'static void* tolua_tocheckedusertype (lua_State* tolua_S, int narg, void* def, const char* error)\n' ..
                     '{\n' ..
                     ' void* object = tolua_tousertype(tolua_S,narg,def);\n' ..
                     ' if (!object) tolua_error(tolua_S,error,NULL);\n' ..
                     ' return object;\n' ..
                     '}\n')
    end
    if assigned_variable and string.find(text, '^tolua_tousertype%(tolua_S,2,') then
        local message = output_error_hook("invalid 'value' in accessing variable '%s'", assigned_variable.name)
        return stock_output(checked_object(text, message))
    end
    -- Copies of types returned by value that have no class table (OBB, glm::mat4 and the like)
    -- are freed by their own collector, not by the runtime's default one, which frees with
    -- free() what the bound function made with new.
    if game_package and text == ' tolua_reg_types(tolua_S);' then
        local names = {}
        for name in pairs(_collect) do
            table.insert(names, name)
        end
        table.sort(names)
        stock_output(text)
        for _, name in ipairs(names) do
            for _, form in ipairs({name, 'const ' .. name}) do
                stock_output(' luaL_getmetatable(tolua_S,"' .. form .. '");\n' ..
                             ' if (lua_istable(tolua_S,-1)) {\n' ..
                             '  lua_pushstring(tolua_S,".collector");\n' ..
                             '  lua_rawget(tolua_S,-2);\n' ..
                             '  if (lua_isnil(tolua_S,-1)) {\n' ..
                             '   lua_pushstring(tolua_S,".collector");\n' ..
                             '   lua_pushcfunction(tolua_S,' .. _collect[name] .. ');\n' ..
                             '   lua_rawset(tolua_S,-4);\n' ..
                             '  }\n' ..
                             '  lua_pop(tolua_S,1);\n' ..
                             ' }\n' ..
                             ' lua_pop(tolua_S,1);')
            end
        end
        return
    end
    -- A field getter's member keeps its object alive (QNL::pushMemberUserType).
    local member = string.match(text, '^(%s*)tolua_pushusertype%(tolua_S,%(void%*%)&self%->')
    if member then
        return stock_output((string.gsub(text, '^%s*tolua_pushusertype%(', member .. 'QNL::pushMemberUserType(')))
    end
    if string.find(text, '^%s*!tolua_isnoobj%(tolua_S,2,&tolua_err%)') then
        return stock_output('     0\n )')
    end
    if string.find(text, '^/%* method:operator/ of class ') then
        vector_division = string.find(text, 'class D3DXVECTOR%d') ~= nil
        point_division = string.find(text, 'class  ?Pos2Dint') ~= nil
    elseif vector_division and text == 'self->operator/(' then
        vector_division = false
        return stock_output('self->operator*(1.0f / ')
    elseif point_division and text == 'self->operator/(' then
        point_division = false
        return stock_output('luaPos2DintDivide(tolua_S, *self, ')
    end
    -- Number reads: an argument comes in one chunk; a variable's setter writes its cast in
    -- chunks: '((type', ') ', for an enum '(int) ', then the read 'tolua_tonumber(...))'.
    local cast, enum = setter_cast, setter_enum
    setter_cast, setter_enum = nil, false
    if cast and text == ') ' then
        setter_cast = cast
        return stock_output(unpack(arg))
    elseif cast and text == '(int) ' then
        setter_cast, setter_enum = cast, true
        return
    elseif cast and string.find(text, '^tolua_to%a*number%(') then
        local ctype = checked_type(cast, enum)
        if not ctype then
            return stock_output(unpack(arg))
        elseif not string.find(text, '^tolua_tonumber%(') then
            error('tolua hooks: a number read of unknown form: ' .. text)
        end
        return stock_output((string.gsub(text, '^tolua_tonumber(%b())', function(call)
            return checked_read(ctype, call)
        end)))
    end
    if string.find(text, '^%(%(') and not string.find(text, ')', 1, true) then
        -- The cast's words come as chunks too ('long', 'long').
        setter_cast = string.sub(table.concat(arg, ' '), 3)
        return stock_output(unpack(arg))
    end
    if string.find(text, 'tolua_to%a*number') or string.find(text, 'tolua_toobjectuid', 1, true) then
        return stock_output(checked_arguments(text))
    end
    return stock_output(unpack(arg))
end

-- Containers returned by value cross as plain Lua tables: arrays from index 1, maps keyed by
-- name. Pushed by tolua_push<kind> of the package's helpers.
_basic['std::vector<std::string>'] = 'stringarray'
_basic_ctype['stringarray'] = 'const std::vector<std::string>&'
_basic['std::vector<float>'] = 'floatarray'
_basic_ctype['floatarray'] = 'const std::vector<float>&'
_basic['ResourceList'] = 'resourcelist'
_basic_ctype['resourcelist'] = 'const ResourceList&'
_basic['ReservationList'] = 'reservationlist'
_basic_ctype['reservationlist'] = 'const ReservationList&'
