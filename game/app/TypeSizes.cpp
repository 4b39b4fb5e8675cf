#include "game/app/TypeSizes.h"

#include "game/citizens/AiTaskQueue.h"

#include "game/world/Animal.h"
#include "game/world/BaseObject.h"
#include "game/buildings/Building.h"
#include "game/script/GameLuaObject.h"
#include "game/citizens/Human.h"
#include "game/world/ResourceStorage.h"
#include "game/world/GameObject.h"
#include "game/world/BuffList.h"
#include "game/world/GameResource.h"

#include <Navigation/QuadTree.h>
#include <Navigation/QuadTreeOptimized.h>

#include <engine/scene/BrushHandle.h>
#include <engine/render/DataBufferPool.h>
#include <engine/render/RasterState.h>
#include <engine/core/Log.h>
#include <engine/material/Material.h>
#include <engine/material/MaterialSheme.h>
#include <engine/render/Texture.h>

#include <cstddef>

namespace QNL {

namespace {

struct TypeSize {
    const char* name;
    size_t size;
};

// Types that later parts of the engine and the game bring report 0 until they exist.
const TypeSize typeSizes[] = {
    {"VertexShader", 0},
    {"PixelShader", 0},
    {"GeometryShader", 0},
    {"HullShader", 0},
    {"DomainShader", 0},
    {"ComputeShader", 0},
    {"MaterialSheme", sizeof(MaterialSheme)},
    {"Material", sizeof(Material)},
    {"DataBuffer", sizeof(DataBuffer)},
    {"RasterState", sizeof(RasterState)},
    {"Texture", sizeof(Texture)},
    {"SubMeshVertexInFile", 0},
    {"RealMeshVertex", 0},
    {"BrushHandle", sizeof(BrushHandle)},
    {"BrushesBlock", 0},
    {"BasicBrush", 0},
    {"SceneBrush", 0},
    {"Culler", 0},
    {"ROPTransform", 0},
    {"ROPCode", 0},
    {"Particle", 0},
    {"InstancesGenerator", 0},
    {"MaterialSheme", sizeof(MaterialSheme)},
    {"ModelPrefab", 0},
    {"RenderQueueMesh", 0},
    {"RenderQueueProxy", 0},
    {"ObjectUID", sizeof(ObjectUID)},
    {"GameLuaObject", sizeof(GameLuaObject)},
    {"BaseObject", sizeof(BaseObject)},
    {"GameObject", sizeof(GameObject)},
    {"ResourceStorage", sizeof(ResourceStorage)},
    {"GameResourceSource", sizeof(GameResourceSource)},
    {"BuffList", sizeof(BuffList)},
    {"Building", sizeof(Building)},
    {"PlantCell", 0},
    {"AiTaskQueue", sizeof(AiTaskQueue)},
    {"LiveObject", 0},
    {"Animal", sizeof(Animal)},
    {"Human", sizeof(Human)},
    {"QuadTree", sizeof(QuadTree)},
    {"QuadTreeOptimized", sizeof(QuadTreeOptimized)},
};

} // namespace

void logTypeSizes() {
    for (const TypeSize& type : typeSizes)
        QLOG(0) << "sizeof(" << type.name << ") = " << type.size;
}

} // namespace QNL
