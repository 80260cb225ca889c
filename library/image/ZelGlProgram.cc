/*
 * Turns GLSL source into compiled shaders and linked programs, and keeps both in process-wide
 * caches. Source passes through include expansion, then gains the declarations its image macros
 * need, then is compiled; the resulting shader names form part of the key under which programs are
 * linked and cached. Failures are cached with their logs, so a broken shader or program isn't
 * built again but is still reported to each caller. One mutex guards both caches and is not held
 * during GL work, which needs the caller's GL context and GL lock. Each linked program carries a
 * table of uniform locations, read once after linking, so lookups don't ask GL.
 */
#include "ZelGlProgram.h"

#include "ZelModuleLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

/// Hashes a uniform's name however it is held, so that a lookup by a C
/// string (every object of every frame) makes no string.
struct ZelGlProgramUniformNameHash
{
	using is_transparent = void;
	// A std::string and a string_view of the same characters must hash alike for mixed lookups to
	// work, so both come through this one overload.
	size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// Filled by readUniforms before the program enters the cache and not changed afterwards, which is
// why lookups take no lock. Copies of a ZelGlProgram share the same table.
struct ZelGlProgramUniforms
{
	// The transparent std::equal_to<> is needed along with the transparent hash: without either
	// one, find would demand a std::string.
	std::unordered_map<std::string, GLint, ZelGlProgramUniformNameHash, std::equal_to<>> locations;
};

void ZelShaderIssues::addIssue(int stage, int line, const std::string &message)
{
	std::lock_guard<std::mutex> guard(lock);
	list.push_back(Issue{stage, line, message});
}

// Returns a copy made under the lock, so the caller can walk the list while other threads add to
// it.
std::vector<ZelShaderIssues::Issue> ZelShaderIssues::issues(void) const
{
	std::lock_guard<std::mutex> guard(lock);
	return list;
}

bool ZelShaderIssues::isEmpty(void) const
{
	std::lock_guard<std::mutex> guard(lock);
	return list.empty();
}

namespace
{
const char *stageName(int stage)
{
	return stage == ZelShaderFile::Vertex ? "vertex" : stage == ZelShaderFile::Geometry ? "geometry" : "fragment";
}

int stageOf(GLenum stage)
{
	return stage == GL_VERTEX_SHADER ? ZelShaderFile::Vertex : stage == GL_GEOMETRY_SHADER ? ZelShaderFile::Geometry : ZelShaderFile::Fragment;
}

// With an issue list the message goes there and is not logged; without one it goes to the log, so
// it isn't lost.
void report(ZelShaderIssues *issues, int stage, int line, const std::string &message)
{
	if (issues)
		issues->addIssue(stage, line, message);
	else if (line == ZelShaderIssues::NoLine)
		ZEL_LOG_ERROR("%s stage: %s", stageName(stage), message.c_str());
	else
		ZEL_LOG_ERROR("%s stage, line %d: %s", stageName(stage), line, message.c_str());
}

/// Reports each line of a GL information log; Mesa writes "0:LINE(COLUMN): message".
void reportLog(ZelShaderIssues *issues, int stage, const std::string &log)
{
	static const std::regex located(R"(^\s*\d+:(\d+)\(\d+\):\s*(.*)$)");
	std::istringstream lines(log);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find_first_not_of(" \t\r") == std::string::npos)
			continue;
		std::smatch match;
		if (std::regex_match(line, match, located))
			report(issues, stage, atoi(match[1].str().c_str()), match[2].str());
		else
			report(issues, stage, ZelShaderIssues::NoLine, line);
	}
}

/// Replaces each `#include "name"` line by the library file, each file once.
bool expandIncludes(const std::string &source, int stage, std::set<std::string> &included, ZelShaderIssues *issues, std::string &out)
{
	static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]*)"\s*$)re");
	bool ok = true;
	std::istringstream lines(source);
	std::string line;
	bool first = true;
	while (std::getline(lines, line))
	{
		// The line break goes before each line but the first, so an included file's last line
		// can't run into the line that follows the #include. A skipped repeat still leaves an
		// empty line.
		if (!first)
			out += '\n';
		first = false;
		std::smatch match;
		if (!std::regex_match(line, match, includeLine))
		{
			out += line;
			continue;
		}
		std::string name = match[1].str();
		if (included.count(name))
			continue;
		const char *file = ZelGlslLibrary_getFile(name.c_str());
		if (!file)
		{
			// Carries on after an unknown name, so one pass reports all of them.
			report(issues, stage, ZelShaderIssues::NoLine, "Unknown include file \"" + name + "\".");
			ok = false;
			continue;
		}
		// Must come before the recursive call: a file that includes itself, directly or through
		// another, then finds its name already there and the recursion ends.
		included.insert(name);
		std::string expanded;
		// The call stands to the left of && so that it runs even when an earlier include has
		// failed; the other way round it would be skipped.
		ok = expandIncludes(file, stage, included, issues, expanded) && ok;
		out += expanded;
	}
	return ok;
}

// Pairs of a function's name and its GLSL text. In the first, a size of (100, 50) and c of (25,
// 10) give n = (0.25, 0.2), or (0.25, 0.8) when flipped; r then offsets and scales that into the
// texture.
const char *samplerFunctions[][2] = {
	{"VVSAMPLER_2DBYPIXEL",
	 "vec4 VVSAMPLER_2DBYPIXEL(sampler2D s, vec4 r, vec2 size, bool flip, vec2 c)\n"
	 "{ vec2 n = c / size; if (flip) n.y = 1. - n.y; return texture2D(s, r.xy + n * r.zw); }\n"},
	{"VVSAMPLER_2DRECTBYPIXEL",
	 "vec4 VVSAMPLER_2DRECTBYPIXEL(sampler2DRect s, vec4 r, vec2 size, bool flip, vec2 c)\n"
	 "{ if (flip) c.y = size.y - c.y; return texture2DRect(s, r.xy + c); }\n"},
	{"VVSAMPLER_2DBYNORM",
	 "vec4 VVSAMPLER_2DBYNORM(sampler2D s, vec4 r, vec2 size, bool flip, vec2 c)\n"
	 "{ if (flip) c.y = 1. - c.y; return texture2D(s, r.xy + c * r.zw); }\n"},
	{"VVSAMPLER_2DRECTBYNORM",
	 "vec4 VVSAMPLER_2DRECTBYNORM(sampler2DRect s, vec4 r, vec2 size, bool flip, vec2 c)\n"
	 "{ if (flip) c.y = 1. - c.y; return texture2DRect(s, r.xy + c * r.zw); }\n"},
};

/// What the image macros need: declarations of the auxiliary uniforms the
/// text uses but doesn't declare, the sampling functions it calls, and isf_FragNormCoord.
std::string imageMacroSupport(const std::string &text, GLenum stage)
{
	std::string support;
	// Group 1 is matched lazily and group 2 picks the suffix that decides the type: _tex_imgSize
	// yields "uniform vec2 _tex_imgSize;".
	static const std::regex auxiliary(R"(\b_([A-Za-z0-9_]+?)_(imgRect|imgSize|flip|length)\b)");
	std::set<std::string> declared;
	for (auto it = std::sregex_iterator(text.begin(), text.end(), auxiliary); it != std::sregex_iterator(); ++it)
	{
		std::string name = (*it)[0].str();
		if (declared.count(name))
			continue;
		declared.insert(name);
		// The name consists of letters, digits and underscores, so it can go into the pattern
		// without escaping. The optional brackets recognise array declarations too.
		std::regex declaration("uniform\\s+\\w+\\s+" + name + "\\s*(\\[[^\\]]*\\])?\\s*;");
		if (std::regex_search(text, declaration))
			continue;
		std::string suffix = (*it)[2].str();
		const char *type = suffix == "imgRect" ? "vec4" : suffix == "imgSize" ? "vec2" : suffix == "flip" ? "bool" : "int";
		support += std::string("uniform ") + type + " " + name + ";\n";
	}
	// Looks for the name followed directly by "(", so a mere mention of it doesn't pull the
	// function in.
	for (auto &function : samplerFunctions)
		if (text.find(std::string(function[0]) + "(") != std::string::npos)
			support += function[1];
	// Skipped when the text declares this varying itself, because the macro would rename that
	// declaration as well.
	if (stage == GL_FRAGMENT_SHADER && text.find("isf_FragNormCoord") != std::string::npos
		&& !std::regex_search(text, std::regex(R"(\bvarying\s+vec2\s+isf_FragNormCoord\b)")))
		support += "#define isf_FragNormCoord fragmentTextureCoordinate\n";
	return support;
}

/// Inserts `support` after the #version and #extension lines at the top of `text`.
std::string insertAfterDirectives(const std::string &text, const std::string &support)
{
	if (support.empty())
		return text;
	size_t position = 0;
	for (;;)
	{
		size_t start = text.find_first_not_of(" \t\r\n", position);
		if (start == std::string::npos)
			break;
		if (text.compare(start, 8, "#version") != 0 && text.compare(start, 10, "#extension") != 0)
			break;
		size_t end = text.find('\n', start);
		// Moves past the directive's line: for a text starting "#version 120" and a line break,
		// position becomes 13. A last line without a break moves it to the end of the text.
		position = end == std::string::npos ? text.size() : end + 1;
	}
	std::string out = text.substr(0, position);
	// Without this, a text that ends in an unbroken directive would have the support glued to that
	// directive's line.
	if (!out.empty() && out.back() != '\n')
		out += '\n';
	return out + support + text.substr(position);
}

// A name of 0 records a failed compile, and `log` then says why.
struct ShaderCacheEntry
{
	GLuint name;
	std::string log;
};

struct ProgramCacheEntry
{
	ZelGlProgram program;
	std::string log;
};

// Created on first use and never destroyed, like the caches below, so threads still running at
// exit don't meet a dead object.
std::mutex &cacheLock(void)
{
	static std::mutex *lock = new std::mutex;
	return *lock;
}
// Keyed by stage and by the source as the caller gave it, before expansion, so a hit costs no
// include or regex work.
std::map<std::pair<GLenum, std::string>, ShaderCacheEntry> &shaderCache(void)
{
	static auto *cache = new std::map<std::pair<GLenum, std::string>, ShaderCacheEntry>;
	return *cache;
}
// Vertex, geometry and fragment shader names, then the assembly method and the primitive count.
// The last two take no part in the linking below; they keep programs with the same shaders apart.
typedef std::tuple<GLuint, GLuint, GLuint, int, uint32_t> ProgramKey;
std::map<ProgramKey, ProgramCacheEntry> &programCache(void)
{
	static auto *cache = new std::map<ProgramKey, ProgramCacheEntry>;
	return *cache;
}
std::atomic<uint64_t> compileCount{0}, linkCount{0};

std::string informationLog(GLuint object, bool isProgram)
{
	GLint length = 0;
	if (isProgram)
		glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
	else
		glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
	// GL counts the terminating NUL in this length, so 1 also means an empty log.
	if (length <= 1)
		return "";
	std::string log((size_t)length, '\0');
	if (isProgram)
		glGetProgramInfoLog(object, length, nullptr, log.data());
	else
		glGetShaderInfoLog(object, length, nullptr, log.data());
	log.resize(strlen(log.c_str()));
	return log;
}

// The caller owns the new table. The program must be linked already, since linking is what assigns
// the locations.
ZelGlProgramUniforms *readUniforms(GLuint program)
{
	auto *uniforms = new ZelGlProgramUniforms;
	GLint count = 0, maximumLength = 0;
	glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
	glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maximumLength);
	// The extra byte keeps the buffer non-empty even when the program has no active uniforms and
	// GL reports a length of 0.
	std::vector<char> buffer((size_t)maximumLength + 1);
	for (GLint i = 0; i < count; ++i)
	{
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(program, (GLuint)i, (GLsizei)buffer.size(), &length, &size, &type, buffer.data());
		std::string name(buffer.data(), (size_t)length);
		// Built-in uniforms have no location that could be set.
		if (name.compare(0, 3, "gl_") == 0)
			continue;
		uniforms->locations[name] = glGetUniformLocation(program, name.c_str());
		// GL lists an array once, under its first element. From "lights[0]" with size 3, the table
		// gets "lights[0]", "lights", "lights[1]" and "lights[2]", so callers may use any of these
		// names.
		if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
		{
			std::string base = name.substr(0, name.size() - 3);
			uniforms->locations[base] = uniforms->locations[name];
			for (GLint element = 1; element < size; ++element)
			{
				std::string elementName = base + "[" + std::to_string(element) + "]";
				uniforms->locations[elementName] = glGetUniformLocation(program, elementName.c_str());
			}
		}
	}
	return uniforms;
}
}

ZelShaderFile::ZelShaderFile(const std::string &name, const char *vertexSource, const char *geometrySource, const char *fragmentSource, ZelShaderIssues *issues)
	: fileName(name)
{
	// The index doubles as the stage number in reports and in `sources`, so this order has to
	// agree with the stage constants of ZelShaderFile.
	const char *given[3] = {vertexSource, geometrySource, fragmentSource};
	for (int stage = 0; stage < 3; ++stage)
	{
		if (!given[stage] || !*given[stage])
			continue;
		// A fresh set for each stage: stages are compiled separately, so each needs its own copy
		// of a library file.
		std::set<std::string> included;
		expandIncludes(given[stage], stage, included, issues, sources[stage]);
	}
}

// The support is worked out from the expanded text, so macros used inside library files count too.
// `ok` speaks of the includes alone; whether the result compiles is for GL to say.
std::string ZelGlShader_expandSource(GLenum stage, const std::string &source, ZelShaderIssues *issues, bool *ok)
{
	std::set<std::string> included;
	std::string expanded;
	bool expandedAll = expandIncludes(source, stageOf(stage), included, issues, expanded);
	if (ok)
		*ok = expandedAll;
	return insertAfterDirectives(expanded, imageMacroSupport(expanded, stage));
}

GLuint ZelGlShader_use(ZelGlContext context, GLenum stage, const char *source, ZelShaderIssues *issues)
{
	if (!context || !source)
		return 0;
	auto key = std::make_pair(stage, std::string(source));
	{
		std::lock_guard<std::mutex> guard(cacheLock());
		auto found = shaderCache().find(key);
		if (found != shaderCache().end())
		{
			// The stored log is replayed, so a later caller's issue list also learns why there is
			// no shader.
			if (!found->second.name)
				reportLog(issues, stageOf(stage), found->second.log);
			return found->second.name;
		}
	}

	// Compiled outside the cache lock (the GL lock serialises the GL work);
	// two threads can't both get here for one key because both hold the GL lock.
	ZelShaderIssues expansionIssues;
	bool ok = false;
	std::string text = ZelGlShader_expandSource(stage, source, &expansionIssues, &ok);
	std::string failure;
	for (auto &issue : expansionIssues.issues())
		failure += issue.message + "\n";
	GLuint shader = 0;
	// With an include missing, the text isn't given to GL at all; 0 is cached along with the
	// expansion messages.
	if (ok)
	{
		++compileCount;
		shader = glCreateShader(stage);
		const char *texts[1] = {text.c_str()};
		glShaderSource(shader, 1, texts, nullptr);
		glCompileShader(shader);
		GLint compiled = GL_FALSE;
		glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
		if (!compiled)
		{
			failure += informationLog(shader, false);
			glDeleteShader(shader);
			shader = 0;
		}
	}
	{
		std::lock_guard<std::mutex> guard(cacheLock());
		shaderCache()[key] = ShaderCacheEntry{shader, failure};
	}
	if (!shader)
		reportLog(issues, stageOf(stage), failure.empty() ? "The stage doesn't compile." : failure);
	return shader;
}

// A vertex shader is required, while a geometry or fragment shader of 0 is left out. Issues are
// filed under the fragment stage, because a link error belongs to no single stage.
ZelGlProgram ZelGlProgram_use(ZelGlContext context, const char *description, GLuint vertexShader, GLuint geometryShader, GLuint fragmentShader, int assemblyMethod, uint32_t expectedOutputPrimitiveCount, ZelShaderIssues *issues)
{
	ZelGlProgram none{0, nullptr};
	if (!context || !vertexShader)
		return none;
	// The key relies on shader names staying valid: ZelGlShader_use deletes a shader when it fails
	// to compile, and then returns 0 instead of its name.
	ProgramKey key{vertexShader, geometryShader, fragmentShader, assemblyMethod, expectedOutputPrimitiveCount};
	{
		std::lock_guard<std::mutex> guard(cacheLock());
		auto found = programCache().find(key);
		if (found != programCache().end())
		{
			if (!found->second.program.programName)
				reportLog(issues, ZelShaderFile::Fragment, found->second.log);
			return found->second.program;
		}
	}

	++linkCount;
	GLuint program = glCreateProgram();
	glAttachShader(program, vertexShader);
	if (geometryShader)
		glAttachShader(program, geometryShader);
	if (fragmentShader)
		glAttachShader(program, fragmentShader);
	glLinkProgram(program);
	GLint linked = GL_FALSE;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	ProgramCacheEntry entry{none, ""};
	// Uniforms are read before the entry is published, so no other thread can find a linked
	// program without its table.
	if (linked)
		entry.program = ZelGlProgram{program, readUniforms(program)};
	else
	{
		// The log keeps the description of the caller that linked first; later callers with the
		// same key see that name.
		entry.log = std::string("'") + (description ? description : "") + "' doesn't link: " + informationLog(program, true);
		glDeleteProgram(program);
	}
	{
		std::lock_guard<std::mutex> guard(cacheLock());
		programCache()[key] = entry;
	}
	if (!linked)
		reportLog(issues, ZelShaderFile::Fragment, entry.log);
	return entry.program;
}

// Returns -1 for a failed program, whose table is NULL, and for an unknown name. GL silently
// ignores glUniform calls at location -1, so callers needn't test for uniforms that were optimised
// away.
GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *name)
{
	if (!program.uniforms || !name)
		return -1;
	auto found = program.uniforms->locations.find(std::string_view(name));
	return found == program.uniforms->locations.end() ? -1 : found->second;
}

// Counts texts handed to GL, including those that fail to compile; cache hits and failed includes
// don't add to it.
uint64_t ZelGlShader_getCompileCount(void)
{
	return compileCount;
}

uint64_t ZelGlProgram_getLinkCount(void)
{
	return linkCount;
}
