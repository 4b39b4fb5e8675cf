-- The windows of the selected object (a person's, a building's): frames at the top right of
-- the layer "script" (emptied with every new level), made on first use; one is shown at a time.

-- The names of the corner windows made so far.
local cornerWindows = {}

-- The window of that name on the layer "script"; nil when none was made since the level began.
function findCornerWindow(name)
    local layer = getMainLayer()
    if layer == nil then return nil end
    for i = 0, layer:getChildCount() - 1 do
        local child = layer:getChildAtIdx(i)
        if child:getName() == name then return child end
    end
    return nil
end

-- Hides each corner window but the one of the name given (all of them without one).
function hideCornerWindows(except)
    for name in pairs(cornerWindows) do
        local frame = name ~= except and findCornerWindow(name) or nil
        if frame ~= nil then frame:setVisible(false) end
    end
end

-- A new hidden window of that name and size at the top right, clear of the city panel (top
-- left), the minimap and the build menu (bottom right), whose close button calls the handler
-- named; the caller adds its contents. Nil without the layer.
function newCornerWindow(name, width, height, onClose)
    local layer = getMainLayer()
    if layer == nil then return nil end
    cornerWindows[name] = true
    local frame = CEGUI.WindowManager:getSingleton():createWindow('GameSkin1/FrameWindow', name)
    frame:setArea(CEGUI.UDim(1, -(width + 8)), CEGUI.UDim(0, 8), CEGUI.UDim(0, width), CEGUI.UDim(0, height))
    frame:setProperty('SizingEnabled', 'false')
    frame:subscribeEvent('CloseClicked', onClose)
    frame:setVisible(false)
    layer:addChild(frame)
    return frame
end
