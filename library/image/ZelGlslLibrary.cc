// The GLSL library that shader sources include by name (`#include "name"`).
// Functions are GLSL 1.20; the point and line expansions are geometry stages
// of GLSL 1.50 (compatibility), which link with 1.20 vertex and fragment stages.

#include "ZelGlProgram.h"

#include <cstring>

namespace
{
// The view looks down negative z, so a point straight ahead has angle 0. A point 45 degrees off
// the axis has angle 0.7854, half of 1.5707964, and gets xy of half clip.w; after the divide by w
// it sits at radius 0.5 whatever the matrix's field of view. The fisheye branch replaces xy alone,
// so depth and w stay those of projectionMatrix. The two 1e-6 limits keep a point at the eye from
// dividing by zero and a point on the axis from normalizing a zero vector.
const char *projection = R"GLSL(
uniform mat4 projectionMatrix;
uniform mat4 cameraMatrixInverse;
uniform int useFisheyeProjection;

// From the position that modelviewMatrix gives (world space) to the clip position.
vec4 ZelGlsl_projectPosition(vec4 position)
{
	vec4 viewPosition = cameraMatrixInverse * position;
	vec4 clip = projectionMatrix * viewPosition;
	if (useFisheyeProjection != 0)
	{
		// Equidistant fisheye over a hemisphere: the angle from the view axis maps linearly to the radius.
		float distance = length(viewPosition.xyz);
		vec3 direction = viewPosition.xyz / max(distance, 1e-6);
		float angle = acos(clamp(-direction.z, -1., 1.));
		vec2 across = length(direction.xy) > 1e-6 ? normalize(direction.xy) : vec2(0.);
		clip.xy = across * (angle / 1.5707964) * clip.w;
	}
	return clip;
}
vec4 ZelGlsl_projectPosition(vec3 position)
{
	return ZelGlsl_projectPosition(vec4(position, 1.));
}
)GLSL";

// With premultiplied colours a fragment of almost no alpha has almost no colour either, so
// dropping it loses nothing. The limit sits just under half a step of 8 bits: 255 / 512 is about
// 0.498, which rounds to 0. GLSL allows discard in fragment stages alone, so this text can't be
// included in another stage. The rectangle sampler takes its coordinate in pixels, not from 0 to
// 1.
const char *alpha = R"GLSL(
// Colours are premultiplied; samples are taken as they are.
vec4 ZelGlsl_sample(sampler2D sampler, vec2 coordinate)
{
	return texture2D(sampler, coordinate);
}
vec4 ZelGlsl_sampleRect(sampler2DRect sampler, vec2 coordinate)
{
	return texture2DRect(sampler, coordinate);
}
// Discards fragments that wouldn't change an 8-bit target.
void ZelGlsl_discardInvisible(float alpha)
{
	if (alpha < 1. / 512.)
		discard;
}
)GLSL";

// These are hashes without state: equal p gives equal results, from 0 up to but not including 1,
// and p = (0, 0) gives 0. Callers who want a new value must change p. The wider forms call the
// same hash at shifted points, so their first component equals ZelGlsl_random2D1D(p).
const char *random = R"GLSL(
float ZelGlsl_random2D1D(vec2 p)
{
	return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}
vec2 ZelGlsl_random2D2D(vec2 p)
{
	return vec2(ZelGlsl_random2D1D(p), ZelGlsl_random2D1D(p + vec2(17.31, 3.77)));
}
vec3 ZelGlsl_random2D3D(vec2 p)
{
	return vec3(ZelGlsl_random2D1D(p), ZelGlsl_random2D1D(p + vec2(17.31, 3.77)), ZelGlsl_random2D1D(p + vec2(5.13, 29.41)));
}
)GLSL";

// Traced for orange (1, 0.5, 0): high 1 and low 0 give lightness 0.5 and delta 1, saturation is 1
// / (2 - 1 - 0) = 1, and hue is 0.5 / 6, about 0.083. Greys return early because delta divides the
// hue. Adding 6 where green is below blue keeps hues on the red side from going negative: (1, 0,
// 0.5) gives 5.5 / 6. The result ranges hold for channels from 0 to 1.
const char *hsl = R"GLSL(
// Hue, saturation and lightness (each 0 to 1) of an RGB colour.
vec3 ZelGlsl_rgbToHsl(vec3 c)
{
	float high = max(max(c.r, c.g), c.b);
	float low = min(min(c.r, c.g), c.b);
	float lightness = (high + low) / 2.;
	float delta = high - low;
	if (delta < 1e-6)
		return vec3(0., 0., lightness);
	float saturation = lightness < .5 ? delta / (high + low) : delta / (2. - high - low);
	float hue;
	if (high == c.r)
		hue = (c.g - c.b) / delta + (c.g < c.b ? 6. : 0.);
	else if (high == c.g)
		hue = (c.b - c.r) / delta + 2.;
	else
		hue = (c.r - c.g) / delta + 4.;
	return vec3(hue / 6., saturation, lightness);
}
)GLSL";

// The normals must have unit length, since the projection onto them isn't divided by their length.
// A mapping without area gets r = 0, which zeroes t and b and leads to the fallback; its test of
// n.x picks an axis that isn't nearly parallel to the normal. The bitangent is rebuilt from the
// cross product and flipped where it opposes b, which keeps mirrored mappings right: with u
// reversed on a triangle facing z, t is -x, the cross product gives -y, and the flip restores y.
const char *tangent = R"GLSL(
struct ZelGlslTangent_In
{
	vec3 position[3];
	vec3 normal[3];
	vec2 textureCoordinate[3];
};
struct ZelGlslTangent_Out
{
	vec3 tangent[3];
	vec3 bitangent[3];
};
// Tangent and bitangent of each corner of a triangle, from its texture-coordinate gradients.
void ZelGlsl_calculateTangent(ZelGlslTangent_In i, out ZelGlslTangent_Out o)
{
	vec3 edge1 = i.position[1] - i.position[0];
	vec3 edge2 = i.position[2] - i.position[0];
	vec2 delta1 = i.textureCoordinate[1] - i.textureCoordinate[0];
	vec2 delta2 = i.textureCoordinate[2] - i.textureCoordinate[0];
	float determinant = delta1.x * delta2.y - delta2.x * delta1.y;
	float r = abs(determinant) > 1e-8 ? 1. / determinant : 0.;
	vec3 t = (edge1 * delta2.y - edge2 * delta1.y) * r;
	vec3 b = (edge2 * delta1.x - edge1 * delta2.x) * r;
	for (int k = 0; k < 3; ++k)
	{
		vec3 n = i.normal[k];
		// Gram-Schmidt against the corner's normal; a degenerate mapping falls back to any perpendicular.
		vec3 tk = t - n * dot(n, t);
		if (length(tk) < 1e-6)
			tk = abs(n.x) < .9 ? cross(n, vec3(1., 0., 0.)) : cross(n, vec3(0., 1., 0.));
		tk = normalize(tk);
		vec3 bk = cross(n, tk);
		if (dot(bk, b) < 0.)
			bk = -bk;
		o.tangent[k] = tk;
		o.bitangent[k] = bk;
	}
}
)GLSL";

// A shader calls calculateLighting, which resets its three results and then adds the lights up.
// The loops have a fixed bound and leave at the count, so counts above 20 are cut to 20. A range
// of 0 or less means no falloff with distance. With range 10 and sharpness 0.5, light is full up
// to distance 5, half at 7.5 and gone at 10. A spot's cone is its full angle in radians, and its
// direction points away from the light. The vertex stage must write fragmentPosition in world
// space, and the specular part is skipped on surfaces facing away.
const char *lighting = R"GLSL(
// Up to 20 point and 20 spot lights, set by the scene renderer; positions in world space.
struct ZelGlslPointLight
{
	vec4 color;
	float brightness;
	vec3 position;
	float range;
	float sharpness;
};
struct ZelGlslSpotLight
{
	vec4 color;
	float brightness;
	vec3 position;
	vec3 direction;
	float cone;
	float range;
	float sharpness;
};
uniform vec4 ambientColor;
uniform float ambientBrightness;
uniform vec3 cameraPosition;
uniform int pointLightCount;
uniform ZelGlslPointLight pointLights[20];
uniform int spotLightCount;
uniform ZelGlslSpotLight spotLights[20];
varying vec3 fragmentPosition;

float ZelGlsl_lightFalloff(float distance, float range, float sharpness)
{
	float edge = clamp(sharpness, 0., 1.);
	return 1. - smoothstep(range * edge, range, distance);
}

void ZelGlsl_addLight(vec4 color, float brightness, vec3 toLight, float attenuation, float specularPower, vec3 normal, inout vec3 diffuse, inout vec3 specular)
{
	vec3 l = normalize(toLight);
	float lambert = max(dot(normal, l), 0.);
	vec3 lightColor = color.rgb * brightness * attenuation;
	diffuse += lightColor * lambert;
	if (lambert > 0.)
	{
		vec3 toEye = normalize(cameraPosition - fragmentPosition);
		vec3 halfway = normalize(l + toEye);
		specular += lightColor * pow(max(dot(normal, halfway), 0.), specularPower);
	}
}

void calculateLighting(float specularPower, vec3 normal, out vec3 ambient, out vec3 diffuse, out vec3 specular)
{
	vec3 n = normalize(normal);
	ambient = ambientColor.rgb * ambientBrightness;
	diffuse = vec3(0.);
	specular = vec3(0.);
	for (int i = 0; i < 20; ++i)
	{
		if (i >= pointLightCount)
			break;
		vec3 toLight = pointLights[i].position - fragmentPosition;
		float attenuation = pointLights[i].range > 0. ? ZelGlsl_lightFalloff(length(toLight), pointLights[i].range, pointLights[i].sharpness) : 1.;
		ZelGlsl_addLight(pointLights[i].color, pointLights[i].brightness, toLight, attenuation, specularPower, n, diffuse, specular);
	}
	for (int i = 0; i < 20; ++i)
	{
		if (i >= spotLightCount)
			break;
		vec3 toLight = spotLights[i].position - fragmentPosition;
		float attenuation = spotLights[i].range > 0. ? ZelGlsl_lightFalloff(length(toLight), spotLights[i].range, spotLights[i].sharpness) : 1.;
		float angle = acos(clamp(dot(normalize(-toLight), normalize(spotLights[i].direction)), -1., 1.));
		float halfCone = spotLights[i].cone / 2.;
		attenuation *= 1. - smoothstep(halfCone * clamp(spotLights[i].sharpness, 0., 1.), halfCone, angle);
		ZelGlsl_addLight(spotLights[i].color, spotLights[i].brightness, toLight, attenuation, specularPower, n, diffuse, specular);
	}
}
)GLSL";

// The noise hashes the eight corners of the unit cell around p and blends them with weights whose
// slope is 0 at the corners, so neighbouring cells join smoothly. The fractal divides by the
// summed amplitudes to stay within -1 to 1: three levels at roughness 0.5 weigh 1, 0.5 and 0.25,
// total 1.75. With no levels the total is 0 and the zero sum is returned undivided.
const char *noise3D = R"GLSL(
// Smooth value noise of three coordinates, from -1 to 1.
float ZelGlsl_hash3D(vec3 p)
{
	p = fract(p * vec3(.1031, .1030, .0973));
	p += dot(p, p.yxz + 33.33);
	return fract((p.x + p.y) * p.z) * 2. - 1.;
}
float ZelGlsl_valueNoise3D(vec3 p)
{
	vec3 cell = floor(p);
	vec3 f = fract(p);
	vec3 u = f * f * (3. - 2. * f);
	float n000 = ZelGlsl_hash3D(cell);
	float n100 = ZelGlsl_hash3D(cell + vec3(1., 0., 0.));
	float n010 = ZelGlsl_hash3D(cell + vec3(0., 1., 0.));
	float n110 = ZelGlsl_hash3D(cell + vec3(1., 1., 0.));
	float n001 = ZelGlsl_hash3D(cell + vec3(0., 0., 1.));
	float n101 = ZelGlsl_hash3D(cell + vec3(1., 0., 1.));
	float n011 = ZelGlsl_hash3D(cell + vec3(0., 1., 1.));
	float n111 = ZelGlsl_hash3D(cell + vec3(1., 1., 1.));
	return mix(mix(mix(n000, n100, u.x), mix(n010, n110, u.x), u.y), mix(mix(n001, n101, u.x), mix(n011, n111, u.x), u.y), u.z);
}
// Two independent fractal sums of `levels` octaves (at most 8): each octave's
// frequency is `spacing` times the last and its amplitude `roughness` times the last.
vec2 snoise3D2DFractal(vec3 p, int levels, float roughness, float spacing)
{
	vec2 sum = vec2(0.);
	float amplitude = 1.;
	float total = 0.;
	vec3 q = p;
	for (int i = 0; i < 8; ++i)
	{
		if (i >= levels)
			break;
		sum += amplitude * vec2(ZelGlsl_valueNoise3D(q), ZelGlsl_valueNoise3D(q + vec3(31.7, 11.3, 7.1)));
		total += amplitude;
		amplitude *= roughness;
		q *= spacing;
	}
	return total > 0. ? sum / total : sum;
}
)GLSL";

// What a geometry stage (GLSL 1.50) reads from the vertex stage and hands to the fragment stage.
const char *geometryVaryings = R"GLSL(
in vec3 geometryPosition[];
in vec3 geometryNormal[];
in vec2 geometryTextureCoordinate[];
in vec4 geometryVertexColor[];
out vec3 fragmentPosition;
out vec3 fragmentNormal;
out vec2 fragmentTextureCoordinate;
out vec4 fragmentVertexColor;
out mat3 vertexPlaneToWorld;
)GLSL";

// Each point becomes a square of two triangles, primitiveHalfSize scene units
// from the centre in each direction (scaled to the screen by the projection's
// x and y scale), with texture coordinates 0 to 1 over it.
const char *trianglePoint = R"GLSL(#version 150 compatibility
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
#include "ZelGlslGeometryVaryings.glsl"
uniform float primitiveHalfSize;
uniform mat4 projectionMatrix;

void emitCorner(vec2 corner)
{
	// Scene units to clip space along x and y, so squares stay square in any viewport.
	vec2 scale = vec2(projectionMatrix[0][0], projectionMatrix[1][1]);
	vec4 centre = gl_in[0].gl_Position;
	gl_Position = centre + vec4(corner * primitiveHalfSize * scale * centre.w, 0., 0.);
	fragmentPosition = geometryPosition[0] + vec3(corner * primitiveHalfSize, 0.);
	fragmentNormal = geometryNormal[0];
	fragmentTextureCoordinate = corner * .5 + .5;
	fragmentVertexColor = geometryVertexColor[0];
	vertexPlaneToWorld = mat3(1.);
	EmitVertex();
}

void main()
{
	emitCorner(vec2(-1., -1.));
	emitCorner(vec2(1., -1.));
	emitCorner(vec2(-1., 1.));
	emitCorner(vec2(1., 1.));
	EndPrimitive();
}
)GLSL";

// Each line becomes a band of two triangles, primitiveHalfSize scene units to
// either side; texture coordinates run 0 to 1 along the line and across it.
const char *triangleLine = R"GLSL(#version 150 compatibility
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
#include "ZelGlslGeometryVaryings.glsl"
uniform float primitiveHalfSize;
uniform mat4 projectionMatrix;

// `across` is a unit direction in scene units; `scale` maps scene units to clip space.
void emitCorner(int end, vec2 across, vec2 scale, float side)
{
	vec4 position = gl_in[end].gl_Position;
	gl_Position = position + vec4(across * scale * side * primitiveHalfSize * position.w, 0., 0.);
	fragmentPosition = geometryPosition[end] + vec3(across * side * primitiveHalfSize, 0.);
	fragmentNormal = geometryNormal[end];
	fragmentTextureCoordinate = vec2(float(end), side * .5 + .5);
	fragmentVertexColor = geometryVertexColor[end];
	vertexPlaneToWorld = mat3(1.);
	EmitVertex();
}

void main()
{
	vec2 scale = vec2(projectionMatrix[0][0], projectionMatrix[1][1]);
	vec2 safeScale = vec2(abs(scale.x) > 1e-9 ? scale.x : 1., abs(scale.y) > 1e-9 ? scale.y : 1.);
	// The line's direction on screen, measured in scene units.
	vec2 a = gl_in[0].gl_Position.xy / gl_in[0].gl_Position.w / safeScale;
	vec2 b = gl_in[1].gl_Position.xy / gl_in[1].gl_Position.w / safeScale;
	vec2 along = length(b - a) > 1e-6 ? normalize(b - a) : vec2(1., 0.);
	vec2 across = vec2(-along.y, along.x);
	// Counter-clockwise, so that back-face culling keeps the band.
	emitCorner(0, across, scale, -1.);
	emitCorner(1, across, scale, -1.);
	emitCorner(0, across, scale, 1.);
	emitCorner(1, across, scale, 1.);
	EndPrimitive();
}
)GLSL";

// One include name with its GLSL text.
struct LibraryFile
{
	// Matched exactly, with case and extension, against the name that is asked for.
	const char *name;
	// A string literal, so the pointer stays valid for the life of the process.
	const char *text;
};
// The two expansion texts themselves contain an include line for ZelGlslGeometryVaryings.glsl, so
// renaming that entry means changing both texts too. They also start with #version on their very
// first character, because GLSL accepts nothing but blanks and comments before it.
const LibraryFile files[] = {
	{"ZelGlslProjection.glsl", projection},
	{"ZelGlslAlpha.glsl", alpha},
	{"ZelGlslRandom.glsl", random},
	{"ZelGlslHsl.glsl", hsl},
	{"ZelGlslTangent.glsl", tangent},
	{"lighting.glsl", lighting},
	{"noise3D.glsl", noise3D},
	{"ZelGlslGeometryVaryings.glsl", geometryVaryings},
	{"trianglePoint.glsl", trianglePoint},
	{"triangleLine.glsl", triangleLine},
};
}

// Returns the stored text itself, with its include lines still unexpanded. The caller must neither
// change nor free it.
const char *ZelGlslLibrary_getFile(const char *name)
{
	// strcmp needs two real strings, so a null name is answered here as an unknown file.
	if (!name)
		return nullptr;
	// The table is short, so a plain scan does; the first entry of a name wins.
	for (const LibraryFile &file : files)
		if (strcmp(file.name, name) == 0)
			return file.text;
	// NULL, rather than an empty text, lets the caller tell an unknown name from a file without
	// content.
	return nullptr;
}
