#include "engine/material/MaterialSheme.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/lua/LuaGlobalFuncs.h"
#include "engine/material/MatOpRegistry.h"
#include "engine/material/MaterialShemeDevice.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

namespace QNL {

namespace {

uint32_t materialShemeBlockSize() {
    return static_cast<uint32_t>(MaterialSheme::cellsPerBlock * sizeof(MaterialSheme));
}

// One character per byte; bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF.
wchar_t shemeWidenByte(unsigned char byte) {
    return static_cast<wchar_t>(byte < 0x80 ? byte : (0xFF00u | byte));
}

std::wstring shemeWiden(const char* text) {
    std::wstring wide;
    for (; *text; ++text)
        wide.push_back(shemeWidenByte(static_cast<unsigned char>(*text)));
    return wide;
}

std::string shemeUidText(const MatOpUid& uid) {
    std::wostringstream out;
    writeUid(out, uid.data());
    return wideToNarrow(out.str());
}

// The 32-digit text form; false (uid untouched) when the text is shorter or holds other
// characters than '0'-'9' and 'A'-'F'.
bool shemeParseUid(const char* text, MatOpUid& uid) {
    if (std::strlen(text) < 32)
        return false;
    for (int i = 0; i < 32; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    std::wistringstream in(shemeWiden(text).substr(0, 32));
    readUid(in, uid.data());
    return true;
}

// A connection end from its attribute; a bad text leaves a zero UID, which names no node.
MatOpUid shemeConnectionUid(const pugi::xml_node& element, const char* attribute) {
    MatOpUid uid{};
    shemeParseUid(element.attribute(attribute).value(), uid);
    return uid;
}

} // namespace

FixedObjectPool<> MaterialSheme::pool(sizeof(MaterialSheme), materialShemeBlockSize);

MaterialSheme::MaterialSheme() {
    if (MatOp* output = createMatOp(L"Material", this, 0.0f, 0.0f))
        m_nodes.push_back(output);
    SetCullMode(1);
}

MaterialSheme::MaterialSheme(std::wstring fileName) : MaterialSheme() {
    setName(fileName);
}

MaterialSheme::MaterialSheme(const std::string& fileName) : MaterialSheme() {
    std::wstring name;
    for (const char c : fileName)
        name.push_back(shemeWidenByte(static_cast<unsigned char>(c)));
    setName(name);
}

MaterialSheme::~MaterialSheme() {
    releaseShaders();
    m_rasterState.reset();
    for (MatOp* node : m_nodes)
        delete node;
}

bool MaterialSheme::loadFromFile() {
    const FileData file = FS::readFile(getName());
    if (file.size == 0)
        return false;
    std::wstring text;
    text.reserve(file.size);
    for (uint32_t i = 0; i < file.size; ++i)
        text.push_back(shemeWidenByte(file.data[i]));
    return LoadFromString(text);
}

bool MaterialSheme::LoadFromString(const std::wstring& text) {
    QLOG(0) << "MaterialSheme::LoadFromString()";
    // Wide characters carry one byte each; the parser reads those bytes unchanged.
    const std::string bytes = wideToNarrow(text);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !document.first_child()) {
        QLOG(2) << "MaterialSheme::LoadFromString() load XML failed!";
        return false;
    }

    clear();

    for (const pugi::xml_node element : document.child("operators").children()) {
        if (element.type() != pugi::node_element)
            continue;
        const float x = element.attribute("x").as_float();
        const float y = element.attribute("y").as_float();
        const std::wstring type = shemeWiden(element.name());
        MatOp* node = createMatOp(type, this, x, y);
        if (!node)
            continue;
        m_nodes.push_back(node);
        if (const pugi::xml_attribute str = element.attribute("str")) {
            std::wstring value = shemeWiden(str.value());
            if (type == L"Texture" &&
                (value.empty() || value.find_first_not_of(L"+-0123456789") != std::wstring::npos))
                value = L"-1";
            node->m_str = value;
        }
        static const char* const valueNames[] = {"val0", "val1", "val2", "val3"};
        for (int i = 0; i < 4; ++i)
            if (const pugi::xml_attribute value = element.attribute(valueNames[i]))
                node->m_val[i] = value.as_float();
        if (const pugi::xml_attribute comment = element.attribute("comment"))
            node->m_comment = shemeWiden(comment.value());
        if (const pugi::xml_attribute collapsed = element.attribute("collapsed"))
            node->m_collapsed = std::strcmp(collapsed.value(), "true") == 0;
        node->loadOptions(element);
        // A bad text keeps the node's own UID.
        shemeParseUid(element.attribute("UID").value(), node->m_uid);
    }

    if (const pugi::xml_node culling = document.child("culling")) {
        const std::string name = culling.attribute("name").value();
        QLOG(0) << "Culling " << name;
        SetCullMode(name == "BACK" ? 1 : name == "FRONT" ? 2 : 0);
    }

    std::vector<ShemeConnection> pending;
    for (const pugi::xml_node element : document.child("connections").children()) {
        if (element.type() != pugi::node_element)
            continue;
        ShemeConnection record;
        record.inUid = shemeConnectionUid(element, "inUID");
        record.inSlot = element.attribute("inSlot").as_int();
        record.outUid = shemeConnectionUid(element, "outUID");
        record.outSlot = element.attribute("outSlot").as_int();
        pending.push_back(record);
    }
    applyConnections(std::move(pending));

    if (document.child("wind"))
        m_wind = true;
    const pugi::xml_node alphaClip = document.child("alphaclip");
    m_alphaClip = static_cast<bool>(alphaClip);
    if (alphaClip)
        m_alphaClipValue = alphaClip.attribute("value").as_float(0.5f);

    m_shaderFile = L"shaders/base.hlsl";
    if (const pugi::xml_node shader = document.child("shader")) {
        m_shaderFile.clear();
        for (const pugi::xml_node child : shader.children())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                m_shaderFile = shemeWiden(child.value());
                break;
            }
    }
    QLOG(0) << "base = [" << wideToNarrow(m_shaderFile) << "]";

    if (const pugi::xml_node passes = document.child("passes"))
        for (int pass = 0; pass < passCount; ++pass) {
            const std::string passName = wideToNarrow(getPassName(pass));
            for (const pugi::xml_node child : passes.children())
                if (child.type() == pugi::node_element && passName == child.attribute("name").value())
                    m_passEnabled[pass] = std::strcmp(child.attribute("enabled").value(), "true") == 0;
        }

    QLOG(0) << "MaterialSheme::LoadFromString() read textures";
    if (const pugi::xml_node textures = document.child("textures"))
        for (const pugi::xml_node slot : textures.children("slot")) {
            const int id = slot.attribute("id").as_int();
            if (id < 0 || id >= textureSlots) {
                QLOG(2) << "MaterialSheme::LoadFromString() texture slot " << id
                        << " out of range 0..7 skipped";
                continue;
            }
            m_textureFiles[id] = shemeWiden(slot.attribute("texpath").value());
        }

    QLOG(0) << "MaterialSheme::LoadFromString() complete";
    return true;
}

void MaterialSheme::applyConnections(std::vector<ShemeConnection> pending) {
    for (int round = 0; round < 10 && !pending.empty(); ++round) {
        std::set<MatOp*> level;
        for (MatOp* node : m_nodes) {
            const bool fed = std::any_of(pending.begin(), pending.end(),
                                         [node](const ShemeConnection& c) { return c.inUid == node->m_uid; });
            if (!fed)
                level.insert(node);
        }
        while (!level.empty()) {
            std::set<MatOp*> next;
            for (MatOp* node : level)
                for (auto it = pending.begin(); it != pending.end();) {
                    if (it->outUid != node->m_uid) {
                        ++it;
                        continue;
                    }
                    connect(it->outUid, it->outSlot, it->inUid, it->inSlot);
                    if (MatOp* target = findOp(it->inUid))
                        next.insert(target);
                    it = pending.erase(it);
                }
            if (pending.empty())
                break;
            level.swap(next);
        }
    }
    // What is still pending is dropped without a message.
}

void MaterialSheme::releaseShaders() {
    for (PassShaderSet& set : m_passes)
        set.clear();
    freeUnusedShemeResources();
}

void MaterialSheme::clear() {
    releaseShaders();
    for (MatOp* node : m_nodes)
        delete node;
    m_nodes.clear();
    m_connections.clear();
    m_codeLines.clear();
    m_dimensions.clear();
}

MatOp* MaterialSheme::findOp(const MatOpUid& uid) const {
    for (MatOp* node : m_nodes)
        if (node->m_uid == uid)
            return node;
    return nullptr;
}

int32_t MaterialSheme::connect(const MatOpUid& outUid, int32_t outSlot, const MatOpUid& inUid,
                               int32_t inSlot) {
    disconnectInput(inUid, inSlot);
    m_connections.push_back(ShemeConnection{inUid, inSlot, outUid, outSlot});
    m_dimensions.clear();
    return static_cast<int32_t>(m_connections.size()) - 1;
}

bool MaterialSheme::disconnectInput(const MatOpUid& inUid, int32_t inSlot) {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        if (it->inUid == inUid && it->inSlot == inSlot) {
            m_connections.erase(it);
            m_dimensions.clear();
            return true;
        }
    return false;
}

void MaterialSheme::SetCullMode(int32_t mode) {
    QLOG(0) << "SetCullMode(" << static_cast<uint32_t>(mode) << ")";
    m_cullMode = mode;
    D3D11_RASTERIZER_DESC desc{};
    desc.FillMode = D3D11_FILL_SOLID;
    desc.CullMode = mode == 1 ? D3D11_CULL_BACK : mode == 2 ? D3D11_CULL_FRONT : D3D11_CULL_NONE;
    desc.FrontCounterClockwise = FALSE;
    desc.DepthBias = 0;
    desc.DepthBiasClamp = 0.0f;
    desc.SlopeScaledDepthBias = 0.0f;
    desc.DepthClipEnable = TRUE;
    desc.ScissorEnable = FALSE;
    desc.MultisampleEnable = FALSE;
    desc.AntialiasedLineEnable = FALSE;
    m_rasterDesc = desc;
    // Schemes are made once Graphics exists; one made without it (a tool, a test) keeps the
    // description only.
    m_rasterState = createShemeRasterState(desc);
}

void MaterialSheme::startPassCode(int pass) {
    m_currentPass = pass;
    if (pass >= 0 && pass < passCount)
        m_passTextureMask[pass] = 0;
    m_codeLines.clear();
    m_defines.clear();
    m_emitting.clear();
    m_dimensions.clear();
}

const ShemeConnection* MaterialSheme::findConnection(const MatOpUid& uid, int input) const {
    for (const ShemeConnection& c : m_connections)
        if (c.inUid == uid && c.inSlot == input)
            return &c;
    return nullptr;
}

MatOp* MaterialSheme::sourceWithCode(const ShemeConnection& connection) {
    MatOp* source = findOp(connection.outUid);
    if (!source) {
        QLOG(2) << "MaterialSheme: input " << connection.inSlot << " of " << shemeUidText(connection.inUid)
                << " is fed by missing node " << shemeUidText(connection.outUid);
        return nullptr;
    }
    if (std::find(m_emitting.begin(), m_emitting.end(), source->m_uid) != m_emitting.end()) {
        QLOG(2) << "MaterialSheme: cycle through node " << wideToNarrow(source->varName())
                << "; input left unconnected";
        return nullptr;
    }
    if (m_emitting.size() >= maxNesting) {
        QLOG(2) << "MaterialSheme: node " << wideToNarrow(source->varName()) << " nested deeper than "
                << maxNesting << " nodes; input left unconnected";
        return nullptr;
    }
    if (!hasCode(source->m_uid)) {
        m_emitting.push_back(source->m_uid);
        const std::wstring line = source->emitCode();
        m_emitting.pop_back();
        addCodeLine(source->m_uid, line);
    }
    return source;
}

std::wstring MaterialSheme::getInputExpression(const MatOpUid& uid, int input) {
    const ShemeConnection* connection = findConnection(uid, input);
    if (!connection)
        return std::wstring();
    const ShemeConnection record = *connection;
    MatOp* source = sourceWithCode(record);
    if (!source)
        return std::wstring();
    m_emitting.push_back(source->m_uid);
    const std::wstring suffix = source->slotSwizzle(record.outSlot);
    m_emitting.pop_back();
    return suffix.empty() ? source->varName() : source->varName() + L"." + suffix;
}

int32_t MaterialSheme::getInputDimension(const MatOpUid& uid, int input) {
    const ShemeConnection* connection = findConnection(uid, input);
    if (!connection)
        return 0;
    const ShemeConnection record = *connection;
    MatOp* source = sourceWithCode(record);
    if (!source)
        return 0;
    const std::pair<MatOpUid, int32_t> key(source->m_uid, record.outSlot);
    const auto known = m_dimensions.find(key);
    if (known != m_dimensions.end())
        return known->second;
    // Dimensions may ask further upstream; a cycle ends at the node being asked.
    m_emitting.push_back(source->m_uid);
    const int32_t dimension = source->slotDimension(record.outSlot);
    m_emitting.pop_back();
    m_dimensions.emplace(key, dimension);
    return dimension;
}

uint16_t& MaterialSheme::getPassTextureMask() {
    if (m_currentPass > 1)
        m_currentPass = 1;
    return m_passTextureMask[m_currentPass < 0 ? 0 : m_currentPass];
}

void MaterialSheme::addDefine(const std::wstring& name) {
    if (std::find(m_defines.begin(), m_defines.end(), name) == m_defines.end())
        m_defines.push_back(name);
}

bool MaterialSheme::hasCode(const MatOpUid& uid) const {
    return std::any_of(m_codeLines.begin(), m_codeLines.end(),
                       [&uid](const ShemeCodeLine& l) { return l.uid == uid; });
}

void MaterialSheme::addCodeLine(const MatOpUid& uid, const std::wstring& line) {
    m_codeLines.push_back(ShemeCodeLine{uid, line});
}

} // namespace QNL
