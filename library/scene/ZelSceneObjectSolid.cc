// Union, intersection and difference of solid scene objects: each input is
// flattened into one triangle mesh and read into a solid-geometry model (the
// inputs at once, on the global queue), the models are combined on the
// calling thread in input order, and the result becomes a new mesh object.

#include "internal/ZelSceneObjectSolid.h"

#include "ZelList_ZelSceneObject.h"
#include "ZelSceneObject.h"

#include "ZelDispatch.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::scene
{

float convertQualityToEpsilon(float quality)
{
	double q = quality > 0 ? quality : 0;
	if (q > 1)
		q = 1;
	return static_cast<float>(std::pow(10.0, -5.0 * q));
}

}

csgjs_model ZelSceneObject_getCsgjsModel(ZelSceneObject object)
{
	csgjs_model model;
	ZelSceneObject flat = ZelSceneObject_flatten(object);
	if (!flat)
		return model;
	ZelSceneObject_retain(flat);
	ZelMesh mesh = flat->type == ZelSceneObjectSubType_Mesh ? flat->mesh : nullptr;
	if (mesh && ZelMesh_getElementAssemblyMethod(mesh) == ZelMesh_IndividualTriangles)
	{
		uint32_t vertexCount = 0, elementCount = 0;
		float *positions = nullptr, *normals = nullptr, *coordinates = nullptr, *colors = nullptr;
		uint32_t *elements = nullptr;
		ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
		if (vertexCount > INT32_MAX)
			ZEL_LOG_ERROR("Can't combine a solid of %u vertices; it counts as empty.", vertexCount);
		else if (positions)
		{
			model.vertices.resize(vertexCount);
			for (uint32_t v = 0; v < vertexCount; ++v)
			{
				csgjs_vertex &to = model.vertices[v];
				to.position = csgjs_vector(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
				if (normals)
					to.normal = csgjs_vector(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
				if (coordinates)
					to.textureCoordinate = csgjs_vector(coordinates[2 * v], coordinates[2 * v + 1], 0);
			}
			uint32_t indexCount = elements ? elementCount : vertexCount;
			model.indices.resize(indexCount);
			for (uint32_t i = 0; i < indexCount; ++i)
				model.indices[i] = static_cast<int32_t>(elements ? elements[i] : i);
		}
	}
	ZelSceneObject_release(flat);
	return model;
}

ZelSceneObject ZelSceneObject_makeFromCsgjsModel(const csgjs_model &model)
{
	uint32_t vertexCount = static_cast<uint32_t>(model.vertices.size());
	uint32_t elementCount = static_cast<uint32_t>(model.indices.size());
	float *positions = nullptr, *normals = nullptr, *coordinates = nullptr;
	uint32_t *elements = nullptr;
	ZelMesh_allocateCPUBuffers(vertexCount, &positions, &normals, &coordinates, nullptr, elementCount, &elements);
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		const csgjs_vertex &from = model.vertices[v];
		float *p = positions + 3 * v, *n = normals + 3 * v, *t = coordinates + 2 * v;
		p[0] = from.position.x, p[1] = from.position.y, p[2] = from.position.z;
		n[0] = from.normal.x, n[1] = from.normal.y, n[2] = from.normal.z;
		t[0] = from.textureCoordinate.x, t[1] = from.textureCoordinate.y;
	}
	for (uint32_t i = 0; i < elementCount; ++i)
		elements[i] = static_cast<uint32_t>(model.indices[i]);
	ZelMesh mesh = ZelMesh_makeFromCPUBuffers(vertexCount, positions, normals, coordinates, nullptr, elementCount, elements,
											  ZelMesh_IndividualTriangles);
	return ZelSceneObject_makeMesh(mesh, nullptr, ZelTransform_makeIdentity());
}

namespace
{

/// The models of `count` objects, converted at once; returns when all are done.
std::vector<csgjs_model> convertAll(const ZelSceneObject *objects, size_t count)
{
	std::vector<csgjs_model> models(count);
	ZelDispatch_apply(count, [&](size_t i) { models[i] = ZelSceneObject_getCsgjsModel(objects[i]); });
	return models;
}

// The trees of the solid geometry keep whatever an empty tree does not clip,
// so on their own an intersection with nothing keeps the other solid and
// nothing minus a solid gives that solid inside out. An empty operand is
// taken as the empty solid here instead.
bool isEmpty(const csgjs_model &model)
{
	return model.indices.size() < 3;
}

csgjs_model intersectionOf(const csgjs_model &a, const csgjs_model &b, float epsilon)
{
	return isEmpty(a) || isEmpty(b) ? csgjs_model() : csgjs_intersection(a, b, epsilon);
}

csgjs_model differenceOf(const csgjs_model &a, const csgjs_model &b, float epsilon)
{
	return isEmpty(a) ? csgjs_model() : csgjs_difference(a, b, epsilon);
}

/// The objects of the list combined in list order by `operation`.
ZelSceneObject combineInOrder(ZelList_ZelSceneObject objects, float quality,
							  csgjs_model (*operation)(const csgjs_model &, const csgjs_model &, float))
{
	float epsilon = zel::scene::convertQualityToEpsilon(quality);
	uint64_t count = ZelListGetCount_ZelSceneObject(objects);
	if (count == 0)
		return nullptr;
	if (count == 1)
		return ZelListGetValue_ZelSceneObject(objects, 1);
	std::vector<csgjs_model> models = convertAll(ZelListGetData_ZelSceneObject(objects), count);
	csgjs_model result = models[0];
	for (size_t j = 1; j < models.size(); ++j)
		result = operation(result, models[j], epsilon);
	return ZelSceneObject_makeFromCsgjsModel(result);
}
}

extern "C" ZelSceneObject ZelSceneObject_union(ZelList_ZelSceneObject objects, float quality)
{
	return combineInOrder(objects, quality, csgjs_union);
}

extern "C" ZelSceneObject ZelSceneObject_intersect(ZelList_ZelSceneObject objects, float quality)
{
	return combineInOrder(objects, quality, intersectionOf);
}

extern "C" ZelSceneObject ZelSceneObject_subtract(ZelSceneObject a, ZelSceneObject b, float quality)
{
	float epsilon = zel::scene::convertQualityToEpsilon(quality);
	const ZelSceneObject operands[2] = {a, b};
	std::vector<csgjs_model> models = convertAll(operands, 2);
	return ZelSceneObject_makeFromCsgjsModel(differenceOf(models[0], models[1], epsilon));
}
