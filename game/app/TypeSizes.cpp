#include "game/app/TypeSizes.h"

#include "game/citizens/AiTaskQueue.h"

#include "game/world/Animal.h"
#include "game/world/LiveObject.h"
#include "game/buildings/PlantCell.h"
#include "game/terrain/InstancesGenerator.h"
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
#include <engine/scene/Emitter.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/material/ComputeShader.h>
#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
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

// Names of the report that no type of this engine bears report 0.
const TypeSize typeSizes[] = {
    {"VertexShader", sizeof(VertexShader)},
    {"PixelShader", sizeof(PixelShader)},
    {"GeometryShader", sizeof(GeometryShader)},
    {"HullShader", sizeof(HullShader)},
    {"DomainShader", sizeof(DomainShader)},
    {"ComputeShader", sizeof(ComputeShader)},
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
    {"Particle", sizeof(Particle)},
    {"InstancesGenerator", sizeof(InstancesGenerator)},
    {"MaterialSheme", sizeof(MaterialSheme)},
    {"ModelPrefab", sizeof(ModelPrefab)},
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
    {"PlantCell", sizeof(PlantCell)},
    {"AiTaskQueue", sizeof(AiTaskQueue)},
    {"LiveObject", sizeof(LiveObject)},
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
