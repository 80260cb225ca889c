#pragma once
/**
 * The shader and program pools of the shared GL context, shader files and the
 * GLSL library that shader sources include.
 *
 * ZelGlShader_use compiles one stage and ZelGlProgram_use links stages into a
 * program. Both cache by their inputs for the life of the process: equal
 * sources compile once, equal stage sets link once, whichever shader asks.
 * Failures are cached too (a failing source is not compiled again), and each
 * call that meets one reports it again to its issues collector.
 *
 * Before compiling, a stage's text is expanded: each line `#include "name"`
 * is replaced by that file of the GLSL library (each file at most once per
 * stage), and the stage gets what the image macros need (the sampling
 * functions VVSAMPLER_*, isf_FragNormCoord and the declarations of the
 * auxiliary uniforms _N_imgRect, _N_imgSize, _N_flip and _N_length it uses).
 *
 * Stages are GLSL 1.20 texts; the geometry stages of the library (point and
 * line expansion) are `#version 150 compatibility` texts, which link with
 * 1.20 vertex and fragment stages.
 *
 * Threads: the pools need the GL: call them inside a ZelGlContext_perform
 * block with its context. The caches have their own lock (taken inside the
 * GL lock, never the other way round). Names handed out live until the
 * process ends; the programs' uniform tables are immutable once made.
 */

#include "ZelGlContext.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/// A collector of compile and rewrite problems, each with its stage and line.
class ZelShaderIssues
{
public:
	static constexpr int NoLine = -1;
	struct Issue
	{
		int stage;  ///< ZelShaderFile::Stage
		int line;   ///< 1-based, or NoLine
		std::string message;
	};
	void addIssue(int stage, int line, const std::string &message);
	std::vector<Issue> issues(void) const;
	bool isEmpty(void) const;

private:
	mutable std::mutex lock;
	std::vector<Issue> list;
};

/// A named set of shader sources with their #include lines expanded.
class ZelShaderFile
{
public:
	enum Stage
	{
		Vertex = 0,
		Geometry = 1,
		Fragment = 2,
	};
	/// Expands each given source (NULL or empty stays empty); unknown includes go to `issues` or the log.
	ZelShaderFile(const std::string &name, const char *vertexSource, const char *geometrySource, const char *fragmentSource, ZelShaderIssues *issues = nullptr);
	const std::string &name(void) const { return fileName; }
	const std::string &expandedVertexSource(void) const { return sources[Vertex]; }
	const std::string &expandedGeometrySource(void) const { return sources[Geometry]; }
	const std::string &expandedFragmentSource(void) const { return sources[Fragment]; }

private:
	std::string fileName;
	std::string sources[3];
};

/// A linked program as the pool hands it out: its name and its uniform locations.
struct ZelGlProgramUniforms;
struct ZelGlProgram
{
	GLuint programName;
	const ZelGlProgramUniforms *uniforms;  ///< owned by the pool; NULL when not linked
};

/// The compiled stage of `source` (GL_VERTEX_SHADER, GL_GEOMETRY_SHADER or
/// GL_FRAGMENT_SHADER), from the cache when it was compiled before; 0 when it
/// doesn't compile (the compiler's messages go to `issues`, or the log without one).
GLuint ZelGlShader_use(ZelGlContext context, GLenum stage, const char *source, ZelShaderIssues *issues);

/// The linked program of the given stages (0 for an absent geometry or
/// fragment stage), from the cache when linked before; a zero program when it
/// doesn't link (reported as ZelGlShader_use does). `description` names the
/// program in messages. The assembly method and primitive count are part of
/// the cache key; the geometry stages declare their own layouts.
ZelGlProgram ZelGlProgram_use(ZelGlContext context, const char *description, GLuint vertexShader, GLuint geometryShader, GLuint fragmentShader, int assemblyMethod, uint32_t expectedOutputPrimitiveCount, ZelShaderIssues *issues);

/// The location of uniform `name` in `program` ("N" and "N[0]" both name an
/// array's first element; struct members as "lights[1].color"); -1 when the
/// program has no such active uniform. Needs no GL.
GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *name);

/// The text of a file of the GLSL library ("ZelGlslProjection.glsl" …); NULL when there is none.
const char *ZelGlslLibrary_getFile(const char *name);

/// Counts of the pools' real GL work (cache misses), for tests and diagnostics.
uint64_t ZelGlShader_getCompileCount(void);
uint64_t ZelGlProgram_getLinkCount(void);

/// The text that ZelGlShader_use compiles for `source` of `stage` (includes
/// expanded, image-macro support added); `ok` is false when an include is unknown.
std::string ZelGlShader_expandSource(GLenum stage, const std::string &source, ZelShaderIssues *issues, bool *ok);
