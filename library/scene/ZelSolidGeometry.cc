// Constructive solid geometry on BSP trees: vector arithmetic, polygon
// splitting, the trees (walked with work lists, never recursively) and the
// Boolean operations on triangle models.

#include "ZelSolidGeometry.h"

#include "ZelTypeConvention.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <utility>

ZEL_MODULE_DETAILS(csgjs, "{\"title\":\"CSGJS\"}")

namespace
{
csgjs_vector operator+(const csgjs_vector &a, const csgjs_vector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
csgjs_vector operator-(const csgjs_vector &a, const csgjs_vector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
csgjs_vector operator*(const csgjs_vector &a, float f) { return {a.x * f, a.y * f, a.z * f}; }
csgjs_vector operator/(const csgjs_vector &a, float f) { return a * (1.f / f); }
float dot(const csgjs_vector &a, const csgjs_vector &b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
csgjs_vector cross(const csgjs_vector &a, const csgjs_vector &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(const csgjs_vector &a) { return sqrtf(dot(a, a)); }
// A zero vector comes out as NaN, because its zero components are multiplied by an infinite
// reciprocal; csgjs_plane::ok turns such a normal down.
csgjs_vector unit(const csgjs_vector &a) { return a / length(a); }
csgjs_vector negate(const csgjs_vector &a) { return a * -1.f; }
csgjs_vector lerp(const csgjs_vector &a, const csgjs_vector &b, float t) { return a + (b - a) * t; }

using Polygons = std::vector<csgjs_polygon>;
}

// The normal is blended without being normalised again: halfway between (1, 0, 0) and (0, 1, 0) it
// is (0.5, 0.5, 0).
csgjs_vertex interpolate(const csgjs_vertex &a, const csgjs_vertex &b, float t)
{
	csgjs_vertex v;
	v.position = lerp(a.position, b.position, t);
	v.normal = lerp(a.normal, b.normal, t);
	v.textureCoordinate = lerp(a.textureCoordinate, b.textureCoordinate, t);
	return v;
}

// The normal points to the side from which a, b, c run counter-clockwise: (0, 0, 2), (1, 0, 2),
// (0, 1, 2) give normal (0, 0, 1) and distance 2. The distance is computed from the normal, so the
// normal must be declared first in the class.
csgjs_plane::csgjs_plane(const csgjs_vector &a, const csgjs_vector &b, const csgjs_vector &c)
	: normal(unit(cross(b - a, c - a))), distance(dot(normal, a))
{
}

// False for a zero normal and also for the NaN normal of three collinear points, as a comparison
// with NaN fails. The trees use it to tell whether a node has a dividing plane yet.
bool csgjs_plane::ok() const { return length(normal) > 0; }

// Negating both parts keeps the same points on the plane while front and back change places.
void csgjs_plane::flip()
{
	normal = negate(normal);
	distance = -1 * distance;
}

// Appends to the four lists and never clears them, so callers may pass one list in two roles, as
// clipPolygons and build do.
void csgjs_plane::splitPolygon(const csgjs_polygon &polygon, Polygons &coplanarFront, Polygons &coplanarBack, Polygons &front, Polygons &back,
							   float epsilon) const
{
	size_t count = polygon.vertices.size();
	std::vector<int> types(count);
	int combined = csgjs_coplanar;
	for (size_t i = 0; i < count; ++i)
	{
		float t = dot(normal, polygon.vertices[i].position) - distance;
		// Within epsilon of the plane counts as on it: with epsilon 0.01, a vertex at 0.005 is
		// coplanar and one at 0.02 is in front. The OR below needs coplanar to be zero and front
		// and back to be separate bits that together make spanning.
		types[i] = t < -epsilon ? csgjs_back : t > epsilon ? csgjs_front : csgjs_coplanar;
		combined |= types[i];
	}
	switch (combined)
	{
	// A coplanar polygon is sorted by the way it faces, which decides whether clipping keeps or
	// drops overlapping faces.
	case csgjs_coplanar:
		(dot(normal, polygon.plane.normal) > 0 ? coplanarFront : coplanarBack).push_back(polygon);
		break;
	case csgjs_front:
		front.push_back(polygon);
		break;
	case csgjs_back:
		back.push_back(polygon);
		break;
	default:
	{
		std::vector<csgjs_vertex> f, b;
		for (size_t i = 0; i < count; ++i)
		{
			size_t j = (i + 1) % count;
			int ti = types[i], tj = types[j];
			const csgjs_vertex &vi = polygon.vertices[i], &vj = polygon.vertices[j];
			// A vertex on the plane passes both this test and the next, so it belongs to both
			// pieces.
			if (ti != csgjs_back)
				f.push_back(vi);
			if (ti != csgjs_front)
				b.push_back(vi);
			// Only an edge with one end in front and the other behind gets a new vertex; an edge
			// that ends on the plane already has one there.
			if ((ti | tj) == csgjs_spanning)
			{
				// The fraction of the edge at which it meets the plane: ends at signed distances
				// -1 and 3 give s = 1 / 4.
				float s = (distance - dot(normal, vi.position)) / dot(normal, vj.position - vi.position);
				csgjs_vertex v = interpolate(vi, vj, s);
				f.push_back(v);
				b.push_back(v);
			}
		}
		// A triangle with one vertex in front and two behind gives a front piece of three vertices
		// and a back piece of four. Vertex order is kept, so both pieces face the way the original
		// did.
		if (f.size() >= 3)
			front.push_back(csgjs_polygon(f));
		if (b.size() >= 3)
			back.push_back(csgjs_polygon(b));
		break;
	}
	}
}

csgjs_polygon::csgjs_polygon(const std::vector<csgjs_vertex> &list) : vertices(list)
{
	// The first three vertices fix the plane, so the list must be flat and must not begin with
	// three collinear points if the plane is to be usable.
	if (vertices.size() >= 3)
		plane = csgjs_plane(vertices[0].position, vertices[1].position, vertices[2].position);
}

// Order, vertex normals and plane have to turn together, or the stored plane would no longer match
// the winding.
void csgjs_polygon::flip()
{
	std::reverse(vertices.begin(), vertices.end());
	for (csgjs_vertex &v : vertices)
		v.normal = negate(v.normal);
	plane.flip();
}

csgjs_csgnode::csgjs_csgnode(const Polygons &list, float epsilon) { build(list, epsilon); }

csgjs_csgnode::~csgjs_csgnode()
{
	try
	{
		// Gathers all descendants and cuts their links before deleting any. Each deleted node then
		// finds no children in its own destructor, so a deep tree cannot exhaust the stack and no
		// node is deleted twice.
		std::deque<csgjs_csgnode *> toVisit{this};
		std::vector<csgjs_csgnode *> toDelete;
		while (!toVisit.empty())
		{
			csgjs_csgnode *n = toVisit.front();
			toVisit.pop_front();
			for (csgjs_csgnode **child : {&n->front, &n->back})
				if (*child)
				{
					toVisit.push_back(*child);
					toDelete.push_back(*child);
					*child = nullptr;
				}
		}
		for (csgjs_csgnode *n : toDelete)
			delete n;
	}
	catch (...)
	{
		std::terminate();
	}
}

// Swaps solid and empty space. The children must change places because flipping the plane
// exchanges its sides; a second call restores the tree.
void csgjs_csgnode::invert()
{
	std::deque<csgjs_csgnode *> work{this};
	while (!work.empty())
	{
		csgjs_csgnode *n = work.front();
		work.pop_front();
		for (csgjs_polygon &p : n->polygons)
			p.flip();
		n->plane.flip();
		std::swap(n->front, n->back);
		if (n->front)
			work.push_back(n->front);
		if (n->back)
			work.push_back(n->back);
	}
}

// Returns the parts of the list that lie outside the solid described by this tree, cutting
// polygons where they cross its planes. A node without a usable plane passes its polygons through
// unchanged.
Polygons csgjs_csgnode::clipPolygons(const Polygons &list, float epsilon) const
{
	Polygons result;
	std::deque<std::pair<const csgjs_csgnode *, Polygons>> work;
	work.emplace_back(this, list);
	while (!work.empty())
	{
		const csgjs_csgnode *n = work.front().first;
		// Appending to a deque leaves references to its elements valid, so m survives the
		// emplace_back calls below; the entry may be popped only once m is finished with.
		Polygons &m = work.front().second;
		if (n->plane.ok())
		{
			Polygons f, b;
			// Coplanar polygons join the front or back list by their facing and are then treated
			// like the rest.
			for (const csgjs_polygon &p : m)
				n->plane.splitPolygon(p, f, b, f, b, epsilon);
			if (n->front)
				work.emplace_back(n->front, std::move(f));
			else
				result.insert(result.end(), f.begin(), f.end());
			// There is no else here on purpose of the result: behind a plane with no back child is
			// the inside of the solid, and what ends up there is dropped.
			if (n->back)
				work.emplace_back(n->back, std::move(b));
		}
		else
			result.insert(result.end(), m.begin(), m.end());
		work.pop_front();
	}
	return result;
}

// Changes only the polygons held in this tree. Planes and children stay, even at nodes left with
// no polygons, so the tree can still clip others afterwards.
void csgjs_csgnode::clipTo(const csgjs_csgnode *bsp, float epsilon)
{
	std::deque<csgjs_csgnode *> work{this};
	while (!work.empty())
	{
		csgjs_csgnode *n = work.front();
		work.pop_front();
		n->polygons = bsp->clipPolygons(n->polygons, epsilon);
		if (n->front)
			work.push_back(n->front);
		if (n->back)
			work.push_back(n->back);
	}
}

Polygons csgjs_csgnode::allPolygons() const
{
	Polygons result;
	std::deque<const csgjs_csgnode *> work{this};
	while (!work.empty())
	{
		const csgjs_csgnode *n = work.front();
		work.pop_front();
		result.insert(result.end(), n->polygons.begin(), n->polygons.end());
		if (n->front)
			work.push_back(n->front);
		if (n->back)
			work.push_back(n->back);
	}
	return result;
}

// A deep copy that the caller owns. The Boolean operations work on such copies because inverting
// and clipping change a tree in place.
csgjs_csgnode *csgjs_csgnode::clone() const
{
	csgjs_csgnode *root = new csgjs_csgnode;
	std::deque<std::pair<const csgjs_csgnode *, csgjs_csgnode *>> work;
	work.emplace_back(this, root);
	while (!work.empty())
	{
		auto [s, d] = work.front();
		work.pop_front();
		d->polygons = s->polygons;
		d->plane = s->plane;
		if (s->front)
		{
			d->front = new csgjs_csgnode;
			work.emplace_back(s->front, d->front);
		}
		if (s->back)
		{
			d->back = new csgjs_csgnode;
			work.emplace_back(s->back, d->back);
		}
	}
	return root;
}

void csgjs_csgnode::build(const Polygons &list, float epsilon)
{
	// An empty list has no first polygon to take a plane from; further down, only non-empty lists
	// are queued.
	if (list.empty())
		return;
	std::deque<std::pair<csgjs_csgnode *, Polygons>> work;
	work.emplace_back(this, list);
	while (!work.empty())
	{
		csgjs_csgnode *n = work.front().first;
		Polygons &m = work.front().second;
		// A node that already has a plane keeps it, so build can also add polygons to an existing
		// tree. A new node takes the plane of its first polygon, which then normally stays at this
		// node, so the lists handed down shrink.
		if (!n->plane.ok())
			n->plane = m.front().plane;
		Polygons f, b;
		// Both coplanar roles go to the node's own list, so facing does not matter here.
		for (const csgjs_polygon &p : m)
			n->plane.splitPolygon(p, n->polygons, n->polygons, f, b, epsilon);
		if (!f.empty())
		{
			if (!n->front)
				n->front = new csgjs_csgnode;
			work.emplace_back(n->front, std::move(f));
		}
		if (!b.empty())
		{
			if (!n->back)
				n->back = new csgjs_csgnode;
			work.emplace_back(n->back, std::move(b));
		}
		work.pop_front();
	}
}

namespace
{
using TreeOperation = csgjs_csgnode *(*)(const csgjs_csgnode *, const csgjs_csgnode *, float);

/// Builds the result from a's polygons and deletes the two working copies.
csgjs_csgnode *finish(csgjs_csgnode *a, csgjs_csgnode *b, float epsilon)
{
	// The polygons are copied out before a is deleted, and the new tree takes its planes from the
	// surviving polygons alone.
	csgjs_csgnode *result = new csgjs_csgnode(a->allPolygons(), epsilon);
	delete a;
	delete b;
	return result;
}

/// Each tree loses what lies inside the other (b's coplanar faces facing
/// a's go too); then b's remaining polygons are added to a.
void mergeOutside(csgjs_csgnode *a, csgjs_csgnode *b, float epsilon)
{
	a->clipTo(b, epsilon);
	b->clipTo(a, epsilon);
	// A face of b that lies in a face of a and looks the same way survives the first clip as
	// front. Flipped, it counts as back and is dropped, so the union does not hold that surface
	// twice. The second invert restores b's facing.
	b->invert();
	b->clipTo(a, epsilon);
	b->invert();
	a->build(b->allPolygons(), epsilon);
}

csgjs_csgnode *csg_union(const csgjs_csgnode *A, const csgjs_csgnode *B, float epsilon)
{
	csgjs_csgnode *a = A->clone(), *b = B->clone();
	mergeOutside(a, b, epsilon);
	return finish(a, b, epsilon);
}

csgjs_csgnode *csg_intersect(const csgjs_csgnode *A, const csgjs_csgnode *B, float epsilon)
{
	csgjs_csgnode *a = A->clone(), *b = B->clone();
	// Intersection is the complement of the union of both complements. For spans 0 to 4 and 3 to
	// 6, what lies outside either one is everything but 3 to 4, and the last invert turns that
	// into the result.
	a->invert();
	b->clipTo(a, epsilon);
	b->invert();
	a->clipTo(b, epsilon);
	b->clipTo(a, epsilon);
	a->build(b->allPolygons(), epsilon);
	a->invert();
	return finish(a, b, epsilon);
}

csgjs_csgnode *csg_subtract(const csgjs_csgnode *A, const csgjs_csgnode *B, float epsilon)
{
	csgjs_csgnode *a = A->clone(), *b = B->clone();
	// A minus B is the complement of (not A) joined with B: for spans 0 to 4 and 3 to 6 that
	// leaves 0 to 3. The final invert also turns B's remaining faces round to become walls of the
	// cut.
	a->invert();
	mergeOutside(a, b, epsilon);
	a->invert();
	return finish(a, b, epsilon);
}

/// One triangle per whole index triple; triples naming a missing vertex are skipped.
Polygons csgjs_modelToPolygons(const csgjs_model &model)
{
	Polygons result;
	const int64_t vertexCount = (int64_t)model.vertices.size();
	// Adding to i rather than subtracting from the unsigned size keeps lists shorter than two from
	// wrapping round. Leftover indices are ignored: seven indices give two triangles.
	for (size_t i = 0; i + 2 < model.indices.size(); i += 3)
	{
		std::vector<csgjs_vertex> triangle;
		for (size_t k = 0; k < 3; ++k)
		{
			int32_t index = model.indices[i + k];
			if (index < 0 || index >= vertexCount)
				break;
			triangle.push_back(model.vertices[(size_t)index]);
		}
		if (triangle.size() == 3)
			result.push_back(csgjs_polygon(triangle));
	}
	return result;
}

// Cuts each polygon into a fan around its first vertex, which works because triangles split by
// planes stay convex. Four vertices give triangles 0, 1, 2 and 0, 2, 3, written as six separate
// vertices with indices 0 to 5.
csgjs_model csgjs_modelFromPolygons(const Polygons &polygons)
{
	csgjs_model model;
	int32_t k = 0;
	for (const csgjs_polygon &p : polygons)
		for (size_t j = 2; j < p.vertices.size(); ++j)
		{
			model.vertices.push_back(p.vertices[0]);
			model.vertices.push_back(p.vertices[j - 1]);
			model.vertices.push_back(p.vertices[j]);
			model.indices.insert(model.indices.end(), {k, k + 1, k + 2});
			k += 3;
		}
	return model;
}

csgjs_model csgjs_operation(const csgjs_model &a, const csgjs_model &b, TreeOperation treeOperation, float epsilon)
{
	csgjs_csgnode *A = new csgjs_csgnode(csgjs_modelToPolygons(a), epsilon);
	csgjs_csgnode *B = new csgjs_csgnode(csgjs_modelToPolygons(b), epsilon);
	// The operation clones its inputs and returns a separate tree, so all three trees are deleted
	// here.
	csgjs_csgnode *R = treeOperation(A, B, epsilon);
	Polygons p = R->allPolygons();
	delete A;
	delete B;
	delete R;
	return csgjs_modelFromPolygons(p);
}
}

csgjs_model csgjs_union(const csgjs_model &a, const csgjs_model &b, float epsilon) { return csgjs_operation(a, b, csg_union, epsilon); }
csgjs_model csgjs_intersection(const csgjs_model &a, const csgjs_model &b, float epsilon) { return csgjs_operation(a, b, csg_intersect, epsilon); }
// The order of the arguments matters here: b is cut out of a.
csgjs_model csgjs_difference(const csgjs_model &a, const csgjs_model &b, float epsilon) { return csgjs_operation(a, b, csg_subtract, epsilon); }
