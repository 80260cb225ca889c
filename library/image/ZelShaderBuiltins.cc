// The built-in shaders: their GLSL sources and makers.

#include "ZelShaderBuiltins.h"
#include "ZelShaderInternal.h"

#include "ZelHeap.h"
#include "ZelImageColorDepth.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// What every built-in vertex stage starts with.
const char *vertexStagePrologue = R"GLSL(#version 120
#include "ZelGlslProjection.glsl"
uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;
attribute vec3 position;
)GLSL";

// Vertex stages of point and line programs write the geometry varyings that
// the point and line expansions read; the three differ in the space and the normal.
std::string geometryVertexStage(const char *position, const char *normal, const char *clipPosition)
{
	// The three arguments are GLSL expressions pasted into the text. geometryPosition is assigned
	// before gl_Position, and that order matters: two of the callers pass a clip position that
	// reads geometryPosition.
	return std::string(vertexStagePrologue) + R"GLSL(attribute vec3 normal;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;
varying vec3 geometryPosition;
varying vec3 geometryNormal;
varying vec2 geometryTextureCoordinate;
varying vec4 geometryVertexColor;
void main()
{
	geometryPosition = )GLSL" + position + ";\n\tgeometryNormal = " + normal + R"GLSL(;
	geometryTextureCoordinate = textureCoordinate;
	geometryVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = )GLSL" + clipPosition + ";\n}\n";
}

// The varyings go through cameraMatrixInverse after modelviewMatrix, while the clip position uses
// modelviewMatrix alone. The normal has w = 0, so the translation in the matrices does not shift
// it.
std::string cameraGeometryStage(void)  // V1
{
	return geometryVertexStage("(cameraMatrixInverse * modelviewMatrix * vec4(position, 1.)).xyz",
							   "(cameraMatrixInverse * modelviewMatrix * vec4(normal, 0.)).xyz",
							   "ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.))");
}

// Position and normal stay as modelviewMatrix gives them, without cameraMatrixInverse, and the
// normal is brought to length 1.
std::string viewGeometryStageUnitNormal(void)  // V2
{
	return geometryVertexStage("(modelviewMatrix * vec4(position, 1.)).xyz", "normalize((modelviewMatrix * vec4(normal, 0.)).xyz)",
							   "ZelGlsl_projectPosition(geometryPosition)");
}

// As above, but the normal keeps the length the matrix gives it, so a scaled model has scaled
// normals here.
std::string viewGeometryStage(void)  // V3
{
	return geometryVertexStage("(modelviewMatrix * vec4(position, 1.)).xyz", "(modelviewMatrix * vec4(normal, 0.)).xyz",
							   "ZelGlsl_projectPosition(geometryPosition)");
}

// Not a whole stage: it relies on the version line, position, modelviewMatrix and hasVertexColors
// from vertexStagePrologue, which has to come before it. The normal is passed on without being
// normalised.
const char *litColorVertexStageBody = R"GLSL(attribute vec3 normal;
attribute vec4 vertexColor;
varying vec3 fragmentPosition;
varying vec3 fragmentNormal;
varying vec4 fragmentVertexColor;
void main()
{
	fragmentPosition = (modelviewMatrix * vec4(position, 1.)).xyz;
	fragmentNormal = (modelviewMatrix * vec4(normal, 0.)).xyz;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(fragmentPosition);
}
)GLSL";  // V4

// Also needs the prologue in front. Differs from the stage above by passing texture coordinates
// and normalising the normal in each vertex.
const char *litImageVertexStageBody = R"GLSL(attribute vec3 normal;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;
varying vec3 fragmentPosition;
varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
void main()
{
	fragmentPosition = (modelviewMatrix * vec4(position, 1.)).xyz;
	fragmentNormal = normalize((modelviewMatrix * vec4(normal, 0.)).xyz);
	fragmentTextureCoordinate = textureCoordinate;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(fragmentPosition);
}
)GLSL";  // V5

// Needs neither normals nor texture coordinates, so a mesh without them can be drawn with it. It
// multiplies the position as the default stage does.
const char *unlitColorVertexStageBody = R"GLSL(attribute vec4 vertexColor;
varying vec4 fragmentVertexColor;
void main()
{
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
)GLSL";  // V6

// The whole geometry stage is in the included text. It reads the varyings that geometryVertexStage
// writes, so it must be paired with one of those vertex stages.
const char *pointGeometry = "#include \"trianglePoint.glsl\"\n";
const char *lineGeometry = "#include \"triangleLine.glsl\"\n";

// Passes each triangle through with its corners unmoved and adds vertexPlaneToWorld, the matrix
// with which litImageDetailsFragment turns the normals of its normal image. It reads the geometry
// varyings, so it needs a vertex stage from geometryVertexStage, not a default one. One triangle
// comes out for one that goes in, which matches the count of 1 that a new shader starts with.
const char *tangentGeometry = R"GLSL(#version 150 compatibility
#include "ZelGlslTangent.glsl"
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
uniform mat4 modelviewMatrix;
#include "ZelGlslGeometryVaryings.glsl"
void main()
{
	ZelGlslTangent_In corners;
	for (int k = 0; k < 3; ++k)
	{
		corners.position[k] = geometryPosition[k];
		corners.normal[k] = geometryNormal[k];
		corners.textureCoordinate[k] = geometryTextureCoordinate[k];
	}
	ZelGlslTangent_Out tangents;
	ZelGlsl_calculateTangent(corners, tangents);
	for (int k = 0; k < 3; ++k)
	{
		gl_Position = gl_in[k].gl_Position;
		fragmentPosition = geometryPosition[k];
		fragmentNormal = geometryNormal[k];
		fragmentTextureCoordinate = geometryTextureCoordinate[k];
		fragmentVertexColor = geometryVertexColor[k];
		vertexPlaneToWorld = mat3(normalize((modelviewMatrix * vec4(tangents.tangent[k], 0.)).xyz),
								  normalize((modelviewMatrix * vec4(-tangents.bitangent[k], 0.)).xyz),
								  normalize((modelviewMatrix * vec4(geometryNormal[k], 0.)).xyz));
		EmitVertex();
	}
	EndPrimitive();
}
)GLSL";

// Fragment stages.

std::string checkerboard(bool triangles)
{
	// uv * 8 gives eight periods along each axis, and p is 0 in the first half of a period and 1
	// in the second, with edges softened over about a pixel. The two halves make 16 squares a
	// side. Where p.x and p.y are equal the mix takes c1, else c0: fractions (.25, .25) give 1 and
	// c1, (.75, .25) give 0 and c0. Triangles seen from behind are drawn at a quarter of the
	// brightness; points and lines have no such case.
	return std::string(R"GLSL(#version 120
varying vec2 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate;
	float shade = )GLSL") + (triangles ? "gl_FrontFacing ? 1. : .25" : "1.") + R"GLSL(;
	vec3 c0 = vec3(1. - uv.x, uv.y, 1.) * shade;
	vec3 c1 = vec3(.75 - uv.x, uv.y - .25, .75) * shade;
	vec2 w = fwidth(uv) * 8.;
	vec2 q = fract(uv * 8.);
	vec2 p = smoothstep(vec2(.5), vec2(.5) + w, q) + 1. - smoothstep(vec2(0.), w, q)GLSL" + (triangles ? "" : " + .00001") + R"GLSL();
	gl_FragColor = vec4(mix(c0, c1, p.x * p.y + (1. - p.x) * (1. - p.y)), 1.);
}
)GLSL";
}

// All four channels are scaled by alpha together, so a premultiplied colour stays premultiplied.
// The discard is decided after vertex colour and alpha are applied, not on the bare texel.
const char *unlitImageFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
uniform sampler2D texture;
uniform float alpha;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
void main()
{
	vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate) * fragmentVertexColor * alpha;
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
)GLSL";

// Writes the sample as it is: no vertex colour, no alpha and no discard, so a fully transparent
// texel is written too instead of leaving what was there.
const char *unlitImageCopyFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
uniform sampler2D texture;
varying vec2 fragmentTextureCoordinate;
void main()
{
	gl_FragColor = ZelGlsl_sample(texture, fragmentTextureCoordinate);
}
)GLSL";

std::string alphaPassthruFragment(bool rectangle, bool flipped)
{
	// The flip is 1 - y, so .25 becomes .75. The expression is a complete vec2, which lets the
	// rectangle version append "* textureSize" and scale both parts.
	std::string coordinate = flipped ? "vec2(fragmentTextureCoordinate.x, 1. - fragmentTextureCoordinate.y)" : "fragmentTextureCoordinate";
	// The rectangle version samples by pixel and so declares textureSize, which the maker has to
	// set along with the texture.
	return std::string("#version 120\n#include \"ZelGlslAlpha.glsl\"\n") + (rectangle ? "uniform sampler2DRect texture;\nuniform vec2 textureSize;\n" : "uniform sampler2D texture;\n")
		+ "varying vec2 fragmentTextureCoordinate;\nvoid main()\n{\n\tvec4 color = "
		+ (rectangle ? "ZelGlsl_sampleRect(texture, " + coordinate + " * textureSize)" : "ZelGlsl_sample(texture, " + coordinate + ")")
		+ ";\n\tZelGlsl_discardInvisible(color.a);\n\tgl_FragColor = color;\n}\n";
}

// Texture coordinates run from 0 to 1 but sampler2DRect counts pixels, so .5 in an image 640 wide
// samples at 320.
const char *rectangleFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
uniform sampler2DRect texture;
uniform vec2 textureSize;
uniform float alpha;
varying vec2 fragmentTextureCoordinate;
void main()
{
	vec4 color = ZelGlsl_sampleRect(texture, fragmentTextureCoordinate * textureSize) * alpha;
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
)GLSL";

// `color` arrives premultiplied from ZelShader_setUniform_ZelColor, so the product is ready to be
// blended.
const char *unlitColorFragment = R"GLSL(#version 120
uniform vec4 color;
varying vec4 fragmentVertexColor;
void main()
{
	gl_FragColor = color * fragmentVertexColor;
}
)GLSL";

// 2 * d is 0 at the centre and 1 at the middle of a side. With sharpness 1 the fade is squeezed
// around .5, give or take delta, and with sharpness 0 it runs over the whole way from 0 to 1. The
// halfway point is .5 in both cases, so the circle looks half as wide as the square, which is what
// its boundsScale of .5 says. delta adds about a pixel of softness at full sharpness.
const char *circleFragment = R"GLSL(#version 120
uniform vec4 color;
uniform float sharpness;
varying vec2 fragmentTextureCoordinate;
void main()
{
	float d = distance(fragmentTextureCoordinate, vec2(.5));
	float delta = fwidth(d);
	gl_FragColor = mix(color, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, 2. * d));
}
)GLSL";

// The mark is a polygon of six corners. A pixel is inside when the segment from (0, .5), a point
// outside the polygon, crosses its edges an odd number of times; the parity is worked out by
// division because GLSL 1.20 has no integer %. The outline uses the height of the triangle made by
// the pixel and an edge, from Heron's formula, as the distance to that edge. With thickness .1 the
// line is solid up to .05 and gone at .15.
const char *checkmarkFragment = R"GLSL(#version 120
uniform vec4 color;
uniform vec4 lineColor;
uniform float thickness;
varying vec2 fragmentTextureCoordinate;

vec2 corner(int i)
{
	if (i == 0) return vec2(0., .47);
	if (i == 1) return vec2(.175, .66);
	if (i == 2) return vec2(.37, .46);
	if (i == 3) return vec2(.82, .9);
	if (i == 4) return vec2(1., .72);
	return vec2(.37, .1);
}

// Whether the segments p1-p2 and p3-p4 meet (both parameters in 0...1, ends included).
bool crosses(vec2 p1, vec2 p2, vec2 p3, vec2 p4)
{
	vec2 r = p2 - p1, s = p4 - p3;
	float denominator = r.x * s.y - r.y * s.x;
	if (abs(denominator) < 1e-9)
		return false;
	vec2 d = p3 - p1;
	float t = (d.x * s.y - d.y * s.x) / denominator;
	float u = (d.x * r.y - d.y * r.x) / denominator;
	return t >= 0. && t <= 1. && u >= 0. && u <= 1.;
}

void main()
{
	vec2 uv = fragmentTextureCoordinate;
	float line = 0.;
	int crossings = 0;
	for (int i = 0; i < 6; ++i)
	{
		vec2 p1 = corner(i), p2 = corner(i == 5 ? 0 : i + 1);
		float a = length(p1 - uv), b = length(p2 - uv), c = length(p1 - p2);
		if (a < c && b < c)
		{
			float s = (a + b + c) / 2.;
			float h = (2. / c) * sqrt(max(s * (s - a) * (s - b) * (s - c), 0.));
			line = max(line, 1. - smoothstep(.5 * thickness, 1.5 * thickness, h));
		}
		if (crosses(vec2(0., .5), uv, p1, p2))
			++crossings;
	}
	bool inside = crossings - 2 * (crossings / 2) == 1;
	gl_FragColor = mix(inside ? color : vec4(0.), lineColor, line);
}
)GLSL";

// Steps 1 to 4 of the rounded rectangle: the distance from its edge, in diameters.
const char *roundedRectangleDistance = R"GLSL(
uniform float sharpness;
uniform float roundness;
uniform float aspect;
varying vec2 fragmentTextureCoordinate;
float roundedRectangleDistance(out float diameter)
{
	float u = fragmentTextureCoordinate.x, v = fragmentTextureCoordinate.y;
	float roundness2 = min(aspect, max(1. - sharpness, roundness));
	diameter = max(roundness2 / 2., .001);
	float radius = diameter / 2.;
	vec2 r = vec2(radius / aspect, radius);
	bool inCorner = false;
	vec2 centre = vec2(0.);
	if (u > .75 - r.x)
	{
		if (v > .75 - r.y) { centre = vec2(.75 - r.x, .75 - r.y); inCorner = true; }
		else if (v < .25 + r.y) { centre = vec2(.75 - r.x, .25 + r.y); inCorner = true; }
	}
	else if (u < .25 + r.x)
	{
		if (v > .75 - r.y) { centre = vec2(.25 + r.x, .75 - r.y); inCorner = true; }
		else if (v < .25 + r.y) { centre = vec2(.25 + r.x, .25 + r.y); inCorner = true; }
	}
	if (inCorner)
		return length((vec2(u, v) - centre) * vec2(aspect, 1.)) / diameter;
	float f = 1. - (1. - sharpness) * (1. - sharpness);
	if (aspect < 1.)
		f = 1. / f;
	float n = (u - .5) * f;
	float dist;
	if (v < .5 + n && v > .5 - n)
		dist = (u - (.75 - r.x)) * aspect;
	else if (v < .5 + n)
		dist = (.25 + r.y) - v;
	else if (v > .5 - n)
		dist = v - (.75 - r.y);
	else
		dist = ((.25 + r.x) - u) * aspect;
	return dist / diameter;
}
)GLSL";

std::string roundedRectangleFragment(void)
{
	return std::string("#version 120\nuniform vec4 color;\n") + roundedRectangleDistance + R"GLSL(
void main()
{
	float diameter;
	float dist = roundedRectangleDistance(diameter);
	float delta = fwidth(fragmentTextureCoordinate.y) / diameter / 2.;
	gl_FragColor = mix(color, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, dist));
}
)GLSL";
}

// Same shape as above, with the fill picked by position. The coordinate along the track is
// stretched from .25...75 to 0...1, so .375 gives t = .25, which is active when progress is .5.
// Here delta comes from the distance itself, which can jump between regions of the shape; a delta
// above .1 is therefore dropped to 0 so that such a jump does not blur a pixel.
std::string trackFragment(void)
{
	return std::string("#version 120\nuniform vec4 backgroundColor;\nuniform vec4 activeColor;\nuniform bool isHorizontal;\nuniform float progress;\n")
		+ roundedRectangleDistance + R"GLSL(
void main()
{
	float diameter;
	float dist = roundedRectangleDistance(diameter);
	float delta = fwidth(dist) / 2.;
	if (delta > .1)
		delta = 0.;
	float t = (clamp(isHorizontal ? fragmentTextureCoordinate.x : fragmentTextureCoordinate.y, .25, .75) - .25) / .5;
	vec4 color = t < progress ? activeColor : backgroundColor;
	gl_FragColor = mix(color, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, dist));
}
)GLSL";
}

// The highlight is added on top of the diffuse colour and does not raise alpha, which is the
// product of the diffuse and the vertex alpha.
const char *litColorFragment = R"GLSL(#version 120
#include "lighting.glsl"
uniform vec4 diffuseColor;
uniform vec4 specularColor;
uniform float specularPower;
varying vec3 fragmentNormal;
varying vec4 fragmentVertexColor;
void main()
{
	vec3 ambient, diffuse, specular;
	calculateLighting(specularPower, fragmentNormal, ambient, diffuse, specular);
	gl_FragColor = vec4((ambient + diffuse) * diffuseColor.rgb * fragmentVertexColor.rgb + specular * specularColor.rgb * specularColor.a,
						diffuseColor.a * fragmentVertexColor.a);
}
)GLSL";

// Invisible texels are discarded before the lighting is worked out, so a highlight cannot appear
// on a part of the image that is not there.
const char *litImageFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
#include "lighting.glsl"
uniform sampler2D texture;
uniform float alpha;
uniform vec4 specularColor;
uniform float specularPower;
varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
void main()
{
	vec4 c = ZelGlsl_sample(texture, fragmentTextureCoordinate) * fragmentVertexColor * alpha;
	ZelGlsl_discardInvisible(c.a);
	vec3 ambient, diffuse, specular;
	calculateLighting(specularPower, fragmentNormal, ambient, diffuse, specular);
	gl_FragColor = vec4((ambient + diffuse) * c.rgb + specular * specularColor.rgb * specularColor.a, c.a);
}
)GLSL";

// The alpha of specularImage sets the highlight per pixel: 0 gives a power of about 1, .9 about
// 10, and 1 gives 10000, since 1.0001 keeps the divisor above zero. In normalImage red and green
// are stretched from 0...1 to -1...1 and blue is used as it is, so (.5, .5, 1) means straight up.
// vertexPlaneToWorld must come from the geometry stage; the default vertex stages do not write it.
const char *litImageDetailsFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
#include "lighting.glsl"
uniform sampler2D texture;
uniform sampler2D specularImage;
uniform sampler2D normalImage;
uniform float alpha;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
varying mat3 vertexPlaneToWorld;
void main()
{
	vec2 uv = fragmentTextureCoordinate;
	vec4 c = ZelGlsl_sample(texture, uv) * alpha;
	ZelGlsl_discardInvisible(c.a);
	vec4 s = texture2D(specularImage, uv);
	float specularPower = 1. / (1.0001 - s.a);
	vec4 m = texture2D(normalImage, uv);
	vec3 normal = normalize(vec3(2. * m.r - 1., 2. * m.g - 1., m.b));
	vec3 ambient, diffuse, specular;
	calculateLighting(specularPower, vertexPlaneToWorld * normal, ambient, diffuse, specular);
	gl_FragColor = vec4((ambient + diffuse) * c.rgb * fragmentVertexColor.rgb + specular * s.rgb * s.a, c.a * fragmentVertexColor.a);
}
)GLSL";

// Eases between neighbouring input colours and samples the strip at texel centres.
const char *gradientSample = R"GLSL(
uniform sampler2D gradientStrip;
uniform float inputColorCount;
uniform float stripColorCount;
uniform float noiseAmount;
varying vec2 fragmentTextureCoordinate;
void gradientOutput(float x)
{
	float steps = max(inputColorCount - 1., 1.);
	x = x * steps;
	x = floor(x) + smoothstep(0., 1., fract(x));
	x = x / steps;
	float w = (1. / stripColorCount) / 2.;
	x = x * (1. - 2. * w) + w;
	vec4 color = ZelGlsl_sample(gradientStrip, vec2(clamp(x, w, 1. - w), .5));
	ZelGlsl_discardInvisible(color.a);
	color.rgb += (ZelGlsl_random2D3D(fragmentTextureCoordinate) - .5) * noiseAmount;
	gl_FragColor = color;
}
)GLSL";

std::string linearGradientFragment(void)
{
	return std::string("#version 120\n#include \"ZelGlslAlpha.glsl\"\n#include \"ZelGlslRandom.glsl\"\nuniform vec2 start;\nuniform vec2 end;\nuniform float aspect;\n")
		+ gradientSample + R"GLSL(
void main()
{
	vec2 p = vec2(fragmentTextureCoordinate.x, (fragmentTextureCoordinate.y - .5) * aspect + .5);
	vec2 direction = end - start;
	float lengthSquared = dot(direction, direction);
	float x = 0.;
	if (lengthSquared > 0.)
	{
		vec2 nearest = start + direction * dot(p - start, direction) / lengthSquared;
		if (dot(nearest - start, direction) > 0.)
			x = length(nearest - start) / sqrt(lengthSquared);
	}
	gradientOutput(x);
}
)GLSL";
}

// x is the distance from the centre in radii, so the centre shows the first colour and whatever
// lies beyond the radius the last. Both points are multiplied by scale before measuring, which
// keeps the rings round on an oblong surface.
std::string radialGradientFragment(void)
{
	return std::string("#version 120\n#include \"ZelGlslAlpha.glsl\"\n#include \"ZelGlslRandom.glsl\"\nuniform vec2 center;\nuniform float radius;\nuniform vec2 scale;\n")
		+ gradientSample + R"GLSL(
void main()
{
	gradientOutput(distance(center * scale, fragmentTextureCoordinate * scale) / radius);
}
)GLSL";
}

// Each channel is sampled at its own offset: with chromaticAberration .3 red uses .9 of the noise
// offset, green all of it and blue 1.1. Each sample brings a third of the alpha, so the three add
// up to one. The mean is divided by its alpha before tinting and multiplied again at the end, so
// `color` must not be premultiplied. Because the text names colorBuffer, addSource marks the
// shader as changing by itself.
std::string frostedGlassFragment(bool triangles)
{
	return std::string(R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
#include "noise3D.glsl"
uniform sampler2D colorBuffer;
uniform vec2 viewportSize;
uniform float aspectRatio;
uniform vec4 color;
uniform vec2 noisePosition;
uniform float noiseTime;
uniform float noiseAmount;
uniform float noiseScale;
uniform float chromaticAberration;
uniform int levels;
uniform int iterations;
uniform float roughness;
uniform float spacing;
varying vec2 fragmentTextureCoordinate;
)GLSL") + (triangles ? "varying vec4 fragmentVertexColor;\n" : "") + R"GLSL(
void main()
{
	vec2 t = gl_FragCoord.xy / viewportSize;
	vec2 uv = fragmentTextureCoordinate;
	vec4 sum = vec4(0.);
	for (int i = 0; i < 64; ++i)
	{
		if (i >= iterations)
			break;
		vec3 n = vec3(uv.x - .5 - noisePosition.x + float(i), (uv.y - .5 - noisePosition.y) / aspectRatio, noiseTime);
		n.xy *= noiseScale;
		vec2 o = snoise3D2DFractal(n, levels, roughness, spacing);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount * (1. - chromaticAberration / 3.)) * vec4(1., 0., 0., 1. / 3.);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount) * vec4(0., 1., 0., 1. / 3.);
		sum += ZelGlsl_sample(colorBuffer, t + o * noiseAmount * (1. + chromaticAberration / 3.)) * vec4(0., 0., 1., 1. / 3.);
	}
	vec4 c = sum / float(max(iterations, 1));
	c.rgb = c.a > 0. ? c.rgb / c.a : vec3(0.);
	c = c * color)GLSL" + (triangles ? " * fragmentVertexColor" : "") + R"GLSL(;
	c.rgb = clamp(c.rgb, 0., 1.);
	c.rgb = c.rgb * c.a;
	gl_FragColor = c;
}
)GLSL";
}

// Accepts its bounds in either order, and turns NaN into the lower one.
double clamp(double value, double low, double high)
{
	if (low > high)
		std::swap(low, high);
	// NaN fails every comparison, so without the first test it would fall through to the end and
	// be returned.
	return value != value ? low : value < low ? low : value > high ? high : value;
}

// Moves values too near zero out to a millionth and keeps their sign, so -0.0000001 becomes
// -0.000001 and 0 becomes 0.000001. The result can be divided by.
double nonzero(double x)
{
	return fabs(x) < 0.000001 ? (x < 0 ? -0.000001 : 0.000001) : x;
}

/// Adds point and line programs (vertex stage, then the expansion) and declares their two triangles.
void addPointsAndLines(ZelShader shader, const char *vertexStage, const char *fragment)
{
	// The vertex stage must be one from geometryVertexStage, as both expansions read its varyings.
	// The triangles slot is left alone, so each maker adds that one itself.
	ZelShader_addSource(shader, ZelMesh_Points, vertexStage, pointGeometry, fragment);
	ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_Points, 2);
	ZelShader_addSource(shader, ZelMesh_IndividualLines, vertexStage, lineGeometry, fragment);
	ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_IndividualLines, 2);
}

/// The sources that are built from parts, made once and kept for the life of the process.
struct Sources
{
	const std::string checkerboardPointsAndLines = checkerboard(false);
	const std::string checkerboardTriangles = checkerboard(true);
	// The first index is rectangle, the second flipped, in the order of alphaPassthruFragment's
	// parameters.
	const std::string passthru[2][2] = {{alphaPassthruFragment(false, false), alphaPassthruFragment(false, true)},
										{alphaPassthruFragment(true, false), alphaPassthruFragment(true, true)}};
	const std::string roundedRectangle = roundedRectangleFragment();
	const std::string track = trackFragment();
	const std::string linearGradient = linearGradientFragment();
	const std::string radialGradient = radialGradientFragment();
	const std::string frostedGlassPointsAndLines = frostedGlassFragment(false);
	const std::string frostedGlassTriangles = frostedGlassFragment(true);
	// The body is added to the prologue here because GLSL wants the version line first.
	// drawsWithinItsTriangles compares against these finished texts, so makers have to pass them
	// unchanged.
	const std::string litColorVertexStage = std::string(vertexStagePrologue) + litColorVertexStageBody;  // V4
	const std::string litImageVertexStage = std::string(vertexStagePrologue) + litImageVertexStageBody;  // V5
	const std::string unlitColorVertexStage = std::string(vertexStagePrologue) + unlitColorVertexStageBody;  // V6
	const std::string cameraGeometry = cameraGeometryStage();
	const std::string viewGeometryUnitNormal = viewGeometryStageUnitNormal();
	const std::string viewGeometry = viewGeometryStage();
};

const Sources &sources(void)
{
	// Made on first use, once even when several threads arrive together, as C++ promises for a
	// local static. It is never deleted, so the c_str() pointers hold even while the process is
	// shutting down.
	static const Sources *made = new Sources;
	return *made;
}
}

extern "C" {

ZelShader ZelShader_makeDefaultShader(void)
{
	// Every caller gets this one record, and ZelShader_isPopulated depends on that. A uniform or
	// source set on it would show wherever the default shader is drawn.
	static ZelShader shader = [] {
		ZelShader s = zel::image::makeShader("Default Shader (Checkerboard)", true);
		addPointsAndLines(s, sources().cameraGeometry.c_str(), sources().checkerboardPointsAndLines.c_str());
		// The checkerboard does not mention fragmentVertexColor, so the null vertex source
		// resolves to the default stage without colours.
		ZelShader_addSource(s, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().checkerboardTriangles.c_str());
		return s;
	}();
	return shader;
}

ZelShader ZelShader_makeUnlitImageShader(ZelImage image, double alpha)
{
	ZelShader shader = ZelShader_make("Image Shader (Unlit)");
	addPointsAndLines(shader, sources().cameraGeometry.c_str(), unlitImageFragment);
	// This fragment source does mention fragmentVertexColor, so the null vertex source resolves to
	// the default stage with colours.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, unlitImageFragment);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	// Lets ZelShader_getUnlitImage recognise the shader without comparing sources.
	shader->unlitImage = true;
	return shader;
}

ZelShader ZelShader_makeUnlitImageCopyShader(ZelImage image)
{
	ZelShader shader = ZelShader_make("Image Shader (Unlit, Copy)");
	// Only triangles get a program. The unlitImage flag stays off, so ZelShader_getUnlitImage does
	// not report this shader.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, unlitImageCopyFragment);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	return shader;
}

// On false the outputs are left untouched. On true they hold the current uniforms, including
// changes made after the shader was made. The image is not retained and may be NULL.
bool ZelShader_getUnlitImage(ZelShader shader, ZelImage *image, double *alpha)
{
	if (!shader || !shader->unlitImage)
		return false;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	*image = nullptr;
	*alpha = 0;
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		const ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		// Name and type must both match; an "alpha" that was set again as another type is passed
		// over, and the result stays 0.
		if (strcmp(entry.name, "alpha") == 0 && strcmp(entry.type, "ZelReal") == 0)
			*alpha = entry.value.real;
		else if (strcmp(entry.name, "texture") == 0 && strcmp(entry.type, "ZelImage") == 0)
			*image = (ZelImage)entry.value.pointer;
	}
	return true;
}

bool ZelShader_isUnlitImageWithFullAlpha(ZelShader shader)
{
	ZelImage image;
	double alpha;
	// image and alpha have no value until the call returns true, so it has to stand first in the
	// chain. Alpha must be exactly 1, and the image must use a plain 2D texture, not a rectangle
	// one.
	return ZelShader_getUnlitImage(shader, &image, &alpha) && alpha == 1.0 && image && image->glTextureTarget == GL_TEXTURE_2D;
}

ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped)
{
	ZelShader shader = ZelShader_make("Image Shader (Unlit, AlphaPassthru)");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().passthru[0][flipped ? 1 : 0].c_str());
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	return shader;
}

// Returns NULL without an image, since the pixel size is read from it.
ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, double alpha)
{
	if (!image)
		return nullptr;
	ZelShader shader = ZelShader_make("Image Shader (GL_TEXTURE_RECTANGLE)");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, rectangleFragment);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	// The size is taken once, here. Whoever later sets "texture" to an image of another size must
	// set "textureSize" too, or the sampling will be off scale.
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", ZelPoint2d{(float)image->pixelsWide, (float)image->pixelsHigh});
	return shader;
}

// The same rules for the image and its size hold as for the shader above; there is no alpha
// uniform here.
ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped)
{
	if (!image)
		return nullptr;
	ZelShader shader = ZelShader_make("Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().passthru[1][flipped ? 1 : 0].c_str());
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", ZelPoint2d{(float)image->pixelsWide, (float)image->pixelsHigh});
	return shader;
}

ZelShader ZelShader_makeUnlitColorShader(ZelColor color)
{
	ZelShader shader = ZelShader_make("Color Shader (Unlit)");
	addPointsAndLines(shader, sources().cameraGeometry.c_str(), unlitColorFragment);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, sources().unlitColorVertexStage.c_str(), nullptr, unlitColorFragment);
	// Stored with the type "ZelColor", so ZelShader_isOpaque sees an alpha below 1 without
	// setTransparent being called.
	ZelShader_setUniform_ZelColor(shader, "color", color);
	return shader;
}

ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, double sharpness)
{
	ZelShader shader = ZelShader_make("Circle Shader");
	addPointsAndLines(shader, sources().cameraGeometry.c_str(), circleFragment);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, circleFragment);
	ZelShader_setUniform_ZelColor(shader, "color", color);
	ZelShader_setUniform_ZelReal(shader, "sharpness", clamp(sharpness, 0, 1));
	// The visible circle is half as wide as the square it is drawn on.
	shader->boundsScale = .5f;
	return shader;
}

ZelShader ZelShader_makeUnlitCheckmarkShader(ZelColor color, ZelColor lineColor, float thickness)
{
	ZelShader shader = ZelShader_make("Checkmark Shader");
	// Triangles only. The corners of the mark reach from 0 to 1 across, so the bounds keep their
	// full scale.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, checkmarkFragment);
	ZelShader_setUniform_ZelColor(shader, "color", color);
	ZelShader_setUniform_ZelColor(shader, "lineColor", lineColor);
	ZelShader_setUniform_ZelReal(shader, "thickness", thickness);
	shader->boundsScale = 1.f;
	return shader;
}

ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, double sharpness, double roundness, double aspect)
{
	ZelShader shader = ZelShader_make("Rounded Rectangle Shader");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().roundedRectangle.c_str());
	ZelShader_setUniform_ZelColor(shader, "color", color);
	ZelShader_setUniform_ZelReal(shader, "sharpness", clamp(sharpness, 0, 1));
	ZelShader_setUniform_ZelReal(shader, "roundness", clamp(roundness, 0, 1));
	// Passed on unclamped. It must be above 0, because the distance code divides the radius by it.
	ZelShader_setUniform_ZelReal(shader, "aspect", aspect);
	shader->boundsScale = .5f;
	return shader;
}

ZelShader ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor backgroundColor, ZelColor activeColor, double sharpness, double roundness, double aspect, ZelBoolean isHorizontal, double progress)
{
	ZelShader shader = ZelShader_make("Rounded Rectangle Track Shader");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().track.c_str());
	ZelShader_setUniform_ZelColor(shader, "backgroundColor", backgroundColor);
	ZelShader_setUniform_ZelColor(shader, "activeColor", activeColor);
	ZelShader_setUniform_ZelReal(shader, "sharpness", clamp(sharpness, 0, 1));
	ZelShader_setUniform_ZelReal(shader, "roundness", clamp(roundness, 0, 1));
	ZelShader_setUniform_ZelReal(shader, "aspect", aspect);
	ZelShader_setUniform_ZelBoolean(shader, "isHorizontal", isHorizontal);
	// Needs no clamping: t runs from 0 to 1, so a progress of 0 or less leaves the track without
	// active colour and a progress above 1 fills it.
	ZelShader_setUniform_ZelReal(shader, "progress", progress);
	shader->boundsScale = .5f;
	return shader;
}

ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, double shininess)
{
	ZelShader shader = ZelShader_make("Color Shader (Lit)");
	addPointsAndLines(shader, sources().cameraGeometry.c_str(), litColorFragment);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, sources().litColorVertexStage.c_str(), nullptr, litColorFragment);
	ZelShader_setUniform_ZelColor(shader, "diffuseColor", diffuseColor);
	ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
	// Shininess 0 gives about 1, .9 about 10 and 1 gives 10000. The extra .0001 keeps a shininess
	// of 1 from dividing by zero.
	ZelShader_setUniform_ZelReal(shader, "specularPower", 1 / (1.0001 - shininess));
	return shader;
}

ZelShader ZelShader_makeLitImageShader(ZelImage image, double alpha, ZelColor highlightColor, double shininess)
{
	if (!image)
		return nullptr;
	ZelShader shader = ZelShader_make("Image Shader (Lit)");
	// This vertex stage and the one for triangles both normalise the normal, so the lighting gets
	// normals made the same way for each kind of primitive.
	addPointsAndLines(shader, sources().viewGeometryUnitNormal.c_str(), litImageFragment);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, sources().litImageVertexStage.c_str(), nullptr, litImageFragment);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
	ZelShader_setUniform_ZelReal(shader, "specularPower", 1 / (1.0001 - shininess));
	return shader;
}

// All three images are required; with any of them missing, no shader is made.
ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelImage specularImage, ZelImage normalImage, double alpha)
{
	if (!image || !specularImage || !normalImage)
		return nullptr;
	ZelShader shader = ZelShader_make("Image Details Shader (Lit)");
	addPointsAndLines(shader, sources().viewGeometryUnitNormal.c_str(), litImageDetailsFragment);
	// Triangles use the geometry vertex stage here because tangentGeometry reads its varyings.
	// Passing null would bring in a default stage that does not write them.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, sources().viewGeometryUnitNormal.c_str(), tangentGeometry, litImageDetailsFragment);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	ZelShader_setUniform_ZelImage(shader, "specularImage", specularImage);
	ZelShader_setUniform_ZelImage(shader, "normalImage", normalImage);
	return shader;
}

// Comes without uniforms: ZelShader_setLinearGradientShaderValues has to follow before the shader
// can show a gradient.
ZelShader ZelShader_makeLinearGradientShader(void)
{
	ZelShader shader = ZelShader_make("Linear Gradient Shader");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().linearGradient.c_str());
	return shader;
}

// Likewise needs ZelShader_setRadialGradientShaderValues after it.
ZelShader ZelShader_makeRadialGradientShader(void)
{
	ZelShader shader = ZelShader_make("Radial Gradient Shader");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().radialGradient.c_str());
	return shader;
}

ZelShader ZelShader_makeFrostedGlassShader(void)
{
	ZelShader shader = ZelShader_make("Frosted Glass Shader");
	addPointsAndLines(shader, sources().viewGeometry.c_str(), sources().frostedGlassPointsAndLines.c_str());
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, sources().frostedGlassTriangles.c_str());
	// Has to be said outright: its colour is stored as a ZelPoint4d, which ZelShader_isOpaque does
	// not look at.
	ZelShader_setTransparent(shader, true);
	return shader;
}

void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors)
{
	uint64_t n = ZelListGetCount_ZelColor(colors);
	if (!shader || n == 0)
		return;  // no texel to make; the shader keeps its earlier strip
	// Sixteen texels for each step between neighbours, and one for the last colour: 3 colours make
	// 33 texels, 1 colour makes 1.
	uint64_t m = (n - 1) * 16 + 1;
	if (m > 65535)
		m = 65535;
	// With no alpha below 1 the fourth byte is left out, and the format chosen further down has to
	// agree with this choice.
	bool opaque = ZelColor_areAllOpaque(colors);
	unsigned bytesPerTexel = opaque ? 3 : 4;
	unsigned char *buffer = (unsigned char *)malloc(m * bytesPerTexel);
	// Drops the fraction, so 254.9 becomes 254. NaN and values out of range are caught first,
	// because converting them to unsigned char is undefined.
	auto byte = [](double value) {
		double truncated = std::trunc(value);
		return (unsigned char)(truncated != truncated ? 0 : truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
	};
	for (uint64_t i = 0; i < m; ++i)
	{
		// List positions count from 1. Texel 20 has k = 2 and j = 4, so it lies a quarter of the
		// way from colour 2 to colour 3.
		uint64_t k = 1 + i / 16, j = i % 16;
		ZelColor c = ZelColor_lerp(ZelListGetValue_ZelColor(colors, k), ZelListGetValue_ZelColor(colors, k + 1), (float)j / 16.f);
		unsigned char *texel = buffer + i * bytesPerTexel;
		// Blue comes first, to match GL_BGR and GL_BGRA, and the colours are premultiplied like
		// the other colour uniforms.
		texel[0] = byte((double)c.b * c.a * 255);
		texel[1] = byte((double)c.g * c.a * 255);
		texel[2] = byte((double)c.r * c.a * 255);
		if (!opaque)
			texel[3] = byte((double)c.a * 255);
	}
	// The buffer is handed over with a function that frees it; it is freed here only when no image
	// came back.
	ZelImage strip = ZelImage_makeFromBuffer(buffer, opaque ? GL_BGR : GL_BGRA, (uint32_t)m, 1, ZelImageColorDepth_8, [](void *b) { free(b); });
	if (!strip)
		free(buffer);
	ZelShader_setUniform_ZelImage(shader, "gradientStrip", strip);
	// Both counts belong to this strip and must be set with it: gradientOutput eases between
	// colours by the first and finds the texel centres by the second.
	ZelShader_setUniform_ZelReal(shader, "inputColorCount", (double)n);
	ZelShader_setUniform_ZelReal(shader, "stripColorCount", (double)m);
}

void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end, double aspect, double noiseAmount)
{
	ZelShader_setGradientStrip(shader, colors);
	// Turns coordinates from -1...1 into the 0...1 of the texture: -1 becomes 0 and .5 becomes
	// .75.
	ZelShader_setUniform_ZelPoint2d(shader, "start", ZelPoint2d{(start.x + 1) / 2, (start.y + 1) / 2});
	ZelShader_setUniform_ZelPoint2d(shader, "end", ZelPoint2d{(end.x + 1) / 2, (end.y + 1) / 2});
	// The inverse is stored because the fragment stage multiplies by it: an aspect of 2 halves
	// heights measured from the middle. The aspect must not be 0.
	ZelShader_setUniform_ZelReal(shader, "aspect", 1 / aspect);
	// A tenth of the amount is used, so .5 becomes .05, and a negative amount counts as none.
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmount / 10 < 0 ? 0 : noiseAmount / 10);
}

void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center, double radius, double width, double height, double noiseAmount)
{
	ZelShader_setGradientStrip(shader, colors);
	ZelShader_setUniform_ZelPoint2d(shader, "center", ZelPoint2d{(center.x + 1) / 2, (center.y + 1) / 2});
	// Halved because two units of Zel width are one unit of texture width.
	ZelShader_setUniform_ZelReal(shader, "radius", radius > 0 ? radius / 2 : 0);
	// Heights are shrunk to the unit of the width: on 640 by 480 the scale is (1, .75). The width
	// must not be 0.
	ZelShader_setUniform_ZelPoint2d(shader, "scale", ZelPoint2d{1, (float)(height / (float)width)});
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmount / 10 < 0 ? 0 : noiseAmount / 10);
}

void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, double brightness, ZelPoint2d noisePosition, double noiseTime, double noiseAmount, double noiseScale, double chromaticAberration, ZelInteger levels, ZelInteger iterations, double roughness, double spacing, float k)
{
	// Stored as a point on purpose of its type: ZelShader_setUniform_ZelColor would premultiply,
	// and the fragment stage already multiplies by alpha at its end. Brightness scales the colour
	// and leaves alpha alone.
	ZelShader_setUniform_ZelPoint4d(shader, "color",
									ZelPoint4d{(float)(color.r * brightness), (float)(color.g * brightness), (float)(color.b * brightness), color.a});
	ZelShader_setUniform_ZelPoint2d(shader, "noisePosition", ZelPoint2d{(noisePosition.x + 1) / 2, k * (noisePosition.y + 1) / 2});
	ZelShader_setUniform_ZelReal(shader, "noiseTime", noiseTime);
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmount / 10 < 0 ? 0 : noiseAmount / 10);
	// A larger scale gives a smaller factor and so coarser noise. A scale of 0 becomes a factor of
	// a million instead of a division by zero.
	ZelShader_setUniform_ZelReal(shader, "noiseScale", 1 / nonzero(noiseScale));
	// At the limit of 2 the red offset is still a third of the noise offset, so it does not change
	// direction.
	ZelShader_setUniform_ZelReal(shader, "chromaticAberration", clamp(chromaticAberration, 0, 2));
	// At least one level, and below at least one iteration; with no iteration nothing would be
	// sampled and the glass would come out empty.
	ZelShader_setUniform_ZelInteger(shader, "levels", levels < 1 ? 1 : levels);
	ZelShader_setUniform_ZelInteger(shader, "iterations", iterations < 1 ? 1 : iterations);
	ZelShader_setUniform_ZelReal(shader, "roughness", roughness);
	// Negative spacing is raised to 0 first, so what reaches the shader is at least .000001.
	ZelShader_setUniform_ZelReal(shader, "spacing", nonzero(spacing < 0 ? 0 : spacing));
}
}

// Answers true only for stages it knows, and false in doubt. It looks at the triangles slot alone,
// so the answer says nothing about points or lines.
bool zel::image::drawsWithinItsTriangles(ZelShader shader)
{
	if (!shader)
		return false;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	const ZelShaderProgramSlot &slot = shader->programForTriangles;
	// A geometry stage may emit vertices anywhere, so any such stage rules the shader out, even
	// tangentGeometry, which moves nothing.
	if (slot.geometrySource && *slot.geometrySource)
		return false;
	// A stage that reads what was drawn before depends on more than its own triangles.
	for (const char *source : {slot.vertexSource, slot.fragmentSource})
		if (source && (strstr(source, "colorBuffer") || strstr(source, "depthBuffer")))
			return false;
	const char *vertex = slot.vertexSource;
	// A slot without a vertex source is treated like one with a default stage.
	if (!vertex || !*vertex || zel::image::isDefaultVertexStage(vertex))
		return true;
	const Sources &known = sources();
	// These stages place a vertex just as the default ones do, through modelviewMatrix and
	// ZelGlsl_projectPosition. They are matched by text because the slot holds copies, and a new
	// built-in stage has to be listed here to be recognised.
	for (const std::string *stage : {&known.unlitColorVertexStage, &known.litColorVertexStage, &known.litImageVertexStage})
		if (*stage == vertex)
			return true;
	return false;
}
