#pragma once
/**
 * Constructive solid geometry: union, intersection and difference of closed
 * triangle meshes, through binary space-partitioning trees whose splitting
 * planes are the polygons' own planes. All arithmetic is single precision;
 * one tolerance, epsilon (> 0), classifies vertices against planes.
 *
 * Ownership: vectors, vertices, planes, polygons and models are values.
 * Trees are made with new and owned by whoever receives them (clone and the
 * tree operations hand over new trees); a node owns its subtree.
 *
 * No tree walk recurses: each uses a first-in, first-out work list, so trees
 * are limited by memory, never by the call stack (destruction included).
 *
 * Threads: no shared state; different objects on different threads at once.
 * Failure: nothing is reported; degenerate geometry flows on as NaN planes,
 * which are not valid and classify every vertex as coplanar.
 */

#include <cstdint>
#include <vector>

/// The module's metadata: {"title":"CSGJS"}.
extern "C" const char *const csgjs__moduleDetails;

struct csgjs_vector
{
	float x = 0, y = 0, z = 0;
	csgjs_vector() = default;
	csgjs_vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct csgjs_vertex
{
	csgjs_vector position;
	csgjs_vector normal;
	csgjs_vector textureCoordinate;
};

struct csgjs_polygon;

struct csgjs_plane
{
	csgjs_vector normal;
	float distance = 0;

	/// The invalid plane.
	csgjs_plane() = default;
	/// Through three points; the normal follows the right-hand rule.
	csgjs_plane(const csgjs_vector &a, const csgjs_vector &b, const csgjs_vector &c);
	bool ok() const;
	void flip();
	/// Appends the polygon, or its fragments, to the outputs (which may be the same array).
	void splitPolygon(const csgjs_polygon &polygon, std::vector<csgjs_polygon> &coplanarFront, std::vector<csgjs_polygon> &coplanarBack,
					  std::vector<csgjs_polygon> &front, std::vector<csgjs_polygon> &back, float epsilon) const;
};

struct csgjs_polygon
{
	std::vector<csgjs_vertex> vertices;
	csgjs_plane plane;

	csgjs_polygon() = default;
	/// The plane from the first three positions (the default plane with fewer).
	explicit csgjs_polygon(const std::vector<csgjs_vertex> &list);
	void flip();
};

/// Coplanar 0, front 1, back 2, spanning 3 (bit sets).
enum : int
{
	csgjs_coplanar = 0,
	csgjs_front = 1,
	csgjs_back = 2,
	csgjs_spanning = 3,
};

struct csgjs_csgnode
{
	std::vector<csgjs_polygon> polygons;
	csgjs_csgnode *front = nullptr;
	csgjs_csgnode *back = nullptr;
	csgjs_plane plane;

	csgjs_csgnode() = default;
	csgjs_csgnode(const std::vector<csgjs_polygon> &list, float epsilon);
	~csgjs_csgnode();
	csgjs_csgnode(const csgjs_csgnode &) = delete;
	csgjs_csgnode &operator=(const csgjs_csgnode &) = delete;

	void invert();
	std::vector<csgjs_polygon> clipPolygons(const std::vector<csgjs_polygon> &list, float epsilon) const;
	void clipTo(const csgjs_csgnode *bsp, float epsilon);
	std::vector<csgjs_polygon> allPolygons() const;
	csgjs_csgnode *clone() const;
	void build(const std::vector<csgjs_polygon> &list, float epsilon);
};

struct csgjs_model
{
	std::vector<csgjs_vertex> vertices;
	std::vector<int32_t> indices;
};

csgjs_vertex interpolate(const csgjs_vertex &a, const csgjs_vertex &b, float t);

csgjs_model csgjs_union(const csgjs_model &a, const csgjs_model &b, float epsilon);
csgjs_model csgjs_intersection(const csgjs_model &a, const csgjs_model &b, float epsilon);
csgjs_model csgjs_difference(const csgjs_model &a, const csgjs_model &b, float epsilon);
