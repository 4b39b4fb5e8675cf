#include "engine/material/MatOpRegistry.h"

#include "engine/material/MatBrushColor.h"
#include "engine/material/MatMaterialParams.h"
#include "engine/material/MatOpACos.h"
#include "engine/material/MatOpASin.h"
#include "engine/material/MatOpATan.h"
#include "engine/material/MatOpAbs.h"
#include "engine/material/MatOpAdd.h"
#include "engine/material/MatOpAppend.h"
#include "engine/material/MatOpBumpOffset.h"
#include "engine/material/MatOpCameraVector.h"
#include "engine/material/MatOpCeil.h"
#include "engine/material/MatOpClamp.h"
#include "engine/material/MatOpConstant.h"
#include "engine/material/MatOpConstant2Vector.h"
#include "engine/material/MatOpConstant3Vector.h"
#include "engine/material/MatOpConstant4Vector.h"
#include "engine/material/MatOpCos.h"
#include "engine/material/MatOpCross.h"
#include "engine/material/MatOpDeriveNormalZ.h"
#include "engine/material/MatOpDistance.h"
#include "engine/material/MatOpDiv.h"
#include "engine/material/MatOpDot.h"
#include "engine/material/MatOpExp.h"
#include "engine/material/MatOpExp2.h"
#include "engine/material/MatOpFaceSign.h"
#include "engine/material/MatOpFloor.h"
#include "engine/material/MatOpFmod.h"
#include "engine/material/MatOpFrac.h"
#include "engine/material/MatOpInv.h"
#include "engine/material/MatOpLerp.h"
#include "engine/material/MatOpLog.h"
#include "engine/material/MatOpLog10.h"
#include "engine/material/MatOpLog2.h"
#include "engine/material/MatOpMad.h"
#include "engine/material/MatOpMask.h"
#include "engine/material/MatOpMaterial.h"
#include "engine/material/MatOpMax.h"
#include "engine/material/MatOpMin.h"
#include "engine/material/MatOpMul.h"
#include "engine/material/MatOpNorm.h"
#include "engine/material/MatOpNormal.h"
#include "engine/material/MatOpOneMinus.h"
#include "engine/material/MatOpPanner.h"
#include "engine/material/MatOpPixeDepth.h"
#include "engine/material/MatOpPower.h"
#include "engine/material/MatOpReflect.h"
#include "engine/material/MatOpSaturate.h"
#include "engine/material/MatOpSceneDepth.h"
#include "engine/material/MatOpScreenCoord.h"
#include "engine/material/MatOpSign.h"
#include "engine/material/MatOpSin.h"
#include "engine/material/MatOpSmoothStep.h"
#include "engine/material/MatOpStep.h"
#include "engine/material/MatOpSub.h"
#include "engine/material/MatOpTan.h"
#include "engine/material/MatOpTexCoord.h"
#include "engine/material/MatOpTexture.h"
#include "engine/material/MatOpTime.h"
#include "engine/material/MatOpTimeWave.h"
#include "engine/material/MatOpView.h"
#include "engine/material/MatVertexColor.h"

#include <vector>

namespace QNL {

namespace {

// Made by the first registration or lookup, never freed.
std::vector<MatOpRegistry::Entry>* matOpRegistry;

std::vector<MatOpRegistry::Entry>& matOpEntries() {
    if (!matOpRegistry)
        matOpRegistry = new std::vector<MatOpRegistry::Entry>();
    return *matOpRegistry;
}

} // namespace

void MatOpRegistry::Register(const std::wstring& name, MatOpCreator creator) {
    matOpEntries().push_back(Entry{name, creator});
}

MatOp* MatOpRegistry::Create(const std::wstring& name, MaterialSheme* owner, float x, float y) {
    for (const Entry& entry : matOpEntries())
        if (entry.name == name)
            return entry.creator(owner, x, y);
    return nullptr;
}

const std::vector<MatOpRegistry::Entry>& MatOpRegistry::entries() { return matOpEntries(); }

void registerMatOp(const std::wstring& name, MatOpFactory factory) { MatOpRegistry::Register(name, factory); }

MatOp* createMatOp(const std::wstring& name, MaterialSheme* owner, float x, float y) {
    return MatOpRegistry::Create(name, owner, x, y);
}

size_t registeredMatOpCount() { return matOpEntries().size(); }

const std::wstring& registeredMatOpName(size_t index) { return matOpEntries().at(index).name; }

namespace {

// The library's types in their fixed order.
void registerMatOpTypes() {
    registerMatOp(MatOpMaterial::getTypeName(), &MatOpMaterial::create);
    registerMatOp(MatOpTexture::getTypeName(), &MatOpTexture::create);
    registerMatOp(MatOpTexCoord::getTypeName(), &MatOpTexCoord::create);
    registerMatOp(MatOpSceneDepth::getTypeName(), &MatOpSceneDepth::create);
    registerMatOp(MatOpPixeDepth::getTypeName(), &MatOpPixeDepth::create);
    registerMatOp(MatOpScreenCoord::getTypeName(), &MatOpScreenCoord::create);
    registerMatOp(MatBrushColor::getTypeName(), &MatBrushColor::create);
    registerMatOp(MatMaterialParams::getTypeName(), &MatMaterialParams::create);
    registerMatOp(MatVertexColor::getTypeName(), &MatVertexColor::create);
    registerMatOp(MatOpBumpOffset::getTypeName(), &MatOpBumpOffset::create);
    registerMatOp(MatOpView::getTypeName(), &MatOpView::create);
    registerMatOp(MatOpNormal::getTypeName(), &MatOpNormal::create);
    registerMatOp(MatOpMul::getTypeName(), &MatOpMul::create);
    registerMatOp(MatOpMad::getTypeName(), &MatOpMad::create);
    registerMatOp(MatOpDiv::getTypeName(), &MatOpDiv::create);
    registerMatOp(MatOpAdd::getTypeName(), &MatOpAdd::create);
    registerMatOp(MatOpSub::getTypeName(), &MatOpSub::create);
    registerMatOp(MatOpMax::getTypeName(), &MatOpMax::create);
    registerMatOp(MatOpMin::getTypeName(), &MatOpMin::create);
    registerMatOp(MatOpFrac::getTypeName(), &MatOpFrac::create);
    registerMatOp(MatOpCeil::getTypeName(), &MatOpCeil::create);
    registerMatOp(MatOpFloor::getTypeName(), &MatOpFloor::create);
    registerMatOp(MatOpFmod::getTypeName(), &MatOpFmod::create);
    registerMatOp(MatOpLog::getTypeName(), &MatOpLog::create);
    registerMatOp(MatOpLog2::getTypeName(), &MatOpLog2::create);
    registerMatOp(MatOpLog10::getTypeName(), &MatOpLog10::create);
    registerMatOp(MatOpSign::getTypeName(), &MatOpSign::create);
    registerMatOp(MatOpPower::getTypeName(), &MatOpPower::create);
    registerMatOp(MatOpLerp::getTypeName(), &MatOpLerp::create);
    registerMatOp(MatOpTime::getTypeName(), &MatOpTime::create);
    registerMatOp(MatOpTimeWave::getTypeName(), &MatOpTimeWave::create);
    registerMatOp(MatOpCameraVector::getTypeName(), &MatOpCameraVector::create);
    registerMatOp(MatOpFaceSign::getTypeName(), &MatOpFaceSign::create);
    registerMatOp(MatOpConstant::getTypeName(), &MatOpConstant::create);
    registerMatOp(MatOpConstant2Vector::getTypeName(), &MatOpConstant2Vector::create);
    registerMatOp(MatOpConstant3Vector::getTypeName(), &MatOpConstant3Vector::create);
    registerMatOp(MatOpConstant4Vector::getTypeName(), &MatOpConstant4Vector::create);
    registerMatOp(MatOpMask::getTypeName(), &MatOpMask::create);
    registerMatOp(MatOpClamp::getTypeName(), &MatOpClamp::create);
    registerMatOp(MatOpSaturate::getTypeName(), &MatOpSaturate::create);
    registerMatOp(MatOpAppend::getTypeName(), &MatOpAppend::create);
    registerMatOp(MatOpAbs::getTypeName(), &MatOpAbs::create);
    registerMatOp(MatOpInv::getTypeName(), &MatOpInv::create);
    registerMatOp(MatOpOneMinus::getTypeName(), &MatOpOneMinus::create);
    registerMatOp(MatOpPanner::getTypeName(), &MatOpPanner::create);
    registerMatOp(MatOpStep::getTypeName(), &MatOpStep::create);
    registerMatOp(MatOpSmoothStep::getTypeName(), &MatOpSmoothStep::create);
    registerMatOp(MatOpSin::getTypeName(), &MatOpSin::create);
    registerMatOp(MatOpCos::getTypeName(), &MatOpCos::create);
    registerMatOp(MatOpTan::getTypeName(), &MatOpTan::create);
    registerMatOp(MatOpASin::getTypeName(), &MatOpASin::create);
    registerMatOp(MatOpACos::getTypeName(), &MatOpACos::create);
    registerMatOp(MatOpATan::getTypeName(), &MatOpATan::create);
    registerMatOp(MatOpExp::getTypeName(), &MatOpExp::create);
    registerMatOp(MatOpExp2::getTypeName(), &MatOpExp2::create);
    registerMatOp(MatOpDot::getTypeName(), &MatOpDot::create);
    registerMatOp(MatOpDistance::getTypeName(), &MatOpDistance::create);
    registerMatOp(MatOpCross::getTypeName(), &MatOpCross::create);
    registerMatOp(MatOpNorm::getTypeName(), &MatOpNorm::create);
    registerMatOp(MatOpReflect::getTypeName(), &MatOpReflect::create);
    registerMatOp(MatOpDeriveNormalZ::getTypeName(), &MatOpDeriveNormalZ::create);
}

// Before the entry point.
const bool matOpTypesRegistered = (registerMatOpTypes(), true);
} // namespace

} // namespace QNL
