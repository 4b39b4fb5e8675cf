#include "engine/material/MatOpRegistry.h"

#include "engine/material/MatOp.h"

#include <utility>
#include <vector>

namespace QNL {

namespace {

struct Entry {
    std::wstring name;
    MatOpFactory factory;
};

// Made by the first registration or lookup, never freed: registrations run during static
// initialisation, in any file order.
std::vector<Entry>* registry;

std::vector<Entry>& entries() {
    if (!registry)
        registry = new std::vector<Entry>();
    return *registry;
}

template <const char* ClassName> MatOp* makeNode(MaterialSheme* owner, float x, float y) {
    MatOp* node = new MatOp(owner, ClassName);
    node->x = x;
    node->y = y;
    return node;
}

template <const char* ClassName> MatOp* makeTbnNode(MaterialSheme* owner, float x, float y) {
    MatOp* node = makeNode<ClassName>(owner, x, y);
    node->space = L"TBN";
    return node;
}

} // namespace

void registerMatOp(const std::wstring& name, MatOpFactory factory) { entries().push_back(Entry{name, factory}); }

MatOp* createMatOp(const std::wstring& name, MaterialSheme* owner, float x, float y) {
    for (const Entry& entry : entries())
        if (entry.name == name)
            return entry.factory(owner, x, y);
    return nullptr;
}

size_t registeredMatOpCount() { return entries().size(); }

const std::wstring& registeredMatOpName(size_t index) { return entries().at(index).name; }

// Stand-ins of the node classes: each name makes a plain node tagged with its class.
namespace {

#define QNL_MATOP_TYPES(X)                                                                                      \
    X(Material, MatOpMaterial) X(Texture, MatOpTexture) X(TexCoord, MatOpTexCoord)                              \
    X(SceneDepth, MatOpSceneDepth) X(PixelDepth, MatOpPixeDepth) X(ScreenCoord, MatOpScreenCoord)               \
    X(BrushColor, MatBrushColor) X(MaterialParams, MatMaterialParams) X(VertexColor, MatVertexColor)            \
    X(BumpOffset, MatOpBumpOffset) X(ViewVector, MatOpView) X(NormalVector, MatOpNormal) X(Mul, MatOpMul)       \
    X(Mad, MatOpMad) X(Div, MatOpDiv) X(Add, MatOpAdd) X(Sub, MatOpSub) X(Max, MatOpMax) X(Min, MatOpMin)       \
    X(Frac, MatOpFrac) X(Ceil, MatOpCeil) X(Floor, MatOpFloor) X(Fmod, MatOpFmod) X(Log, MatOpLog)              \
    X(Log2, MatOpLog2) X(Log10, MatOpLog10) X(Sign, MatOpSign) X(Power, MatOpPower) X(Lerp, MatOpLerp)          \
    X(Time, MatOpTime) X(TimeWave, MatOpTimeWave) X(CameraVector, MatOpCameraVector) X(FaceSign, MatOpFaceSign) \
    X(Constant, MatOpConstant) X(Constant2, MatOpConstant2Vector) X(Constant3, MatOpConstant3Vector)            \
    X(Constant4, MatOpConstant4Vector) X(Mask, MatOpMask) X(Clamp, MatOpClamp) X(Saturate, MatOpSaturate)       \
    X(Append, MatOpAppend) X(Abs, MatOpAbs) X(Invert, MatOpInv) X(OneMinus, MatOpOneMinus)                      \
    X(Panner, MatOpPanner) X(Step, MatOpStep) X(SmoothStep, MatOpSmoothStep) X(Sin, MatOpSin) X(Cos, MatOpCos)  \
    X(Tan, MatOpTan) X(ASin, MatOpASin) X(ACos, MatOpACos) X(ATan, MatOpATan) X(Exp, MatOpExp)                  \
    X(Exp2, MatOpExp2) X(Dot, MatOpDot) X(Distance, MatOpDistance) X(Cross, MatOpCross)                         \
    X(Normalize, MatOpNorm) X(Reflect, MatOpReflect) X(DeriveNormalZ, MatOpDeriveNormalZ)

#define QNL_MATOP_CLASS_NAME(Name, Class) constexpr char Class##Name[] = #Class;
QNL_MATOP_TYPES(QNL_MATOP_CLASS_NAME)
#undef QNL_MATOP_CLASS_NAME

const bool standInsRegistered = [] {
#define QNL_MATOP_REGISTER(Name, Class)                                                                          \
    registerMatOp(L## #Name, (std::wstring(L## #Name) == L"ViewVector" || std::wstring(L## #Name) == L"NormalVector") \
                                 ? makeTbnNode<Class##Name>                                                      \
                                 : makeNode<Class##Name>);
    QNL_MATOP_TYPES(QNL_MATOP_REGISTER)
#undef QNL_MATOP_REGISTER
    return true;
}();

} // namespace

} // namespace QNL
