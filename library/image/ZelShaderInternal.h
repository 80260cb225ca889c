#pragma once
// Helpers shared by the shader's modules; private to this library.

#include "ZelShader.h"

namespace zel::image
{
/// Whether uniform entries of `type` hold a reference ("ZelImage", "ZelList_…", "mat2", "mat3", "mat4").
bool isReferenceUniformType(const char *type);
/// The slot that `method` selects: triangles (0–2), lines (3, 4) or points (anything else).
ZelShaderProgramSlot &slotForMethod(ZelShader shader, ZelMesh_ElementAssemblyMethod method);
/// A new shader as ZelShader_make gives; a permanent one (the record, its name
/// and the sources it is given) is never freed, however often it is released.
ZelShader makeShader(const char *name, bool permanent);
/// Whether `source` is the vertex stage a slot given none gets (with or without vertex colours).
bool isDefaultVertexStage(const char *source);
}
